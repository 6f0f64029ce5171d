// The headless town run end to end: a script through the camera, the ground and the input
// manager, and the town dump it writes.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

using TarvoProcess::Quoted;
using TarvoProcess::ReadFile;

TarvoProcess::Result RunTown(const std::filesystem::path& script, const TempDir& dir,
                             const std::string& extra) {
    return TarvoProcess::RunTarvo("town --headless --seed 1 --data-dir " + Quoted(dir / "data") +
                                  " --input " + Quoted(script) + " " + extra);
}

TEST(TownRun, ScriptedRoadAndBuildingsDumpAsTheFixture) {
    TempDir dir;
    std::filesystem::path fixtures = TARVO_TEST_FIXTURES "/town";
    TarvoProcess::Result run =
        RunTown(fixtures / "road_and_house.txt", dir, "--dump-town " + Quoted(dir / "town.json"));
    ASSERT_EQ(run.status, 0) << run.err;
    auto actual = nlohmann::json::parse(ReadFile(dir / "town.json"));
    auto expected = nlohmann::json::parse(ReadFile(fixtures / "road_and_house.json"));
    EXPECT_EQ(actual, expected) << actual.dump(1);
    EXPECT_NE(run.out.find("7 road cells, 7 committed structures"), std::string::npos);
}

TEST(TownRun, PointOffTheScreenIsReportedWithItsLine) {
    TempDir dir;
    std::ofstream(dir / "script.txt")
        << "mode road\npress 0 0\n# far behind the camera\ndrag 0 -400\n";
    // A line that cannot be played is bad input.
    EXPECT_EQ(RunTown(dir / "script.txt", dir, "").status, 2);
    EXPECT_NE(ReadFile(dir / "data" / "tarvo.log").find("script.txt:4: drag"), std::string::npos)
        << ReadFile(dir / "data" / "tarvo.log");
}

}  // namespace
