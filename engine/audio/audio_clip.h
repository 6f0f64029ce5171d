// Sound clips as decoded 16-bit PCM. Interim form: it decodes uncompressed WAV only.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct AudioClip {
    std::string name;
    int frequency = 0;  // samples a second per channel
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved

    float Length() const {  // seconds
        if (frequency <= 0 || channels <= 0) return 0;
        return float(samples.size()) / float(channels) / float(frequency);
    }

    static std::shared_ptr<AudioClip> Decode(const std::vector<uint8_t>& bytes,
                                             const std::string& name, std::string* error) {
        auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
            if (error) *error = "audio: " + name + ": " + why;
            return nullptr;
        };
        auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
        auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
        if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
            std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
            return fail("not a WAV file");
        }
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        bool haveFormat = false;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            uint32_t size = u32(at + 4);
            size_t body = at + 8;
            if (size > bytes.size() - body) return fail("chunk runs past the end of the file");
            if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
                if (size < 16) return fail("format chunk too short");
                if (u16(body) != 1 || u16(body + 14) != 16) return fail("not 16-bit PCM");
                clip->channels = int(u16(body + 2));
                clip->frequency = int(u32(body + 4));
                if (clip->channels <= 0 || clip->frequency <= 0) return fail("bad format");
                haveFormat = true;
            } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
                if (!haveFormat) return fail("data before the format chunk");
                clip->samples.resize(size / 2);
                for (size_t i = 0; i < clip->samples.size(); ++i) {
                    clip->samples[i] = int16_t(u16(body + i * 2));
                }
                return clip;
            }
            at = body + size + (size & 1);
        }
        return fail("no data chunk");
    }
};
