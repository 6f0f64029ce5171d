// Builds WAV bytes and clips for the audio tests, including broken files.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace audiotest {

using Bytes = std::vector<uint8_t>;

// Low byte first, as WAV files store numbers: 0x1234 becomes 34 12.
inline void PutU16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}
inline void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}

// A chunk with `declared` as its size field (the body's size unless a test lies).
inline Bytes Chunk(const char* id, const Bytes& body, long declared = -1) {
    // Copies exactly four characters, so an id must have at least four, padding blanks included,
    // as in "fmt ".
    Bytes b(id, id + 4);
    PutU32(b, uint32_t(declared < 0 ? body.size() : size_t(declared)));
    b.insert(b.end(), body.begin(), body.end());
    // Chunks are padded to an even length, and the pad byte is not counted in the size field: a
    // 3-byte body is declared as 3 and takes 12 bytes in all.
    if (body.size() & 1) b.push_back(0);
    return b;
}

// The defaults describe 16-bit mono PCM. Values are written as given, so a test can describe a
// header that contradicts itself.
struct Fmt {
    int format = 1;
    int channels = 1;
    int rate = 8000;
    int bits = 16;
    int blockAlign = -1;  // computed when negative
};

inline Bytes FmtChunk(const Fmt& f) {
    Bytes body;
    // Two channels of 16 bits give 4 bytes. Zero counts as a given value, because only negatives
    // are computed.
    int align = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
    PutU16(body, unsigned(f.format));
    PutU16(body, unsigned(f.channels));
    PutU32(body, uint32_t(f.rate));
    PutU32(body, uint32_t(f.rate * align));
    PutU16(body, unsigned(align));
    PutU16(body, unsigned(f.bits));
    return Chunk("fmt ", body);
}

inline Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
    Bytes inner(form, form + 4);
    for (const Bytes& c : chunks) inner.insert(inner.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    // The size covers the form name and the chunks but not the 8 bytes before them: a single
    // 24-byte chunk gives 28.
    PutU32(b, uint32_t(inner.size()));
    b.insert(b.end(), inner.begin(), inner.end());
    return b;
}

inline Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    // The cast keeps the bit pattern of negative samples, so -1 is written as FF FF.
    for (int16_t s : samples) PutU16(b, uint16_t(s));
    return b;
}

inline Bytes Wav16(const std::vector<int16_t>& samples, int channels, int rate) {
    return Riff({FmtChunk({1, channels, rate, 16}), Chunk("data", Pcm16(samples))});
}

// A mono tone of `seconds` at `rate`, named `name`.
inline std::shared_ptr<AudioClip> Tone(const std::string& name, float seconds, int rate = 1000) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->frequency = rate;
    clip->channels = 1;
    // Rounds, so that a float product just below a whole number does not cost a sample.
    int n = int(std::lround(seconds * float(rate)));
    clip->samples.resize(size_t(n));
    for (int i = 0; i < n; ++i) clip->samples[size_t(i)] = int16_t(8000 * std::sin(0.3 * i));
    return clip;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    // Opening the stream truncates, so an existing file is replaced whole.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh directory for one test.
inline std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tarvo_" + name + "_" + std::to_string(::getpid()));
    // The process id separates parallel runs. Leftovers under the same name are removed, so asking
    // twice for one name in a process empties the first directory.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace audiotest
