// The run's tape: a windowed run's own recording keeps the one before it, and a
// replay's settings folder starts from the recording's settings, apart from the
// player's.
#include "app/run_tape.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/replay_session.h"
#include "engine/io/remove_folder.h"
#include "engine/settings/settings_store.h"
#include "tests/file_text.h"
#include "tests/temp_dir.h"

namespace {

using TestFiles::ReadFile;

TEST(RunTape, AWindowedRunRecordsToLastReplayAndKeepsTheOneBefore) {
    TempDir dir;
    Options options;
    for (unsigned seed : {11u, 12u, 13u}) {
        RunTape tape;
        tape.SetRun(dir.Path(), seed);
        tape.RecordWindowedRun(options);
        EXPECT_TRUE(tape.Recording());
    }
    // The third run's file is the newest; the second run's is kept; the first is gone.
    EXPECT_NE(ReadFile(dir / "last.replay").find("seed 13\n"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "last.1.replay").find("seed 12\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "last.2.replay"));

    // A run that records elsewhere, or replays, leaves last.replay alone.
    RunTape chosen;
    chosen.SetRun(dir.Path(), 14);
    std::string error;
    ASSERT_TRUE(chosen.Record((dir / "mine.replay").string(), options, &error)) << error;
    chosen.RecordWindowedRun(options);
    EXPECT_NE(ReadFile(dir / "last.replay").find("seed 13\n"), std::string::npos);
}

TEST(RunTape, AReplaysSettingsStartFromTheRecordingInAFolderOfTheirOwn) {
    TempDir dir;
    {
        auto player = SettingsStore::Open(dir.Path());
        player->SetInt("shopping_coin", 999);
        player->Flush();
    }
    std::filesystem::create_directories(dir / "replay");
    std::ofstream(dir / "replay" / "stale.txt") << "from an earlier replay";
    SetDeleteRoot(dir.Path());  // as the program does once it knows its data directory
    auto folder = PrepareReplayDataDir(dir.Path(), {{"CurLevelIndex", 2}, {"shopping_coin", 40}});
    EXPECT_EQ(folder, dir / "replay");
    EXPECT_FALSE(std::filesystem::exists(dir / "replay" / "stale.txt"));
    auto replayStore = SettingsStore::Open(folder);
    EXPECT_EQ(replayStore->GetInt("CurLevelIndex", -1), 2);
    EXPECT_EQ(replayStore->GetInt("shopping_coin", -1), 40);
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("shopping_coin", -1), 999);
}

TEST(RunTape, ARecordingThatCannotBeCreatedIsReported) {
    TempDir dir;
    RunTape tape;
    Options options;
    std::string error;
    EXPECT_FALSE(
        tape.Record((dir / "no" / "such" / "folder" / "r.replay").string(), options, &error));
    EXPECT_NE(error.find(": cannot create the file"), std::string::npos) << error;
    EXPECT_FALSE(tape.Recording());
}

}  // namespace
