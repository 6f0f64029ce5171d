// The headless town run end to end: a script through the camera, the ground and the input
// manager, and the town dump it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/temp_dir.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing log or dump shows up in the
// caller's check.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Paths are quoted here against spaces, but `extra` goes to the shell as it is, so callers quote
// their own.
int RunTown(const std::filesystem::path& script, const TempDir& dir, const std::string& extra) {
    std::string command =
        std::string("\"") + TARVO_BINARY + "\" town --headless --seed 1" + " --data-dir \"" +
        (dir / "data").string() + "\" --input \"" + script.string() + "\" " + extra + " > \"" +
        (dir / "stdout.txt").string() + "\" 2> \"" + (dir / "stderr.txt").string() + "\"";
    int status = std::system(command.c_str());
    // std::system gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
    // A run ended by a signal gives -1, which no expected code matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TownRun, ScriptedRoadAndBuildingsDumpAsTheFixture) {
    TempDir dir;
    std::filesystem::path fixtures = TARVO_TEST_FIXTURES "/town";
    ASSERT_EQ(RunTown(fixtures / "road_and_house.txt", dir,
                      "--dump-town \"" + (dir / "town.json").string() + "\""),
              0)
        << ReadFile(dir / "stderr.txt");
    // Compared as parsed JSON, so key order and spacing do not matter.
    auto actual = nlohmann::json::parse(ReadFile(dir / "town.json"));
    auto expected = nlohmann::json::parse(ReadFile(fixtures / "road_and_house.json"));
    EXPECT_EQ(actual, expected) << actual.dump(1);
    EXPECT_NE(ReadFile(dir / "stdout.txt").find("7 road cells, 7 committed structures"),
              std::string::npos);
}

TEST(TownRun, PointOffTheScreenIsReportedWithItsLine) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the run.
    std::ofstream(dir / "script.txt")
        << "mode road\npress 0 0\n# far behind the camera\ndrag 0 -400\n";
    // A line that cannot be played is bad input.
    EXPECT_EQ(RunTown(dir / "script.txt", dir, ""), 2);
    EXPECT_NE(ReadFile(dir / "data" / "tarvo.log").find("script.txt:4: drag"), std::string::npos)
        << ReadFile(dir / "data" / "tarvo.log");
}

}  // namespace
