// Recordings through the program: a recorded run replays headless to the same
// output, settings and town; an edited event is reported as a divergence at its
// frame; damaged files are refused; a committed recording replays in every build;
// the splash's attract mode plays a demo without touching the settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/settings/settings_store.h"
#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using TarvoProcess::Quoted;
using TarvoProcess::ReadFile;
using TarvoProcess::RunTarvo;
using TarvoProcess::WriteFile;
using Outcome = TarvoProcess::Result;

std::map<std::string, int> Settings(const fs::path& dir) {
    auto store = SettingsStore::Open(dir);
    return {store->Values().begin(), store->Values().end()};
}

// Starts the first level, drives a while with the stick and stops.
const char* DriveScript =
    "wait 5\n"
    "click /Canvas/SplashPanel/StartButton\n"
    "wait 5\n"
    "click /Canvas/Intro2Panel(Clone)/Button\n"
    "wait 90\n"
    "stick 1 0\n"
    "wait 150\n"
    "stick 0 1\n"
    "wait 120\n"
    "stick 0 0\n"
    "wait 30\n";

struct Recorded {
    TempDir dir;
    Outcome run;
    fs::path file = dir / "run.replay";
};

// Frames of varying length: the times a window would take.
const std::string Jitter = " --frame-time 0.016,0.021,0.0125,0.033,0.017";

void RecordScripted(Recorded& r) {
    WriteFile(r.dir / "drive.txt", DriveScript);
    r.run = RunTarvo("delivery --headless --seed 9 --level 1" + Jitter + " --input " +
                     Quoted(r.dir / "drive.txt") + " --data-dir " + Quoted(r.dir / "a") +
                     " --record " + Quoted(r.file));
}

TEST(Replay, AScriptedRunWithVaryingFrameTimesReplaysToTheSameOutputAndSettings) {
    Recorded r;
    RecordScripted(r);
    ASSERT_TRUE(fs::exists(r.file)) << r.run.out;
    std::string text = ReadFile(r.file);
    // The frame times vary, and so the frames are written one by one.
    EXPECT_NE(text.find("\nf 3 0.0209999997\n"), std::string::npos) << text.substr(0, 600);

    Outcome replay =
        RunTarvo("--replay " + Quoted(r.file) + " --headless --data-dir " + Quoted(r.dir / "b"));
    // Played back as recorded: status 0 (the recorded run won no level: status 1).
    EXPECT_EQ(r.run.status, 1) << r.run.out << r.run.err;
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
    EXPECT_EQ(replay.out, r.run.out);
    EXPECT_NE(replay.out.find("level 2 started"), std::string::npos) << replay.out;
    // The replay's settings, kept apart from the player's, end as the recording's did.
    EXPECT_EQ(Settings(r.dir / "b" / "replay"), Settings(r.dir / "a"));
    EXPECT_EQ(Settings(r.dir / "a").at("CurLevelIndex"), 1);
    EXPECT_FALSE(fs::exists(r.dir / "b" / "settings.db") &&
                 Settings(r.dir / "b").count("CurLevelIndex"));
}

TEST(Replay, AnAutopilotRunReplaysToTheSameOrdersAndCoins) {
    TempDir dir;
    // 24 s of game time: one order delivered, the level not yet won.
    Outcome run =
        RunTarvo("delivery --headless --autopilot --seed 4 --max-minutes 0.4 --data-dir " +
                 Quoted(dir / "a") + " --record " + Quoted(dir / "run.replay"));
    ASSERT_EQ(run.status, 1) << run.out << run.err;
    Outcome replay = RunTarvo("--replay " + Quoted(dir / "run.replay") + " --data-dir " +
                              Quoted(dir / "b") + " --headless");
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
    EXPECT_EQ(replay.out, run.out);
    EXPECT_NE(replay.out.find("order delivered: +20, balance 20, level total 20"),
              std::string::npos)
        << replay.out;
    EXPECT_EQ(Settings(dir / "b" / "replay"), Settings(dir / "a"));
}

TEST(Replay, ATownRecordingReplaysToTheSameDump) {
    TempDir dir;
    fs::path script = fs::path(TARVO_TEST_FIXTURES) / "town" / "road_and_house.txt";
    Outcome run = RunTarvo("town --headless --seed 2 --input " + Quoted(script) + " --data-dir " +
                           Quoted(dir / "a") + " --record " + Quoted(dir / "town.replay") +
                           " --dump-town " + Quoted(dir / "a.json"));
    ASSERT_EQ(run.status, 0) << run.out;
    Outcome replay =
        RunTarvo("--replay " + Quoted(dir / "town.replay") + " --headless --data-dir " +
                 Quoted(dir / "b") + " --dump-town " + Quoted(dir / "b.json"));
    EXPECT_EQ(replay.status, 0) << replay.out;
    EXPECT_EQ(replay.out, run.out);
    EXPECT_EQ(ReadFile(dir / "b.json"), ReadFile(dir / "a.json"));
    EXPECT_FALSE(nlohmann::json::parse(ReadFile(dir / "a.json"))["roads"].empty());
    EXPECT_NE(ReadFile(dir / "town.replay").find(" grid="), std::string::npos);
}

// The first state check at or after `frame` in the recording.
uint64_t CheckAfter(const std::string& text, uint64_t frame) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("h ", 0) == 0) {
            uint64_t f = std::stoull(line.substr(2));
            if (f >= frame) return f;
        }
    return 0;
}

// The script's "stick 1 0" is a finger pressing the stick and moving right in the same
// frame; moving it left instead is the changed event.
TEST(Replay, OneChangedInputEventIsReportedAsADivergenceAtItsFrame) {
    Recorded r;
    RecordScripted(r);
    std::string text = ReadFile(r.file);
    std::istringstream lines(text);
    std::string line, press, changed;
    uint64_t frame = 0;
    for (std::string last; std::getline(lines, line); last = line) {
        std::istringstream w(last), m(line);
        std::string e, kind, e2, kind2;
        uint64_t f = 0, f2 = 0;
        float x = 0, y = 0, x2 = 0, y2 = 0;
        w >> e >> f >> kind >> x >> y;
        m >> e2 >> f2 >> kind2 >> x2 >> y2;
        if (kind == "pointer-down" && kind2 == "pointer-move" && f == f2) {
            frame = f;
            changed = "e " + std::to_string(f) + " pointer-move " + std::to_string(2 * x - x2) + " " +
                      std::to_string(y2);
            break;
        }
    }
    ASSERT_NE(frame, 0u) << text.substr(0, 2000);
    size_t at = text.find("\n" + line + "\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, line.size(), changed);
    WriteFile(r.dir / "changed.replay", text);

    Outcome replay = RunTarvo("--replay " + Quoted(r.dir / "changed.replay") +
                              " --headless --data-dir " + Quoted(r.dir / "b"));
    EXPECT_EQ(replay.status, 3) << replay.out;
    std::string expected =
        "replay: diverged at frame " + std::to_string(CheckAfter(text, frame)) + ": courier is ";
    EXPECT_NE(replay.out.find(expected), std::string::npos) << expected << "\n" << replay.out;

    // A picture asked for is still written, and does not turn the divergence into success.
    Outcome shot =
        RunTarvo("--replay " + Quoted(r.dir / "changed.replay") + " --headless --screenshot " +
                     Quoted(r.dir / "shot.png") + " --data-dir " + Quoted(r.dir / "c"),
                 TarvoProcess::WithoutLeakCheck());
    EXPECT_EQ(shot.status, 3) << shot.out;
    EXPECT_NE(shot.out.find(expected), std::string::npos) << shot.out;
    EXPECT_TRUE(fs::exists(r.dir / "shot.png"));
}

TEST(Replay, CutShortAndOtherVersionFilesAreRefusedWithTheirPlace) {
    Recorded r;
    RecordScripted(r);
    std::string text = ReadFile(r.file);
    size_t lines = std::count(text.begin(), text.end(), '\n');
    fs::path cut = r.dir / "cut.replay";
    WriteFile(cut, text.substr(0, text.rfind("end ")));
    Outcome a =
        RunTarvo("--replay " + Quoted(cut) + " --headless --data-dir " + Quoted(r.dir / "b"));
    EXPECT_EQ(a.status, 2);
    EXPECT_NE(a.err.find("replay: " + cut.string() + ": line " + std::to_string(lines) +
                         ": the file ends without its 'end' line: it was cut short"),
              std::string::npos)
        << a.err;

    fs::path other = r.dir / "v3.replay";
    WriteFile(other, "tarvo-replay 3" + text.substr(text.find('\n')));
    Outcome b =
        RunTarvo("--replay " + Quoted(other) + " --headless --data-dir " + Quoted(r.dir / "b"));
    EXPECT_EQ(b.status, 2);
    EXPECT_NE(b.err.find("replay: " + other.string() +
                         ": line 1: version 3 is not supported (this build reads versions 1 to 2)"),
              std::string::npos)
        << b.err;
}

// What is wrong with a recording is said plainly and briefly: a pipe is no file to
// replay (it would block the read), and a settings key 100,000 characters long is
// cut in the divergence line.
TEST(Replay, AFifoOrAHugeKeyIsReportedBriefly) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe.replay").c_str(), 0600), 0);
    Outcome fifo = RunTarvo("--replay " + Quoted(dir / "pipe.replay") + " --headless --data-dir " +
                            Quoted(dir / "d"));
    EXPECT_EQ(fifo.status, 2);
    EXPECT_NE(fifo.err.find("replay: " + (dir / "pipe.replay").string() + ": not a regular file"),
              std::string::npos)
        << fifo.err;

    std::string text = ReadFile(fs::path(TARVO_TEST_FIXTURES) / "replay" / "drive_level2.replay");
    size_t end = text.rfind("end ");
    ASSERT_NE(end, std::string::npos);
    const std::string key(100000, 'k');
    text.insert(end, "final " + key + " 5\n");
    WriteFile(dir / "huge.replay", text);
    Outcome huge = RunTarvo("--replay " + Quoted(dir / "huge.replay") + " --headless --data-dir " +
                            Quoted(dir / "d"));
    EXPECT_EQ(huge.status, 3) << huge.err;
    std::string line = "replay: diverged at frame 604: setting " + key.substr(0, 200) +
                       "... (100000 bytes in all) is missing at the end, recorded 5\n";
    EXPECT_NE(huge.out.find(line), std::string::npos) << huge.out.substr(0, 600);
    EXPECT_EQ(huge.out.find(key.substr(0, 201)), std::string::npos);
    EXPECT_LT(huge.out.size() + huge.err.size(), 20000u);
}

// Recorded once with the optimised build; every build (the sanitizer one in CI
// too) must reach the same state at every check.
TEST(Replay, TheCommittedRecordingReplaysWithTheSameStateChecks) {
    TempDir dir;
    fs::path file = fs::path(TARVO_TEST_FIXTURES) / "replay" / "drive_level2.replay";
    Outcome replay =
        RunTarvo("--replay " + Quoted(file) + " --headless --data-dir " + Quoted(dir / "b"));
    EXPECT_EQ(replay.status, 0) << replay.out;
    EXPECT_EQ(replay.out.find("diverged"), std::string::npos) << replay.out;
}

// Older recordings kept the stick as deflections. Their replay holds the stick with a finger
// on it: made at 60 frames a second, with the stick held once the intro panel had gone, such
// a file replays to every state check it holds.
TEST(Replay, AnOlderRecordingsStickRecordsReplayThroughAFingerToTheirStateChecks) {
    TempDir dir;
    fs::path file = fs::path(TARVO_TEST_FIXTURES) / "replay" / "older_stick_60fps.replay";
    ASSERT_NE(ReadFile(file).find("\ne 105 stick 1 0\n"), std::string::npos);
    Outcome replay =
        RunTarvo("--replay " + Quoted(file) + " --headless --data-dir " + Quoted(dir / "b"));
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
    EXPECT_EQ(replay.out.find("diverged"), std::string::npos) << replay.out;
    EXPECT_EQ(replay.err.find("older recording"), std::string::npos) << replay.err;
}

// The bike answered those records one physics step late; a finger is answered at once. A
// change in a frame of two steps cannot be replayed as it was, and the replay says so before
// it parts from the recording.
TEST(Replay, AnOlderStickChangeInAFrameOfTwoStepsIsNamedWhereTheReplayParts) {
    TempDir dir;
    fs::path file = fs::path(TARVO_TEST_FIXTURES) / "replay" / "older_stick_jitter.replay";
    Outcome replay =
        RunTarvo("--replay " + Quoted(file) + " --headless --data-dir " + Quoted(dir / "b"));
    EXPECT_EQ(replay.status, 3) << replay.out;
    EXPECT_NE(replay.err.find("replay: frame 255 of an older recording changes the stick in a "
                              "frame of 2 physics steps: the bike answers it one step late"),
              std::string::npos)
        << replay.err;
    EXPECT_NE(replay.out.find("replay: diverged at frame 302: courier is "), std::string::npos)
        << replay.out;
}

TEST(Replay, TheSplashLeftAloneStartsADemoThatLeavesTheSettingsAlone) {
    TempDir dir;
    // A player's stored level and coins: they must survive the demo.
    {
        auto store = SettingsStore::Open(dir / "d");
        store->SetInt("CurLevelIndex", 0);
        store->SetInt("shopping_coin", 60);
        ASSERT_TRUE(store->Flush());
    }
    auto before = Settings(dir / "d");
    std::string bytes = ReadFile(dir / "d" / "settings.db");

    WriteFile(dir / "idle.txt",
              "wait 1300\n"  // 20 s on the untouched splash, then the demo
              "wait 1500\n"
              "click /Canvas/CoinCounter\n"  // any input ends it
              "wait 10\n"
              "click /Canvas/SplashPanel/StartButton\n"
              "wait 10\n");
    Outcome idle = RunTarvo("delivery --headless --seed 5 --input " + Quoted(dir / "idle.txt") +
                            " --data-dir " + Quoted(dir / "d"));
    EXPECT_NE(idle.out.find("attract: demo started\nattract: level 1 started\n"), std::string::npos)
        << idle.out;
    // The demo's coins go to its scratch copy of the settings.
    EXPECT_NE(idle.out.find("attract: order delivered: +20, balance 80, level total 20"),
              std::string::npos)
        << idle.out;
    size_t back = idle.out.find("attract: back to the splash\n");
    ASSERT_NE(back, std::string::npos) << idle.out;
    // Back at the splash as it was: its start button starts the stored level.
    EXPECT_NE(idle.out.find("\nlevel 1 started\n", back), std::string::npos) << idle.out;
    EXPECT_NE(idle.out.find("balance 60\n", back), std::string::npos) << idle.out;
    EXPECT_EQ(Settings(dir / "d"), before);
    EXPECT_EQ(ReadFile(dir / "d" / "settings.db"), bytes);
    EXPECT_FALSE(fs::exists(dir / "d" / "attract"));
}

// With no usable data directory (here a plain file) the demo keeps its settings
// in memory; a folder called "attract" in the working directory is not its own.
TEST(Replay, ADemoWithoutADataDirectoryDeletesNothing) {
    TempDir dir;
    fs::create_directory(dir / "attract");
    WriteFile(dir / "attract" / "keep.txt", "keep\n");
    WriteFile(dir / "afile", "");
    WriteFile(dir / "idle.txt", "wait 1500\n");  // 25 s untouched: the demo starts at 20
    Outcome o = RunTarvo("delivery --headless --seed 5 --input idle.txt --data-dir afile",
                         TarvoProcess::InFolder(dir.Path()));
    EXPECT_NE(o.out.find("attract: demo started\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.status, 4) << o.err;  // progress could not be kept, and the run says so
    EXPECT_EQ(ReadFile(dir / "attract" / "keep.txt"), "keep\n");
    EXPECT_TRUE(fs::is_regular_file(dir / "afile"));
    EXPECT_EQ(ReadFile(dir / "afile"), "");
}

// The settings panel's demo switch, stored off, keeps the untouched splash as it is.
TEST(Replay, TheDemoSwitchedOffLeavesTheSplashAlone) {
    TempDir dir;
    {
        auto store = SettingsStore::Open(dir / "d");
        store->SetInt("attract_demo", 0);
        ASSERT_TRUE(store->Flush());
    }
    WriteFile(dir / "idle.txt", "wait 1300\nwait 600\n");
    Outcome idle = RunTarvo("delivery --headless --seed 5 --input " + Quoted(dir / "idle.txt") +
                            " --data-dir " + Quoted(dir / "d"));
    EXPECT_EQ(idle.out.find("attract:"), std::string::npos) << idle.out;
    EXPECT_NE(idle.out.find("summary: won 0"), std::string::npos) << idle.out;
}

}  // namespace
