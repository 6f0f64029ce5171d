// Clips by asset name, loaded on first use from the sounds folder and kept.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

class AudioClips {
public:
    // `directory` holds "<name>.wav" (or .ogg, .mp3) files.
    explicit AudioClips(std::string directory = DefaultDirectory());
    static std::string DefaultDirectory();  // the data folder's sounds/

    // The clip called `name` ("coin"): a clip added by code, else the first of
    // <directory>/<name>.wav, .ogg, .mp3 that exists. A missing or unreadable clip
    // logs one error and reads as nullptr from then on.
    std::shared_ptr<AudioClip> Get(const std::string& name);
    // Makes a clip made by code (or fetched) known under its name.
    void Add(std::shared_ptr<AudioClip> clip);
    void Clear();

    const std::string& Directory() const { return _directory; }
    // False where no device plays (the headless backend): WAV clips are read for their
    // length alone, their samples never converted.
    bool decodeSamples = true;
    void SetDirectory(std::string directory);

private:
    std::string _directory;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> _clips;  // null: known missing
};
