// SDL2_mixer backend: device opening with the dummy fallback, channels, and the
// decoder hook for compressed clips.
#include "engine/platform/mixer_audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>

#include "engine/log/log.h"

namespace {

// Plays clips through one SDL2_mixer device shared by the whole process. Open starts the device
// and installs the decoder hook; Play and PlayOneShot then take a channel from a pool, ChunkFor
// converts the clip to the device format and caches the result, and StartOn hands that chunk to
// the mixer. A channel belongs either to one source or to the free list. Update has to run
// regularly, because that is where the channels of finished one-shots become free again.
constexpr int RequestedFrequency = 48000;
constexpr int RequestedChannels = 2;
constexpr int ChannelBlock = 16;  // mixer channels are added this many at a time
bool gMixerOpen = false;

// A failed attempt releases the audio subsystem again, so the caller can retry with another
// driver; SDL picks the driver when the subsystem starts. On success the subsystem stays held
// until the destructor.
bool TryOpenDevice(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // No format changes allowed: SDL converts, and every chunk we hand the mixer
    // is signed 16-bit at the requested rate.
    if (Mix_OpenAudioDevice(RequestedFrequency, AUDIO_S16SYS, RequestedChannels, 1024, nullptr,
                            0) != 0) {
        // Read before the subsystem is quit, since later SDL calls may replace the message.
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Adding 0.5 rounds to the nearest step: with a maximum of 128, 0.7 gives 89.6 + 0.5 and so 90.
// Volumes outside 0..1 are clamped, so 1.5 gives 128.
int MixVolume(float v) {
    return int(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

// Decodes OGG and MP3 (anything the mixer reads) into the device's format.
std::shared_ptr<AudioClip> DecodeWithMixer(const std::vector<uint8_t>& bytes,
                                           const std::string& name, std::string* error) {
    // The stream reads `bytes` in place without a copy. SDL refuses a zero size, so empty input
    // ends in the error branch below.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        if (error) *error = "audio: " + name + ": " + Mix_GetError();
        return nullptr;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The mixer has already converted the chunk to the device's format, so the clip takes its rate
    // and channel count from the device and not from the file.
    Mix_QuerySpec(&frequency, &format, &channels);
    auto clip = std::make_shared<AudioClip>();
    clip->frequency = frequency;
    clip->channels = channels;
    // alen counts bytes: 4800 bytes are 2400 samples, or 1200 stereo frames.
    clip->samples.resize(chunk->alen / sizeof(int16_t));
    std::memcpy(clip->samples.data(), chunk->abuf, clip->samples.size() * sizeof(int16_t));
    Mix_FreeChunk(chunk);
    return clip;
}

}  // namespace

// `chunk` only points into `data`, so `data` must not be resized once the pointer is set, nor
// freed while a channel plays it.
struct MixerAudioBackend::Chunk {
    std::shared_ptr<const AudioClip> clip;  // keeps the key alive
    std::vector<uint8_t> data;
    Mix_Chunk chunk{};
};

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string* error) {
    if (gMixerOpen) {
        if (error) *error = "audio: the mixer is already open";
        return nullptr;
    }
    int wanted = MIX_INIT_OGG | MIX_INIT_MP3;
    int have = Mix_Init(wanted);
    // Only a warning: clips that need no such decoder can still play.
    if ((have & wanted) != wanted)
        Log::Warning(std::string("audio: the mixer lacks some decoders: ") + Mix_GetError());

    std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend());
    std::string firstError;
    if (!TryOpenDevice(firstError)) {
        Log::Warning("audio: cannot open the sound device (" + firstError +
                     "); using the dummy driver");
        // Overrides SDL_AUDIODRIVER from the environment, which may be what failed.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::string secondError;
        bool opened = TryOpenDevice(secondError);
        // The override is needed only while SDL starts audio; once it is reset, a later Open can
        // try the real device again.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!opened) {
            Mix_Quit();
            if (error)
                *error = "audio: cannot open the sound device (" + firstError +
                         ") nor the dummy driver (" + secondError + ")";
            return nullptr;
        }
        backend->_fallback = true;
    }
    gMixerOpen = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    backend->_driver = driver ? driver : "";
    Uint16 format = 0;
    Mix_QuerySpec(&backend->_frequency, &format, &backend->_outputChannels);
    // Installed once the device is open, because DecodeWithMixer asks the mixer for the device
    // format.
    SetAudioDecoder(DecodeWithMixer);
    Log::Info("audio: " + backend->_driver + " at " + std::to_string(backend->_frequency) +
              " Hz, " + std::to_string(backend->_outputChannels) + " channels");
    return backend;
}

MixerAudioBackend::~MixerAudioBackend() {
    SetAudioDecoder({});
    // -1 halts all channels. The chunks are cleared only after the device is closed, because the
    // mixer reads their buffers directly while it plays.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    _chunks.clear();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gMixerOpen = false;
}

int MixerAudioBackend::ChannelsInUse() const {
    int n = 0;
    for (int ch = 0; ch < _allocated; ++ch) n += Mix_Playing(ch) ? 1 : 0;
    return n;
}

// The pool grows when it runs dry and never shrinks. New channels are pushed highest first, so the
// lowest is taken first: the first block goes in as 15 down to 0 and channel 0 comes out.
int MixerAudioBackend::TakeChannel() {
    if (_freeChannels.empty()) {
        int from = _allocated;
        _allocated = Mix_AllocateChannels(_allocated + ChannelBlock);
        for (int ch = _allocated - 1; ch >= from; --ch) _freeChannels.push_back(ch);
    }
    int ch = _freeChannels.back();
    _freeChannels.pop_back();
    return ch;
}

// The caller must also forget the channel; otherwise two sources could end up sharing it.
void MixerAudioBackend::GiveBack(int channel) {
    Mix_HaltChannel(channel);
    _freeChannels.push_back(channel);
}

// The cache is keyed by the clip's address and its entries live until the destructor, so samples
// changed after the first play are not heard. A failed conversion is not cached and is tried again
// next time.
MixerAudioBackend::Chunk* MixerAudioBackend::ChunkFor(
    const std::shared_ptr<const AudioClip>& clip) {
    if (auto it = _chunks.find(clip.get()); it != _chunks.end()) return it->second.get();
    SDL_AudioCVT cvt;
    // Negative means no conversion exists, 0 that none is needed, and 1 that SDL_ConvertAudio must
    // run.
    int built = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip->channels), clip->frequency,
                                  AUDIO_S16SYS, Uint8(_outputChannels), _frequency);
    if (built < 0) {
        Log::Error("audio: " + clip->name +
                   ": cannot convert to the device format: " + SDL_GetError());
        return nullptr;
    }
    auto chunk = std::make_unique<Chunk>();
    chunk->clip = clip;
    size_t bytes = clip->samples.size() * sizeof(int16_t);
    // SDL converts in place and may need more room than the result takes, hence len_mult. At an
    // equal rate, 1000 mono samples are 2000 bytes and end as 4000 stereo bytes.
    chunk->data.resize(bytes * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(chunk->data.data(), clip->samples.data(), bytes);
    if (built == 1) {
        cvt.buf = chunk->data.data();
        cvt.len = int(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            Log::Error("audio: " + clip->name + ": conversion failed: " + SDL_GetError());
            return nullptr;
        }
        // Cuts off the spare working space, which would otherwise be played after the clip.
        chunk->data.resize(size_t(cvt.len_cvt));
    }
    // Zero tells the mixer that it does not own the buffer.
    chunk->chunk.allocated = 0;
    chunk->chunk.abuf = chunk->data.data();
    chunk->chunk.alen = Uint32(chunk->data.size());
    chunk->chunk.volume = MIX_MAX_VOLUME;
    // Stays valid after the move, since the map holds the Chunk by pointer.
    Chunk* raw = chunk.get();
    _chunks.emplace(clip.get(), std::move(chunk));
    return raw;
}

void MixerAudioBackend::StartOn(int channel, const std::shared_ptr<const AudioClip>& clip,
                                bool loop, float volume, const Source& s) {
    Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    // A channel keeps the volume of its last clip, so the new one is set before playing starts.
    Mix_Volume(channel, MixVolume(volume));
    if (Mix_PlayChannel(channel, &chunk->chunk, loop ? -1 : 0) < 0)
        Log::Warning("audio: " + s.label + ": cannot play '" + clip->name + "': " + Mix_GetError());
}

AudioSourceId MixerAudioBackend::CreateSource(const std::string& label) {
    AudioSourceId id = _nextId++;
    _sources[id].label = label;
    return id;
}

void MixerAudioBackend::DestroySource(AudioSourceId id) {
    auto it = _sources.find(id);
    if (it == _sources.end()) return;
    if (it->second.own >= 0) GiveBack(it->second.own);
    for (int ch : it->second.shots) GiveBack(ch);
    _sources.erase(it);
}

// Each source has one channel for this, so a new clip replaces the one before it.
void MixerAudioBackend::Play(AudioSourceId id, std::shared_ptr<const AudioClip> clip, bool loop,
                             float volume) {
    auto it = _sources.find(id);
    if (it == _sources.end() || !clip || clip->samples.empty()) return;
    Source& s = it->second;
    if (s.own < 0) s.own = TakeChannel();
    // Halting first stops the old clip even when the new one cannot be converted.
    Mix_HaltChannel(s.own);
    StartOn(s.own, clip, loop, volume, s);
}

void MixerAudioBackend::PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip,
                                    float volume) {
    auto it = _sources.find(id);
    if (it == _sources.end() || !clip || clip->samples.empty()) return;
    int ch = TakeChannel();
    // Recorded before starting, so Update reclaims the channel even if the clip fails to start.
    it->second.shots.push_back(ch);
    StartOn(ch, clip, false, volume, it->second);
}

// The source keeps its own channel for the next Play, while its one-shot channels go back to the
// pool.
void MixerAudioBackend::Stop(AudioSourceId id) {
    auto it = _sources.find(id);
    if (it == _sources.end()) return;
    if (it->second.own >= 0) Mix_HaltChannel(it->second.own);
    for (int ch : it->second.shots) GiveBack(ch);
    it->second.shots.clear();
}

void MixerAudioBackend::Pause(AudioSourceId id) {
    auto it = _sources.find(id);
    if (it == _sources.end()) return;
    if (it->second.own >= 0) Mix_Pause(it->second.own);
    for (int ch : it->second.shots) Mix_Pause(ch);
}

void MixerAudioBackend::UnPause(AudioSourceId id) {
    auto it = _sources.find(id);
    if (it == _sources.end()) return;
    if (it->second.own >= 0) Mix_Resume(it->second.own);
    for (int ch : it->second.shots) Mix_Resume(ch);
}

// One-shots keep the volume they started with.
void MixerAudioBackend::SetVolume(AudioSourceId id, float volume) {
    auto it = _sources.find(id);
    if (it != _sources.end() && it->second.own >= 0) Mix_Volume(it->second.own, MixVolume(volume));
}

bool MixerAudioBackend::IsPlaying(AudioSourceId id) const {
    auto it = _sources.find(id);
    if (it == _sources.end()) return false;
    // The mixer reports a paused channel as playing, so pausing is checked separately.
    auto sounds = [](int ch) { return ch >= 0 && Mix_Playing(ch) && !Mix_Paused(ch); };
    const Source& s = it->second;
    return sounds(s.own) || std::any_of(s.shots.begin(), s.shots.end(), sounds);
}

void MixerAudioBackend::Update(double) {
    // One-shot channels return to the pool once their clip has ended.
    for (auto& [id, s] : _sources)
        std::erase_if(s.shots, [this](int ch) {
            // A paused one-shot still counts as playing here and keeps its channel.
            if (Mix_Playing(ch)) return false;
            _freeChannels.push_back(ch);
            return true;
        });
}

// The sources stay registered and can play again.
void MixerAudioBackend::StopAll() {
    for (auto& [id, s] : _sources) {
        if (s.own >= 0) Mix_HaltChannel(s.own);
        for (int ch : s.shots) GiveBack(ch);
        s.shots.clear();
    }
}
