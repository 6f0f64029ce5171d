// WAV reading (RIFF chunks, PCM 8/16-bit, mono/stereo) and the hook for the
// platform's OGG/MP3 decoder.
#include "engine/audio/audio_clip.h"

#include <cstring>
#include <filesystem>
#include <iterator>

#include "engine/io/asset_reader.h"

namespace {

// Turns sound files into AudioClips. LoadFile reads a path and Decode takes bytes in memory; both
// go through DecodeBytes, which sends RIFF/WAVE data to the built-in chunk reader and anything
// else to the one installed decoder. When only the length is wanted, LoadFile first tries the
// start of the file and reads the whole of it only if the chunks needed lie further on. Failures
// come back as nullptr with a message. The decoder is shared by the whole program, so
// SetAudioDecoder has to run before compressed clips are loaded.
AudioDecoder& InstalledDecoder() {
    static AudioDecoder decoder;
    return decoder;
}

// WAV numbers are little-endian. Building them byte by byte works at odd addresses and on any host
// byte order.
uint16_t ReadU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p) {
    // Widened before shifting, because a top byte of 128 or more shifted by 24 would not fit a
    // signed int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
bool HasTag(const std::vector<uint8_t>& b, size_t at, const char* tag) {
    // The length is tested first, so a buffer too short for the tag simply does not match.
    return b.size() >= at + 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

std::shared_ptr<AudioClip> Fail(std::string* error, const std::string& label,
                                const std::string& what) {
    if (error) *error = "audio: " + label + ": " + what;
    return nullptr;
}

struct WavFormat {
    int channels = 0;
    int frequency = 0;
    int bits = 0;
    size_t blockAlign = 0;
};

// Reads the fmt chunk into `out`; on a format we cannot play, returns the reason.
std::string ReadFmt(const uint8_t* body, size_t size, WavFormat& out) {
    // The fields read below end at byte 16, the last being the bit depth at offset 14.
    if (size < 16) return "fmt chunk: " + std::to_string(size) + " bytes, expected at least 16";
    int format = ReadU16(body);
    // The extensible header names the real format in the first two bytes of its GUID.
    if (format == 0xFFFE && size >= 26) format = ReadU16(body + 24);
    out.channels = ReadU16(body + 2);
    uint32_t rate = ReadU32(body + 4);
    out.blockAlign = ReadU16(body + 12);
    out.bits = ReadU16(body + 14);
    if (format != 1)
        return "fmt chunk: sample format " + std::to_string(format) + " not supported (PCM only)";
    if (out.channels != 1 && out.channels != 2)
        return "fmt chunk: " + std::to_string(out.channels) + " channels not supported (1 or 2)";
    if (out.bits != 8 && out.bits != 16)
        return "fmt chunk: " + std::to_string(out.bits) +
               " bits per sample not supported (8 or 16)";
    if (rate == 0 || rate > 384000)
        return "fmt chunk: sample rate " + std::to_string(rate) + " out of range";
    out.frequency = int(rate);
    // 16-bit stereo needs 2 * 2 = 4 bytes a frame. As channels and bits are already checked, a
    // format that passes has a block align of 1, 2 or 4, never 0, and DecodeWav can divide by it.
    size_t expected = size_t(out.channels) * size_t(out.bits / 8);
    if (out.blockAlign != expected)
        return "fmt chunk: block align " + std::to_string(out.blockAlign) + ", expected " +
               std::to_string(expected);
    return {};
}

// `bytes` may be the start of a file of `fileSize` bytes; when what is needed lies past it,
// `needMore` is set and nothing is returned.
std::shared_ptr<AudioClip> DecodeWav(const std::vector<uint8_t>& bytes, const std::string& label,
                                     std::string* error, bool decode, size_t fileSize,
                                     bool* needMore) {
    WavFormat fmt;
    bool haveFmt = false;
    // The first chunk follows the 12 bytes of "RIFF", the file size and "WAVE", which the callers
    // have checked.
    size_t pos = 12;
    auto beyond = [&](size_t end) {
        if (end <= bytes.size()) return false;
        if (needMore) *needMore = true;
        return true;
    };
    // The walk is bounded by the file's size, not the buffer's, so a chunk that runs past a
    // partial buffer is told apart from one that runs past the end of the file.
    while (pos + 8 <= fileSize) {
        if (beyond(pos + 8)) return nullptr;
        const uint8_t* head = bytes.data() + pos;
        std::string id(reinterpret_cast<const char*>(head), 4);
        size_t size = ReadU32(head + 4);
        size_t body = pos + 8;
        // Compared by subtraction, which cannot wrap: the loop condition guarantees that body is
        // at most fileSize.
        if (size > fileSize - body)
            return Fail(error, label,
                        "'" + id + "' chunk declares " + std::to_string(size) + " bytes but only " +
                            std::to_string(fileSize - body) + " follow (file truncated?)");
        // Only bodies that will be read must be in the buffer. Other chunks are stepped over by
        // their size, and without decoding the size of the data chunk is enough.
        if ((id == "fmt " || (id == "data" && decode)) && beyond(body + size)) return nullptr;
        if (id == "fmt ") {
            std::string problem = ReadFmt(bytes.data() + body, size, fmt);
            if (!problem.empty()) return Fail(error, label, problem);
            haveFmt = true;
        } else if (id == "data") {
            // Besides reporting the wrong order, this keeps the remainder below from dividing by a
            // block align of 0.
            if (!haveFmt) return Fail(error, label, "data chunk comes before the fmt chunk");
            if (size % fmt.blockAlign != 0)
                return Fail(error, label,
                            "data chunk: " + std::to_string(size) +
                                " bytes is not a whole number of frames of " +
                                std::to_string(fmt.blockAlign) + " bytes");
            auto clip = std::make_shared<AudioClip>();
            clip->channels = fmt.channels;
            clip->frequency = fmt.frequency;
            const uint8_t* data = bytes.data() + body;
            if (!decode) {
                // 176400 bytes of 16-bit stereo make 176400 / 4 = 44100 frames, one second at
                // 44100 Hz.
                clip->undecodedFrames = size / fmt.blockAlign;
            } else if (fmt.bits == 8) {
                // 8-bit PCM is unsigned around 128.
                clip->samples.resize(size);
                // Scaled to the 16-bit range: 0 becomes -32768, 128 becomes 0 and 255 becomes
                // 32512.
                for (size_t i = 0; i < size; ++i)
                    clip->samples[i] = int16_t((int(data[i]) - 128) * 256);
            } else {
                clip->samples.resize(size / 2);
                for (size_t i = 0; i < size / 2; ++i)
                    clip->samples[i] = int16_t(ReadU16(data + 2 * i));
            }
            return clip;
        }
        // Chunks are padded to an even length.
        pos = body + size + (size & 1);
    }
    // Reached when the chunks run out without a data chunk; fewer than 8 bytes left over at the
    // end are ignored.
    return Fail(error, label, haveFmt ? "no data chunk" : "no fmt chunk");
}

// Guesses the format from the first bytes: an Ogg page, an ID3 tag, or an MPEG frame header, which
// starts with eleven set bits. The result only words the error when no decoder is installed.
const char* CompressedKind(const std::vector<uint8_t>& b) {
    if (HasTag(b, 0, "OggS")) return "OGG";
    if (b.size() >= 3 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') return "MP3";
    if (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) return "MP3";
    return nullptr;
}

std::shared_ptr<AudioClip> DecodeBytes(const std::vector<uint8_t>& bytes, const std::string& label,
                                       std::string* error, bool decode = true) {
    if (bytes.empty()) return Fail(error, label, "empty file");
    if (HasTag(bytes, 0, "RIFF")) {
        if (!HasTag(bytes, 8, "WAVE")) return Fail(error, label, "RIFF file is not a WAVE file");
        return DecodeWav(bytes, label, error, decode, bytes.size(), nullptr);
    }
    const char* kind = CompressedKind(bytes);
    AudioDecoder& decoder = InstalledDecoder();
    // With a decoder installed, bytes of an unrecognised kind are handed to it as well, and it
    // decides whether they are sound.
    if (!decoder) {
        if (kind)
            return Fail(error, label,
                        std::string(kind) +
                            " data needs the platform's audio decoder, which is not running "
                            "(headless runs read WAV only)");
        return Fail(error, label, "not a WAV, OGG or MP3 file");
    }
    std::string decoderError;
    auto clip = decoder(bytes, label, &decoderError);
    if (!clip) {
        if (error)
            *error = decoderError.empty() ? "audio: " + label + ": the decoder rejected the data"
                                          : decoderError;
        return nullptr;
    }
    // Frames and Length divide by these two values, so a clip without them is refused here.
    if (clip->channels <= 0 || clip->frequency <= 0)
        return Fail(error, label, "the decoder returned no sample format");
    return clip;
}

}  // namespace

size_t AudioClip::Frames() const {
    if (channels <= 0) return 0;
    // A clip decoded from an empty data chunk also has no samples, but its undecodedFrames is 0,
    // so it still counts 0 frames.
    return samples.empty() ? undecodedFrames : samples.size() / size_t(channels);
}

float AudioClip::Length() const {
    if (channels <= 0 || frequency <= 0) return 0;
    // Divided in double and narrowed once at the end, so long clips lose as little precision as
    // possible.
    return float(double(Frames()) / frequency);
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::vector<uint8_t>& bytes,
                                             const std::string& name, std::string* error) {
    auto clip = DecodeBytes(bytes, name, error);
    // The name is set here for built-in and installed decoders alike, whatever the decoder called
    // the clip.
    if (clip) clip->name = name;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string* error,
                                               bool decode) {
    std::string data, why;
    if (!decode) {
        // The length alone is wanted: a WAV's chunks before its samples tell it.
        constexpr size_t HeaderRead = 4096;
        size_t fileSize = 0;
        if (!Assets::ReadStart(path, HeaderRead, Assets::SoundCap, data, fileSize, &why))
            return Fail(error, path, "cannot read the file: " + why);
        std::vector<uint8_t> head(data.begin(), data.end());
        if (HasTag(head, 0, "RIFF") && HasTag(head, 8, "WAVE")) {
            bool needMore = false;
            auto clip = DecodeWav(head, path, error, false, fileSize, &needMore);
            // Without needMore the answer is final, be it a clip or an error. With it, nothing has
            // been reported yet and the whole file is read below: a 5000-byte chunk at offset 12
            // puts the next header at 5020, past the 4096 bytes read.
            if (!needMore) {
                if (clip) clip->name = std::filesystem::path(path).stem().string();
                return clip;
            }
        }
    }
    // One read of the whole file, through the game's asset reader.
    if (!Assets::Read(path, Assets::SoundCap, data, &why))
        return Fail(error, path, "cannot read the file: " + why);
    std::vector<uint8_t> bytes(data.begin(), data.end());
    auto clip = DecodeBytes(bytes, path, error, decode);
    if (clip) clip->name = std::filesystem::path(path).stem().string();
    return clip;
}

void SetAudioDecoder(AudioDecoder decoder) {
    InstalledDecoder() = std::move(decoder);
}

bool HasAudioDecoder() {
    return bool(InstalledDecoder());
}
