// Sources on the frame clock, and the record of every call.
#include "engine/audio/headless_audio_backend.h"

#include <algorithm>
#include <cmath>

namespace {

// Exact length in seconds: the float of AudioClip::Length can round up past the
// frame at which the clip ends.
double LengthOf(const AudioClip& clip) {
    // A malformed clip gets length 0, which Advance treats as over at once.
    if (clip.channels <= 0 || clip.frequency <= 0) return 0;
    return double(clip.Frames()) / clip.frequency;
}

// Advances a voice by `dt` seconds; false once a clip that does not loop has ended.
bool Advance(double dt, double length, double& position, bool loop, bool paused) {
    // A paused voice keeps its position and cannot end, even if its clip is empty.
    if (paused) return true;
    position += dt;
    // Tested before looping, so an empty looping clip ends too and fmod never gets a divisor of 0.
    if (length <= 0) return false;
    if (position < length) return true;
    if (!loop) return false;
    // One step may cover several rounds: in a 0.5 s loop, position 0.4 plus 1.2 gives 1.6, which
    // wraps to 0.1.
    position = std::fmod(position, length);
    return true;
}

}  // namespace

const AudioClip* HeadlessAudioBackend::OwnClip(const Source& s) {
    return s.own ? s.own->clip.get() : nullptr;
}

// The record has room for every call it keeps from the start: calls come in the middle of
// frames.
HeadlessAudioBackend::HeadlessAudioBackend() {
    _calls.reserve(MaxCalls);
}

AudioSourceId HeadlessAudioBackend::CreateSource(const std::string& label) {
    AudioSourceId id = _nextId++;
    auto known = std::find(_labels.begin(), _labels.end(), label);
    // A label already in the list is not added again, so recreating sources under the same path
    // does not make it grow.
    _sources[id].label = known != _labels.end() ? *known : _labels.emplace_back(label);
    return id;
}

void HeadlessAudioBackend::DestroySource(AudioSourceId id) {
    // The voices go with the source, and nothing is recorded. Later calls with this id find no
    // source and do nothing.
    _sources.erase(id);
}

HeadlessAudioBackend::Source* HeadlessAudioBackend::Find(AudioSourceId id) {
    auto it = _sources.find(id);
    return it == _sources.end() ? nullptr : &it->second;
}

const HeadlessAudioBackend::Source* HeadlessAudioBackend::Find(AudioSourceId id) const {
    auto it = _sources.find(id);
    return it == _sources.end() ? nullptr : &it->second;
}

void HeadlessAudioBackend::Record(const Source& s, const char* call, const AudioClip* clip,
                                  bool loop, float volume) {
    // A long run keeps the recent calls only: the oldest half goes at the cap.
    if (_calls.size() >= MaxCalls) _calls.erase(_calls.begin(), _calls.begin() + MaxCalls / 2);
    // The time is that of the latest Update, so calls made between two updates carry the same
    // time. Without a clip the name is empty.
    _calls.push_back({s.label, call, clip ? clip->name : std::string(), _now, loop, volume});
}

void HeadlessAudioBackend::Play(AudioSourceId id, std::shared_ptr<const AudioClip> clip, bool loop,
                                float volume) {
    Source* s = Find(id);
    if (!s || !clip) return;
    // Recorded before the clip is moved into the voice, since the pointer is empty afterwards.
    Record(*s, "Play", clip.get(), loop, volume);
    // The new voice starts at 0 and unpaused, even on a source that was paused; one-shots are left
    // as they are.
    s->own = Voice{std::move(clip), 0, loop, false};
}

void HeadlessAudioBackend::PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip,
                                       float volume) {
    Source* s = Find(id);
    if (!s || !clip) return;
    Record(*s, "PlayOneShot", clip.get(), false, volume);
    s->shots.push_back(Voice{std::move(clip), 0, false, false});
}

void HeadlessAudioBackend::Stop(AudioSourceId id) {
    Source* s = Find(id);
    if (!s) return;
    // Recorded before the reset, so that the entry names the clip being stopped.
    Record(*s, "Stop", OwnClip(*s), false, 0);
    s->own.reset();
    s->shots.clear();
}

void HeadlessAudioBackend::Pause(AudioSourceId id) {
    Source* s = Find(id);
    if (!s) return;
    Record(*s, "Pause", OwnClip(*s), false, 0);
    // The pause belongs to the voices present now, not to the source: a one-shot started later
    // sounds at once.
    if (s->own) s->own->paused = true;
    for (Voice& v : s->shots) v.paused = true;
}

void HeadlessAudioBackend::UnPause(AudioSourceId id) {
    Source* s = Find(id);
    if (!s) return;
    Record(*s, "UnPause", OwnClip(*s), false, 0);
    if (s->own) s->own->paused = false;
    for (Voice& v : s->shots) v.paused = false;
}

void HeadlessAudioBackend::SetVolume(AudioSourceId id, float volume) {
    // Volume has no effect on timing, so the call is only recorded.
    if (Source* s = Find(id)) Record(*s, "SetVolume", OwnClip(*s), false, volume);
}

bool HeadlessAudioBackend::IsPlaying(AudioSourceId id) const {
    const Source* s = Find(id);
    if (!s) return false;
    // Update removes voices that have ended, so one that is still here and not paused counts as
    // sounding. A clip therefore plays until the first Update at or past its end.
    if (s->own && !s->own->paused) return true;
    return std::any_of(s->shots.begin(), s->shots.end(), [](const Voice& v) { return !v.paused; });
}

void HeadlessAudioBackend::Update(double now) {
    // Taken before _now moves. The clock never runs back: at 5 s, an Update with 3 advances
    // nothing and keeps 5, and the next one with 5.5 advances 0.5.
    double dt = std::max(0.0, now - _now);
    _now = std::max(_now, now);
    for (auto& [id, s] : _sources) {
        if (s.own &&
            !Advance(dt, LengthOf(*s.own->clip), s.own->position, s.own->loop, s.own->paused))
            s.own.reset();
        // The predicate also moves each one-shot forward, so it must run exactly once per voice
        // and update.
        std::erase_if(s.shots, [dt](Voice& v) {
            return !Advance(dt, LengthOf(*v.clip), v.position, v.loop, v.paused);
        });
    }
}

// Silences the sources but keeps them and their ids, so they can play again. Unlike Stop, it
// leaves no record.
void HeadlessAudioBackend::StopAll() {
    for (auto& [id, s] : _sources) {
        s.own.reset();
        s.shots.clear();
    }
}

std::vector<AudioCallRecord> HeadlessAudioBackend::CallsOn(std::string_view label) const {
    std::vector<AudioCallRecord> out;
    for (const auto& c : _calls)
        if (c.source == label) out.push_back(c);
    return out;
}

// Lists the voices that have not ended, paused ones included, unlike IsPlaying. Sources sharing
// the label are listed together, each with its own clip before its one-shots.
std::vector<std::string> HeadlessAudioBackend::Sounding(std::string_view label) const {
    std::vector<std::string> out;
    for (const auto& [id, s] : _sources) {
        if (s.label != label) continue;
        if (s.own) out.push_back(s.own->clip->name);
        for (const Voice& v : s.shots) out.push_back(v.clip->name);
    }
    return out;
}
