// The replay file: a versioned text format holding how a run began (mode, seed,
// scene, settings), every frame's time and input events, state checks once a
// second of game time, and the settings at the end. README describes it.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/recorded_input.h"

// One named part of the game state as a recording keeps it ("coins" = "60,20").
struct StatePart {
    std::string name;
    std::string value;  // no spaces
    bool operator==(const StatePart&) const = default;
};

struct StateCheck {
    uint64_t frame = 0;  // taken at the end of this frame
    std::vector<StatePart> parts;
};

using SettingValues = std::vector<std::pair<std::string, int>>;

struct Replay {
    // Version 2 adds the town's start ("grid" and "town" lines); version 1 files still read.
    static constexpr int Version = 2;
    static constexpr int OldestVersion = 1;
    // A file larger than this is refused before it is read.
    static constexpr uint64_t MaxBytes = 64ull << 20;
    // Four hours at 60 frames a second: what one file may hold.
    static constexpr uint64_t MaxFrames = 60ull * 60 * 60 * 4;

    std::string mode = "delivery";  // "delivery" or "town"
    uint64_t seed = 0;
    std::string scene;       // the delivery scene file; empty: the game's own city
    int levels = 1;          // levels the run was to win (its exit status depends on it)
    bool attract = false;    // the splash's attract mode was on
    int version = Version;   // of the file read
    // Town recordings from version 2: the grid's size before the first frame. 0 when not
    // recorded (version 1, delivery runs).
    int gridWidth = 0, gridHeight = 0;
    // From version 2, as a share code: the town a town recording began with, or the town a
    // delivery ride's city was made from. Empty: none (the game's own city, version 1).
    std::string town;
    SettingValues settings;  // at the start, in key order
    std::vector<RecordedFrame> frames;
    std::vector<StateCheck> checks;
    SettingValues finalSettings;  // at the end
};

// Reads and checks a whole file. On failure returns nothing and sets `error` to
// "replay: FILE: line N: what was wrong" (or "replay: FILE: what" for the file
// as a whole).
std::optional<Replay> ReadReplay(const std::string& path, std::string* error);
std::optional<Replay> ParseReplay(const std::string& text, const std::string& file,
                                  std::string* error);

// Writes a recording as the run goes: the header at once, frames and checks as
// they come (a second's worth at a time), the end line last, so that a file cut
// short by a crash lacks its end and is refused as such.
class ReplayWriter {
public:
    // False with the reason in `error` when the file cannot be created.
    bool Open(const std::string& path, const Replay& header, std::string* error);
    void AddFrame(const RecordedFrame& frame);
    void AddCheck(const StateCheck& check);
    // Writes the final settings and the end line and closes the file.
    bool Finish(uint64_t frames, const SettingValues& finalSettings);
    bool IsOpen() const { return _out.is_open(); }
    const std::string& Path() const { return _path; }

private:
    void FlushRun();

    std::ofstream _out;
    std::string _path;
    // Frames of one time and no events are written as one line.
    uint64_t _runStart = 0, _runCount = 0;
    float _runTime = 0;
    Vec2 _window;  // the last window size written
};

// The text form of a float that reads back to the same float.
std::string ExactFloat(float value);
