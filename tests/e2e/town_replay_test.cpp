// Town recordings through the program: a run from a saved town or on an asked grid replays
// to the same town, a recording of the older format still replays, a replay whose picture
// cannot be written fails, and a recording whose start or levels line was changed is caught.
#include "builder/share_code.h"
#include "tests/e2e/town_run_fixture.h"

namespace {

using namespace TownRunning;

// Records `script` after a first run has built and kept a town; returns the recorded dump.
std::string RecordFromAKeptTown(const TempDir& dir, const std::vector<std::string>& extra) {
    TownRun first = Town(dir, "mode road\npress 0 0\ndrag 6 3\nrelease\n", extra);
    EXPECT_EQ(first.status, 0) << first.err;
    std::vector<std::string> args = extra;
    args.insert(args.end(), {"--record", (dir / "run.replay").string()});
    TownRun recorded = Town(dir,
                            "mode house\npress 1 1\nrelease\nmode road\npress 8 8\n"
                            "drag 12 9\nrelease\n",
                            args);
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    // The recorded run began from the kept town and added to it.
    EXPECT_GT(recorded.town["structures"].size(), first.town["structures"].size() + 1);
    return recorded.town.dump();
}

Outcome ReplayOf(const TempDir& dir, const fs::path& file) {
    fs::remove(dir / "replayed.json");
    return Tarvo(dir,
                 {"--replay", file.string(), "--headless", "--data-dir",
                  (dir / "elsewhere").string(), "--dump-town", (dir / "replayed.json").string()},
                 false);
}

TEST(TownReplay, RunsFromAKeptTownAndOnAnAskedGridReplayToTheSameTown) {
    for (std::vector<std::string> extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--grid", "40"}}) {
        TempDir dir;
        std::string recorded = RecordFromAKeptTown(dir, extra);
        std::string text = ReadFile(dir / "run.replay");
        ASSERT_EQ(text.rfind("tarvo-replay 2\n", 0), 0u) << text.substr(0, 200);
        EXPECT_NE(text.find(extra.empty() ? "\ngrid 30 30\n" : "\ngrid 40 40\n"),
                  std::string::npos);
        EXPECT_NE(text.find("\ntown TV1."), std::string::npos);

        Outcome replay = ReplayOf(dir, dir / "run.replay");
        EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
        EXPECT_EQ(replay.out.find("diverged"), std::string::npos) << replay.out;
        EXPECT_EQ(nlohmann::json::parse(ReadFile(dir / "replayed.json")).dump(), recorded);
    }
}

TEST(TownReplay, AnOlderRecordingStillReplays) {
    TempDir dir;
    fs::path file = fs::path(TARVO_TEST_FIXTURES) / "replay" / "town_v1.replay";
    ASSERT_EQ(ReadFile(file).rfind("tarvo-replay 1\n", 0), 0u);
    Outcome replay = ReplayOf(dir, file);
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
    auto town = nlohmann::json::parse(ReadFile(dir / "replayed.json"));
    EXPECT_EQ(town["roads"].size(), 8u);
    EXPECT_EQ(town["structures"].size(), 9u);
}

// A picture that cannot be written fails the run, replay or not.
TEST(TownReplay, AScreenshotThatCannotBeWrittenFailsTheReplay) {
    TempDir dir;
    fs::path file = fs::path(TARVO_TEST_FIXTURES) / "replay" / "town_v1.replay";
    Outcome replay = TarvoProcess::RunTarvo(
        "--replay " + TarvoProcess::Quoted(file) + " --headless --screenshot " +
            TarvoProcess::Quoted(dir / "no such folder" / "town.png") + " --data-dir " +
            TarvoProcess::Quoted(dir / "data"),
        TarvoProcess::WithoutLeakCheck());
    if (replay.err.find("screenshot:") == std::string::npos)
        GTEST_SKIP() << "no GL context here: nothing was drawn\n" << replay.err;
    EXPECT_EQ(replay.status, 2) << replay.out << replay.err;
    EXPECT_NE(replay.err.find("cannot write the PNG file"), std::string::npos) << replay.err;
}

TEST(TownReplay, ChangedStartOrLevelsLineIsCaught) {
    TempDir dir;
    RecordFromAKeptTown(dir, {});
    std::string text = ReadFile(dir / "run.replay");
    size_t town = text.find("\ntown ");
    size_t townEnd = text.find('\n', town + 1);
    ASSERT_NE(town, std::string::npos);
    struct Case {
        std::string from, to;
        int status;
        const char* says;
    };
    const Case cases[] = {
        // Another start: the run parts from the recording at its first check.
        {text.substr(town, townEnd - town), "\ntown " + EncodeShareCode(TownData::Empty(30, 30)), 3,
         "replay: diverged at"},
        {"\nlevels 1\n", "\nlevels 2\n", 2, "levels: 2 in a town recording"},
        {"\ngrid 30 30\n", "\n", 2, "the header lacks its 'grid' line"},
    };
    for (const Case& c : cases) {
        std::string changed = text;
        size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        changed.replace(at, c.from.size(), c.to);
        fs::path file = dir / "changed.replay";
        std::ofstream(file, std::ios::binary) << changed;
        Outcome replay = ReplayOf(dir, file);
        EXPECT_EQ(replay.status, c.status) << c.to << replay.out << replay.err;
        EXPECT_NE((replay.out + replay.err).find(c.says), std::string::npos)
            << c.to << ": " << replay.out << replay.err;
    }
}

}  // namespace
