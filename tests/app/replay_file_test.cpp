// The replay file: what the writer writes reads back the same, and damaged,
// cut-short, foreign or oversized files are refused naming the file and line.
#include "app/replay_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/file_text.h"
#include "tests/temp_dir.h"

namespace {

using TestFiles::ReadFile;

// Events come before the window here, unlike in the struct, because more callers pass events. A
// frame left with the default zero window records no size of its own, and the reader gives it the
// last size written.
RecordedFrame Frame(uint64_t n, float time, std::vector<InputEvent> events = {}, Vec2 window = {}) {
    return {n, time, window, std::move(events)};
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    TempDir dir;
    std::string path = (dir / "run.replay").string();
    Replay header;
    header.mode = "delivery";
    // The largest uint64_t, 2^64 - 1: a seed passed through a signed or floating type on the way
    // would not come back equal.
    header.seed = 18446744073709551615ull;
    // The space in the path checks that the value runs to the end of the line and not just to the
    // first blank.
    header.scene = "scenes/city two.json";
    header.levels = 3;
    header.attract = true;
    header.settings = {{"CurLevelIndex", 2}, {"shopping_coin", -7}};

    std::vector<RecordedFrame> frames;
    // Frame numbers start at 1 and indexes at 0, so frames[9] below is frame 10 and frames[129] is
    // frame 130, the last.
    for (uint64_t i = 1; i <= 130; ++i) frames.push_back(Frame(i, 1 / 60.f));
    frames[0].window = {1280, 720};
    // A time unlike its neighbours', which splits the run of equal frames in two; the frames after
    // it must still get 1/60 back.
    frames[9].time = 0.0123456789f;
    // One frame with several events, whose order must survive. The key name holds a space, so it
    // too has to be read to the end of its line.
    frames[10].events = {{InputEventKind::PointerMove, {640.25f, 359.5f}},
                         {InputEventKind::PointerDown, {640.25f, 359.5f}},
                         {InputEventKind::KeyDown, {}, true, "left shift"},
                         {InputEventKind::Stick, {0.1f, -1}},
                         {InputEventKind::ScreenSize, {800, 600}}};
    // The stick event has its flag off and ReleaseAll carries no values, so neither may come back
    // with the defaults of another kind. 1e-7f and 3.3333333f need an exact text form.
    frames[11].events = {{InputEventKind::Stick, {}, false},
                         {InputEventKind::ReleaseAll},
                         {InputEventKind::PointerUp, {1e-7f, 3.3333333f}}};
    frames[11].window = {800, 600};
    frames[129].events = {{InputEventKind::Quit}};

    ReplayWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, header, &error)) << error;
    std::vector<StateCheck> checks = {{60, {{"courier", "1.5,0,-2"}, {"coins", "60,20"}}},
                                      {120, {{"courier", "3,0,-2"}, {"coins", "80,40"}}}};
    for (auto& f : frames) {
        // A check goes in straight after its own frame: the reader refuses an 'h' line for a frame
        // that was not written yet.
        writer.AddFrame(f);
        for (auto& c : checks)
            if (c.frame == f.frame) writer.AddCheck(c);
    }
    // The count given here must match the frames added, since the reader compares the 'end' line
    // with the number of frames it holds.
    ASSERT_TRUE(writer.Finish(130, {{"CurLevelIndex", 3}, {"shopping_coin", 100}}));

    auto replay = ReadReplay(path, &error);
    ASSERT_TRUE(replay) << error << "\n" << ReadFile(path);
    EXPECT_EQ(replay->mode, "delivery");
    EXPECT_EQ(replay->seed, header.seed);
    EXPECT_EQ(replay->scene, header.scene);
    EXPECT_EQ(replay->levels, 3);
    EXPECT_TRUE(replay->attract);
    EXPECT_EQ(replay->settings, header.settings);
    ASSERT_EQ(replay->frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(replay->frames[i].frame, frames[i].frame);
        // Compared with plain equality and no tolerance: a replay has to step by the very same
        // float, so the last bit counts.
        EXPECT_EQ(replay->frames[i].time, frames[i].time) << i;
        EXPECT_EQ(replay->frames[i].events, frames[i].events) << i;
    }
    // The window size holds from the frame it was written until the next one.
    EXPECT_EQ(replay->frames[5].window, (Vec2{1280, 720}));
    // frames[12] was written with a zero window; the 800x600 comes from frames[11], which replaced
    // the 1280x720 set by the first frame.
    EXPECT_EQ(replay->frames[12].window, (Vec2{800, 600}));
    ASSERT_EQ(replay->checks.size(), 2u);
    EXPECT_EQ(replay->checks[1].frame, 120u);
    EXPECT_EQ(replay->checks[1].parts, checks[1].parts);
    EXPECT_EQ(replay->finalSettings, (SettingValues{{"CurLevelIndex", 3}, {"shopping_coin", 100}}));
    // Frames of one time without events share a line: far fewer lines than frames.
    std::string text = ReadFile(path);
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 40) << text;
}

const char* Good =
    "tarvo-replay 1\n"
    "mode town\n"
    "seed 5\n"
    "# a comment\n"
    "setting is_sound_on 1\n"
    "f 1 0.0166666675 x3\n"
    "e 3 key-down z\n"
    "h 3 grid=0:abc\n"
    "final is_sound_on 1\n"
    "end 3\n";

TEST(ReplayFile, AGoodFileParses) {
    std::string error;
    auto replay = ParseReplay(Good, "t.replay", &error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->mode, "town");
    // The single 'f 1 ... x3' line unfolds into frames 1, 2 and 3, and the 'e 3' line adds its
    // event to the last of them, at index 2.
    EXPECT_EQ(replay->frames.size(), 3u);
    ASSERT_EQ(replay->frames[2].events.size(), 1u);
    EXPECT_EQ(replay->frames[2].events[0].key, "z");
}

// Each case changes the good file one way; the message names the file and line.
TEST(ReplayFile, DamagedFilesAreRefusedNamingTheLine) {
    struct Case {
        std::string from, to;  // replaced text
        std::string message;
    };
    const Case cases[] = {
        {"tarvo-replay 1", "tarvo-replay 3",
         "replay: t.replay: line 1: version 3 is not supported (this build reads versions 1 to 2)"},
        {"tarvo-replay 1", "PK\x03\x04 zip",
         "replay: t.replay: line 1: not a replay file (expected 'tarvo-replay 2', got 'PK?? zip')"},
        {"seed 5\n", "seed 5\ngrid 30 30\n",
         "replay: t.replay: line 4: grid: a version 1 file has no such field"},
        {"seed 5\n", "seed 5\nlevels 3\n",
         "replay: t.replay: line 7: levels: 3 in a town recording, whose runs have no levels to win "
         "(they record 'levels 1')"},
        {"end 3\n", "",
         "replay: t.replay: line 10: the file ends without its 'end' line: it was cut short"},
        {"end 3\n", "end 3", "replay: t.replay: line 10: cut short in the middle of the line"},
        {"end 3\n", "end 4\n", "replay: t.replay: line 10: end: 4 frames, but the file holds 3"},
        {"end 3\n", "end 3\nf 4 0.1\n", "replay: t.replay: line 11: text after the 'end' line"},
        {"mode town\n", "", "replay: t.replay: line 5: the header lacks its 'mode' line"},
        {"mode town", "mode chess",
         "replay: t.replay: line 2: mode: expected delivery or town, got 'chess'"},
        {"seed 5", "seed -5",
         "replay: t.replay: line 3: seed: '-5' is not a whole number from 0 to "
         "18446744073709551615"},
        {"setting is_sound_on 1", "colour red", "replay: t.replay: line 5: unknown field 'colour'"},
        {"setting is_sound_on 1", "setting is_sound_on one",
         "replay: t.replay: line 5: value: 'one' is not a whole number from -2147483648 to "
         "2147483647"},
        {"f 1 0.0166666675 x3", "f 2 0.0166666675 x3",
         "replay: t.replay: line 6: f: frame 2 where frame 1 comes next"},
        {"f 1 0.0166666675 x3", "f 1 nan x3",
         "replay: t.replay: line 6: time: 'nan' is not a number"},
        {"f 1 0.0166666675 x3", "f 1 0.5 x3",
         "replay: t.replay: line 6: time: 0.5 s is outside 0 to 0.333333343 s"},
        {"f 1 0.0166666675 x3", "f 1 0.01 x99999999999",
         "replay: t.replay: line 6: count: '99999999999' is not a whole number from 1 to 864000"},
        {"e 3 key-down z", "e 2 key-down z",
         "replay: t.replay: line 7: frame 2 is not the frame last written (3)"},
        {"e 3 key-down z", "e 3 teleport 1 2",
         "replay: t.replay: line 7: e: unknown event kind 'teleport'"},
        {"e 3 key-down z", "e 3 text a",
         "replay: t.replay: line 7: e: 'text' events are not kept in recordings"},
        {"e 3 key-down z", "e 3 pointer-down 1",
         "replay: t.replay: line 7: pointer-down: expected 'X Y' after the kind, got 1 values"},
        {"e 3 key-down z", "e 3 key-down",
         "replay: t.replay: line 7: e: key-down: missing the key name"},
        {"h 3 grid=0:abc", "h 4 grid=0:abc",
         "replay: t.replay: line 8: h: frame 4 was not written yet"},
        {"h 3 grid=0:abc", "h 3 grid", "replay: t.replay: line 8: h: 'grid' is not NAME=VALUE"},
        {"h 3 grid=0:abc", "seed 6",
         "replay: t.replay: line 8: header field 'seed' after the frames began"},
        {"final is_sound_on 1\n", "final is_sound_on 1\ne 3 quit\n",
         "replay: t.replay: line 10: 'e' after the final settings"},
    };
    for (const Case& c : cases) {
        std::string text = Good;
        size_t at = text.find(c.from);
        // Stops the test when a case no longer matches the good text, for instance after an edit
        // to it; replace would throw on npos.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        // Declared inside the loop so that a message left by the case before cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(ParseReplay(text, "t.replay", &error)) << c.to;
        EXPECT_EQ(error, c.message) << "case: " << c.to;
    }
}

// Version 2 town recordings say where the town began; version 1 ones, and delivery ones,
// do not.
TEST(ReplayFile, TownStartOfVersionTwoReadsBackAndIsChecked) {
    TempDir dir;
    std::string path = (dir / "town.replay").string();
    Replay header;
    header.mode = "town";
    header.seed = 9;
    // Width and height differ so that a swap of the two would show.
    header.gridWidth = 40;
    header.gridHeight = 12;
    header.town = "TV1.EwsAAAA";
    ReplayWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, header, &error)) << error;
    writer.AddFrame(Frame(1, 1 / 60.f));
    ASSERT_TRUE(writer.Finish(1, {}));
    auto replay = ReadReplay(path, &error);
    ASSERT_TRUE(replay) << error << "\n" << ReadFile(path);
    // The header above sets no version: what the writer produces reads back as version 2.
    EXPECT_EQ(replay->version, 2);
    EXPECT_EQ(replay->gridWidth, 40);
    EXPECT_EQ(replay->gridHeight, 12);
    EXPECT_EQ(replay->town, "TV1.EwsAAAA");

    auto old = ParseReplay(Good, "t.replay", &error);
    ASSERT_TRUE(old) << error;
    EXPECT_EQ(old->version, 1);
    EXPECT_TRUE(old->town.empty());

    // The first 14 characters are exactly 'tarvo-replay 1', so only the version changes and the
    // line numbers stay as in the good file.
    std::string two = std::string(Good).replace(0, 14, "tarvo-replay 2");
    struct Case {
        std::string from, to, message;
    };
    const Case cases[] = {
        {"seed 5\n", "seed 5\ntown TV1.A\n",
         "replay: t.replay: line 7: the header lacks its 'grid' line"},
        {"seed 5\n", "seed 5\ngrid 30 30\n",
         "replay: t.replay: line 7: the header lacks its 'town' line"},
        {"seed 5\n", "seed 5\ngrid 0 30\n",
         "replay: t.replay: line 4: width: '0' is not a whole number from 1 to 256"},
        {"mode town\nseed 5\n", "mode delivery\nseed 5\ngrid 30 30\ntown TV1.A\n",
         "replay: t.replay: line 8: 'grid' belongs to town recordings, this is a delivery one"},
    };
    for (const Case& c : cases) {
        std::string text = two;
        text.replace(text.find(c.from), c.from.size(), c.to);
        EXPECT_FALSE(ParseReplay(text, "t.replay", &error)) << c.to;
        EXPECT_EQ(error, c.message) << c.to;
    }
}

TEST(ReplayFile, FilesOverTheSizeCapAreRefusedUnread) {
    TempDir dir;
    auto path = dir / "big.replay";
    {
        // The inner scope closes the stream, so the text is on disk before the file is resized.
        std::ofstream out(path, std::ios::binary);
        out << Good;
    }
    // Grows the file with zero bytes to one byte over the cap, the smallest size that must be
    // refused, without writing 64 MiB from here.
    std::filesystem::resize_file(path, Replay::MaxBytes + 1);
    std::string error;
    EXPECT_FALSE(ReadReplay(path.string(), &error));
    EXPECT_EQ(error, "replay: " + path.string() + ": " + std::to_string(Replay::MaxBytes + 1) +
                         " bytes, more than the 64 MiB a replay may have");
    // The same error string is used again, so the new message has to replace the old one, not add
    // to it.
    EXPECT_FALSE(ReadReplay((dir / "none.replay").string(), &error));
    EXPECT_EQ(error, "replay: " + (dir / "none.replay").string() + ": no such file");
}

TEST(ReplayFile, FloatsAreWrittenSoTheyReadBackExactly) {
    for (float v : {1 / 60.f, 0.1f, -3.3333333f, 1e-7f, 123456.789f, -0.0f})
        EXPECT_EQ(std::stof(ExactFloat(v)), v) << ExactFloat(v);
    // The loop cannot see this, because -0.0f == 0.0f holds for any zero read back; only the text
    // shows that the sign is dropped.
    EXPECT_EQ(ExactFloat(-0.0f), "0");
}

}  // namespace
