// Recorder and checker of runs.
#include "app/replay_session.h"

#include <cmath>
#include <system_error>

#include "app/state_hash.h"
#include "engine/input/recorded_input.h"
#include "engine/io/remove_folder.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "engine/settings/settings_store.h"

// Links a running game to its replay file in both directions. When recording, each polled frame
// passes through the wrapper's callback to the writer, and AfterFrame adds state read from the
// scene. When checking, a ReplayInput supplies the frames, and AfterFrame and Finish reduce what
// differs to one message, the first found. Both sides count frames from 1 and expect AfterFrame
// after every frame, then Finish. Any mode other than "town" gets the delivery reader.
StateReader StateReaderFor(const std::string& mode) {
    if (mode == "town") return TownState;
    return DeliveryState;
}

SettingValues CurrentSettings() {
    SettingValues out;
    // Without a main store the list is empty, and ReplayChecker::Finish would then report a
    // recorded setting as missing.
    if (!SettingsStore::HasMain()) return out;
    for (auto& [key, value] : SettingsStore::Main().Values()) out.emplace_back(key, value);
    return out;
}

RunRecorder::RunRecorder(Replay header, StateReader read)
    : _header(std::move(header)), _read(std::move(read)) {}

bool RunRecorder::Open(const std::string& path, std::string* error) {
    // Kept because WriteHeader opens the same path again once the header is complete.
    _path = path;
    // Created now so that a path that cannot be written is reported before the run.
    return _writer.Open(path, _header, error);
}

// The callback holds a pointer to this recorder, so the recorder must outlive the returned source
// and stay at the same address.
std::unique_ptr<InputSource> RunRecorder::Wrap(std::unique_ptr<InputSource> source) {
    auto recording =
        std::make_unique<RecordingInput>(std::move(source), [this](const RecordedFrame& polled) {
            // Numbered by the recorder: a run that wraps a new source (a window after
            // its script) goes on counting.
            RecordedFrame f = polled;
            f.frame = _frames + 1;
            _frames = f.frame;
            _seconds += f.time;
            if (!_started) {
                // The settings as the game is about to read them: after the command
                // line's level was stored, before any game code ran. The header goes out
                // with the first frame, once it has run.
                _started = true;
                _header.settings = CurrentSettings();
                _firstFrame = f;
                // The first frame waits in _firstFrame while later ones go straight to the writer,
                // so AfterFrame has to run before the second poll to keep the frames in order.
                return;
            }
            _writer.AddFrame(f);
        });
    recording->windowSize = [] { return Screen::Size(); };
    return recording;
}

// Does its work once: resetting _firstFrame turns later calls into no-ops, so AfterFrame and
// Finish can both call it.
void RunRecorder::WriteHeader() {
    if (!_firstFrame) return;
    if (completeHeader) completeHeader(_header);
    std::string error;
    _writer.Open(_path, _header, &error);
    _writer.AddFrame(*_firstFrame);
    _firstFrame.reset();
}

void RunRecorder::AfterFrame(Scene& scene) {
    WriteHeader();
    // Summed frame times can land just under a whole second; the small addition makes 0.9999999995
    // count as second 1 instead of 0. A long frame that crosses several seconds still gives a
    // single check.
    long second = long(std::floor(_seconds + 1e-9));
    if (second == _lastSecond || _frames == 0) return;
    _lastSecond = second;
    _lastCheck = _frames;
    _writer.AddCheck({_frames, _read(scene)});
}

bool RunRecorder::Finish(Scene& scene) {
    WriteHeader();
    // Skipped when AfterFrame has already checked this very frame, so no frame is checked twice.
    if (_frames > 0 && _lastCheck != _frames) _writer.AddCheck({_frames, _read(scene)});
    return _writer.Finish(_frames, CurrentSettings());
}

ReplayChecker::ReplayChecker(Replay replay, StateReader read)
    : _replay(std::move(replay)), _read(std::move(read)) {}

std::unique_ptr<ReplayInput> ReplayChecker::Source(std::unique_ptr<InputSource> window) {
    auto source = std::make_unique<ReplayInput>(_replay.frames);
    source->window = std::move(window);
    source->setWindowSize = [](Vec2 size) {
        if (!(size == Screen::Size())) Screen::SetSize(int(size.x), int(size.y));
    };
    // A non-owning pointer: the caller owns the source and must keep it alive while FramesRun,
    // AfterFrame, StoppedEarly or Finish may be called.
    _source = source.get();
    return source;
}

float ReplayChecker::FrameTime(uint64_t frame) const {
    // Frame 1 is stored at index 0, so with 3 frames recorded, 3 reads index 2 and 4 gives 0.
    if (frame == 0 || frame > _replay.frames.size()) return 0;
    return _replay.frames[frame - 1].time;
}

void ReplayChecker::Diverge(uint64_t frame, const std::string& what) {
    // Only the first difference is kept, since later ones may merely follow from it.
    if (_divergence.empty())
        _divergence = "replay: diverged at frame " + std::to_string(frame) + ": " + what;
}

uint64_t ReplayChecker::FramesRun() const {
    return _source ? _source->Polled() : 0;
}

void ReplayChecker::AfterFrame(Scene& scene) {
    uint64_t frame = FramesRun();
    // Input is compared before state, so on the same frame an input mismatch is the one reported.
    if (_source && !_source->Mismatch().empty()) Diverge(frame, _source->Mismatch());
    // Moves past checks for frames already gone by, which relies on the checks being in ascending
    // frame order. With checks at 60 and 120, frame 61 leaves the index at 120 and returns below.
    while (_nextCheck < _replay.checks.size() && _replay.checks[_nextCheck].frame < frame)
        ++_nextCheck;
    if (_nextCheck >= _replay.checks.size() || _replay.checks[_nextCheck].frame != frame) return;
    std::string what = FirstDifference(_read(scene), _replay.checks[_nextCheck].parts);
    ++_nextCheck;
    if (!what.empty()) Diverge(frame, what);
}

bool ReplayChecker::StoppedEarly() const {
    // Closing the window on the last recorded frame does not count as early, so Finish still
    // compares the settings.
    return _source && _source->WindowClosed() && FramesRun() < _replay.frames.size();
}

void ReplayChecker::Finish() {
    uint64_t framesRun = FramesRun();
    if (StoppedEarly()) return;
    if (framesRun != _replay.frames.size()) {
        Diverge(framesRun, "the run ended after " + std::to_string(framesRun) +
                               " frames, the recording after " +
                               std::to_string(_replay.frames.size()));
        // After a different number of frames the settings belong to different moments, so they are
        // not compared.
        return;
    }
    SettingValues now = CurrentSettings();
    for (auto& [key, value] : _replay.finalSettings) {
        bool found = false;
        for (auto& [k, v] : now)
            if (k == key) {
                found = true;
                if (v != value)
                    Diverge(framesRun, "setting " + Log::Field(key) + " is " + std::to_string(v) +
                                           " at the end, recorded " + std::to_string(value));
            }
        if (!found)
            Diverge(framesRun, "setting " + Log::Field(key) + " is missing at the end, recorded " +
                                   std::to_string(value));
    }
    // The second pass looks the other way, for settings the run has but the recording lacks; the
    // first pass cannot see those.
    for (auto& [k, v] : now) {
        bool known = false;
        for (auto& [key, value] : _replay.finalSettings) known = known || key == k;
        if (!known)
            Diverge(framesRun, "setting " + Log::Field(k) + " is " + std::to_string(v) +
                                   " at the end, not recorded");
    }
}

void KeepPreviousRecording(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::filesystem::path previous = file;
    previous.replace_extension();
    // += appends to the name without a path separator: "city.replay" becomes "city", then
    // "city.1.replay".
    previous += ".1" + file.extension().string();
    // A rotation of the program's own recording inside the data directory, not a player's
    // file kept or replaced: a failed rename only loses the older recording.
    std::filesystem::rename(file, previous, ec);
}

std::filesystem::path PrepareReplayDataDir(const std::filesystem::path& dataDir,
                                           const SettingValues& settings) {
    std::filesystem::path dir = dataDir / "replay";
    // Settings an earlier replay left would mix with the recording's.
    try {
        // Deletes the whole "replay" folder under dataDir, so nothing that must last may be kept
        // there. A filesystem error is rethrown as SettingsError, leaving callers one type to
        // catch.
        RemoveFolder(dir);
    } catch (const std::filesystem::filesystem_error& e) {
        throw SettingsError("replay: cannot empty the folder " + dir.string() + ": " + e.what());
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw SettingsError("replay: cannot make the folder " + dir.string() + ": " + ec.message());
    auto store = SettingsStore::Open(dir);
    for (auto& [key, value] : settings) store->SetInt(key, value);
    // The store is local to this function, so the values have to be on disk before the folder is
    // handed back.
    if (!store->Flush())
        throw SettingsError("replay: cannot write the settings in " + dir.string());
    return dir;
}
