// Decoded sound: interleaved 16-bit samples, from WAV bytes (our own reader) or,
// through the platform's decoder, OGG and MP3.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AudioClip {
    std::string name;              // the asset name ("coin"), or whatever the caller named it
    int frequency = 0;             // samples per second and channel
    int channels = 0;              // 1 mono, 2 stereo
    std::vector<int16_t> samples;  // interleaved, channels per frame
    // Frames of sound when `samples` were left undecoded (a run with no sound device needs only
    // the length); 0 when they were decoded.
    size_t undecodedFrames = 0;

    // Frames of sound, decoded or not.
    size_t Frames() const;
    // Seconds of sound; 0 for an empty or malformed clip.
    float Length() const;

    // Decodes a whole file held in memory. On failure returns nullptr and, when
    // `error` is given, stores a message naming `name` and what was wrong.
    static std::shared_ptr<AudioClip> Decode(const std::vector<uint8_t>& bytes,
                                             const std::string& name, std::string* error);
    // Reads and decodes `path`; the clip is named after the file's stem. Errors
    // name the path. Without `decode`, a WAV file is checked just as thoroughly but its
    // samples are not converted: the clip has its format and length only.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& path,
                                               std::string* error = nullptr, bool decode = true);
};

// Decodes OGG and MP3 bytes. The platform's mixer installs one when it opens;
// headless runs have none and read WAV only. Same contract as AudioClip::Decode.
using AudioDecoder = std::function<std::shared_ptr<AudioClip>(
    const std::vector<uint8_t>& bytes, const std::string& name, std::string* error)>;
void SetAudioDecoder(AudioDecoder decoder);  // an empty function removes it
bool HasAudioDecoder();
