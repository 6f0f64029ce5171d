// Test runner: keeps the console quiet so failures stand out; tests read the
// log through LogCapture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/log/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("TARVO_TEST_LOG")) Log::SetConsole(false);
    return RUN_ALL_TESTS();
}
