// Test runner: keeps the console quiet so failures stand out (tests read the log
// through LogCapture), and drops the plain singletons (and the folder deletes
// are confined to) after each test so every test starts with fresh managers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/tessel/singleton.h"
#include "engine/io/remove_folder.h"
#include "engine/log/log.h"

namespace {
class FreshSingletons : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        Tessel::SingletonRegistry::ResetAll();
        SetDeleteRoot({});
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("TARVO_TEST_LOG")) Log::SetConsole(false);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSingletons);
    return RUN_ALL_TESTS();
}
