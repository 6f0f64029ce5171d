// Loading clips by name from the sounds folder.
#include "engine/audio/audio_clips.h"

#include <filesystem>

#include "engine/io/data_path.h"
#include "engine/log/log.h"

namespace {

// A clip name is one file name without extension; separators or a leading dot
// would reach files outside the sounds folder.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

AudioClips::AudioClips(std::string directory) : _directory(std::move(directory)) {}

std::string AudioClips::DefaultDirectory() {
    return DataPath::Of("sounds").string();
}

std::shared_ptr<AudioClip> AudioClips::Get(const std::string& name) {
    // A stored nullptr counts as a hit, so a missing clip is neither searched for nor reported
    // again.
    if (auto it = _clips.find(name); it != _clips.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    if (!IsPlainName(name)) {
        Log::Error("audio: clip name '" + name + "' is not a plain file name");
    } else {
        namespace fs = std::filesystem;
        bool found = false;
        for (const char* ext : {".wav", ".ogg", ".mp3"}) {
            fs::path path = fs::path(_directory) / (name + ext);
            // Passing an error code makes the check return false on a file system error instead of
            // throwing.
            std::error_code ec;
            if (!fs::is_regular_file(path, ec)) continue;
            found = true;
            std::string error;
            clip = AudioClip::LoadFile(path.string(), &error, decodeSamples);
            if (!clip) Log::Error(error);
            // The first file that exists decides, even if it failed to load: with a broken
            // coin.wav, coin.ogg is not tried.
            break;
        }
        if (!found)
            Log::Error("audio: no clip '" + name + "' in " + _directory +
                       " (looked for .wav, .ogg, .mp3)");
    }
    // Failures are stored too, including names that are not plain.
    _clips.emplace(name, clip);
    return clip;
}

void AudioClips::Add(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    std::string name = clip->name;
    // Assigning, unlike the emplace in Get, replaces an earlier entry, so a clip can be added
    // after its name was recorded as missing.
    _clips[name] = std::move(clip);
}

void AudioClips::Clear() {
    _clips.clear();
}

void AudioClips::SetDirectory(std::string directory) {
    _directory = std::move(directory);
    // This also drops clips given through Add, which have to be added again.
    _clips.clear();
}
