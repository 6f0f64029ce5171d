// Recording a run and checking a replayed one, for either mode: the recorder
// wraps the run's input source and writes the file as frames go by; the checker
// feeds the recorded input and frame times back and compares the state checks.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/replay_file.h"

class InputSource;
class ReplayInput;
class Scene;

// The state parts of the run's mode.
using StateReader = std::function<std::vector<StatePart>(Scene&)>;
StateReader StateReaderFor(const std::string& mode);

// The store's settings, in key order.
SettingValues CurrentSettings();

class RunRecorder {
public:
    // `header` gives mode, seed, scene, levels and attract; the settings are
    // taken when the first frame reads its input, before any game code runs.
    RunRecorder(Replay header, StateReader read);
    // Creates the file; false with the reason in `error`.
    bool Open(const std::string& path, std::string* error);
    // The run's input source, wrapped so that what it posts is written.
    std::unique_ptr<InputSource> Wrap(std::unique_ptr<InputSource> source);
    // After each frame: a state check when a whole second of the frame clock has passed.
    void AfterFrame(Scene& scene);
    // A last check, the final settings and the end line.
    bool Finish(Scene& scene);
    const std::string& Path() const { return _writer.Path(); }
    void SetAttract(bool on) { _header.attract = on; }
    // Called after the first frame, before the header is written, for what the run knows
    // only then (where a town run began).
    std::function<void(Replay&)> completeHeader;

private:
    void WriteHeader();

    Replay _header;
    std::optional<RecordedFrame> _firstFrame;  // polled, written with the header after it
    StateReader _read;
    ReplayWriter _writer;
    std::string _path;
    bool _started = false;
    uint64_t _frames = 0;
    uint64_t _lastCheck = 0;
    double _seconds = 0;  // unscaled time of the frames so far
    long _lastSecond = 0;
};

class ReplayChecker {
public:
    ReplayChecker(Replay replay, StateReader read);
    // The source that posts the recorded input (call once); `window`, when
    // given, is polled for its close only.
    std::unique_ptr<ReplayInput> Source(std::unique_ptr<InputSource> window = nullptr);
    // The time the recorded frame took; 0 past the end.
    float FrameTime(uint64_t frame) const;
    uint64_t Frames() const { return _replay.frames.size(); }
    // The number of the frame run last (0 before the first).
    uint64_t FramesRun() const;
    // After each frame: compares the check recorded for it, if any.
    void AfterFrame(Scene& scene);
    // After the last frame: the frame count and the settings at the end.
    void Finish();
    // "replay: diverged at frame F: WHAT" once the run parted from the recording.
    bool Diverged() const { return !_divergence.empty(); }
    // The window was closed before the recording's end: nothing parted, but the
    // rest was not checked.
    bool StoppedEarly() const;
    const std::string& Divergence() const { return _divergence; }
    const Replay& Recording() const { return _replay; }

private:
    void Diverge(uint64_t frame, const std::string& what);

    Replay _replay;
    StateReader _read;
    ReplayInput* _source = nullptr;
    size_t _nextCheck = 0;
    std::string _divergence;
};

// Turns <dataDir>/NAME.replay into NAME.1.replay (replacing an older one) so the
// run about to start can record under NAME.replay.
void KeepPreviousRecording(const std::filesystem::path& file);

// The folder a replay keeps its settings in: <dataDir>/replay, emptied and
// filled with the recording's settings at the start. Throws SettingsError when
// it cannot be made.
std::filesystem::path PrepareReplayDataDir(const std::filesystem::path& dataDir,
                                           const SettingValues& settings);
