// Choosing between recording and replaying, and what the run driver calls.
#include "app/run_tape.h"

#include <ostream>

#include "engine/input/input_source.h"
#include "engine/input/recorded_input.h"
#include "engine/log/log.h"

RunTape::RunTape() = default;
RunTape::~RunTape() = default;

// Rewrites `options` so that the run is set up as the recorded one was. If the file can't be read,
// `options` and the tape stay unchanged.
bool RunTape::LoadReplay(const std::string& path, Options& options, std::string* error) {
    auto replay = ReadReplay(path, error);
    if (!replay) return false;
    options.mode = replay->mode;
    options.scene =
        replay->scene.empty() ? std::nullopt : std::optional<std::string>(replay->scene);
    // A ride plays the city made again from the town it was made from.
    if (!replay->town.empty()) {
        // The scene set just above is dropped again: with mode "delivery" and a town code,
        // RidesTown holds and PrepareRide fills in the scene. Clearing `town` leaves the code as
        // the only source.
        options.scene.reset();
        options.town.reset();
        options.townCode = replay->town;
    }
    options.levels = replay->levels;
    // The recorded input drives the run, so a script or the autopilot must not.
    options.input.reset();
    options.autopilot = false;
    options.level.reset();
    // A town replay begins where the recording did, not from a code given now.
    options.importCode.reset();
    // These are copied out before `*replay` is moved into the checker below.
    _mode = replay->mode;
    _attract = replay->attract;
    _seed = replay->seed;
    _checker = std::make_unique<ReplayChecker>(std::move(*replay), StateReaderFor(_mode));
    return true;
}

// With no replay loaded this returns a shared empty one, so the reference is valid either way.
const Replay& RunTape::Loaded() const {
    static const Replay none;
    return _checker ? _checker->Recording() : none;
}

// Call it before Record, which copies the seed into the header; it replaces a seed taken by
// LoadReplay.
void RunTape::SetRun(std::filesystem::path dataDir, uint64_t seed) {
    _dataDir = std::move(dataDir);
    _seed = seed;
}

Replay RunTape::HeaderFor(const Options& options) const {
    Replay h;
    h.mode = options.mode;
    h.seed = _seed;
    if (options.scene) h.scene = *options.scene;
    // PrepareRide sets this, so it has to run before the recording is opened.
    h.town = options.rideCode;
    h.levels = options.levels;
    h.attract = _attract;
    return h;
}

bool RunTape::Record(const std::string& path, const Options& options, std::string* error) {
    _mode = options.mode;
    _recorder = std::make_unique<RunRecorder>(HeaderFor(options), StateReaderFor(_mode));
    _recorder->completeHeader = _completeHeader;
    if (_recorder->Open(path, error)) return true;
    // Without a recorder, Source, AfterFrame and Finish treat the run as one that isn't recorded.
    _recorder.reset();
    return false;
}

void RunTape::RecordWindowedRun(const Options& options) {
    // A recording already under way or a replay is left alone, and without a data directory there
    // is nowhere to write.
    if (_recorder || _checker || _dataDir.empty()) return;
    std::filesystem::path file = _dataDir / LastRecording;
    // This comes before Record opens the same path for the new run.
    KeepPreviousRecording(file);
    std::string error;
    // A recording that can't be opened costs only a warning; the run still plays.
    if (!Record(file.string(), options, &error)) Log::Warning(error + "; this run is not recorded");
}

// Works before or after Record: the callback is kept for a later recorder and also handed to one
// that already exists.
void RunTape::CompleteHeader(std::function<void(Replay&)> complete) {
    _completeHeader = std::move(complete);
    if (_recorder) _recorder->completeHeader = _completeHeader;
}

void RunTape::SetAttract(bool on) {
    _attract = on;
    // The header is written with the first frame, so this still reaches it.
    if (_recorder) _recorder->SetAttract(on);
}

// When neither replaying nor recording, the input passes through unchanged.
std::unique_ptr<InputSource> RunTape::Source(std::unique_ptr<InputSource> live) {
    // A window's own input only closes a replay.
    if (_checker) return _checker->Source(std::move(live));
    if (_recorder) return _recorder->Wrap(std::move(live));
    return live;
}

float RunTape::FrameTime(float live) const {
    if (!_checker) return live;
    // Asked before the frame runs, hence the + 1: with 0 frames run it fetches the time of frame
    // 1.
    return _checker->FrameTime(_checker->FramesRun() + 1);
}

void RunTape::AfterFrame(Scene& scene) {
    if (_recorder) _recorder->AfterFrame(scene);
    if (_checker) _checker->AfterFrame(scene);
}

// A replay ends at its first divergence or once its recorded frames are used up; without a replay
// this is false.
bool RunTape::ReplayOver() const {
    return _checker && (_checker->Diverged() || _checker->FramesRun() >= _checker->Frames());
}

bool RunTape::Diverged() const {
    return _checker && _checker->Diverged();
}

// Closes the recording first, then judges the replay. A recording that fails to finish is logged
// but leaves the status as it was; a divergence replaces it with 3.
int RunTape::Finish(Scene& scene, int status, std::ostream& out) {
    if (_recorder) {
        if (!_recorder->Finish(scene))
            Log::Error("replay: " + _recorder->Path() + ": the recording could not be finished");
        // Dropped so that a second call doesn't finish the same recording twice.
        _recorder.reset();
    }
    if (!_checker) return status;
    _checker->Finish();
    if (_checker->StoppedEarly()) {
        out << "replay: stopped at frame " << _checker->FramesRun() << " of " << _checker->Frames()
            << ": the window was closed\n";
        out.flush();
    }
    // A replay stopped early without diverging still returns the status passed in, which
    // RunDriver::Finish gives as 0 for replays.
    if (!_checker->Diverged()) return status;
    out << _checker->Divergence() << '\n';
    out.flush();
    Log::Error(_checker->Divergence());
    return 3;
}
