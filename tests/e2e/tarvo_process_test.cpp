// The harness that runs the program: paths the shell would split or expand reach the program
// whole, in the string form and the word-list form, and from another working folder.
#include "tests/e2e/tarvo_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using TarvoProcess::Quoted;
using TarvoProcess::Result;
using TarvoProcess::RunTarvo;

TEST(TarvoProcess, AwkwardFolderNamesReachTheProgramWhole) {
    for (const char* name : {"it's here", "$HOME and `date`", "semi;colon \\ back"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::filesystem::path data = dir / name;
        Result asString = RunTarvo("town --headless --frames 2 --data-dir " + Quoted(data));
        EXPECT_EQ(asString.status, 0) << asString.err;
        EXPECT_TRUE(std::filesystem::exists(data / "tarvo.log"));
        std::filesystem::remove_all(data);

        Result asWords = RunTarvo({"town", "--headless", "--frames", "2", "--data-dir", name},
                                  TarvoProcess::InFolder(dir.Path()));
        EXPECT_EQ(asWords.status, 0) << asWords.err;
        EXPECT_TRUE(std::filesystem::exists(data / "tarvo.log"));
    }
}

}  // namespace
