// WAV reading, the decoder hook and clips by name.
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_clips.h"
#include "engine/log/log.h"
#include "tests/engine/audio_test_util.h"

using namespace audiotest;

namespace {

// One row of the decode table: the bytes of a whole WAV file and the clip they must give. samples
// holds the channels interleaved, so length is samples.size() / channels / frequency, not
// samples.size() / frequency.
struct PcmCase {
    const char* what;
    Bytes file;
    int channels;
    int frequency;
    std::vector<int16_t> samples;
    float length;
};

TEST(AudioClipDecode, ReadsPcmEightAndSixteenBitMonoAndStereo) {
    // Eight-bit WAV samples are unsigned with silence at 128, and decoding widens them to (b -
    // 128) * 256: 0 gives -32768, 128 gives 0, 255 gives 32512 and 64 gives -16384. The same four
    // bytes serve both 8-bit rows: four frames in mono, two in stereo.
    Bytes eightBit{0, 128, 255, 64};
    // An odd-sized chunk before the data must be skipped with its pad byte.
    Bytes list = Chunk("LIST", Bytes{'a', 'b', 'c'});
    std::vector<PcmCase> cases = {
        {"16-bit mono",
         Wav16({0, 1000, -1000, 32767, -32768}, 1, 8000),
         1,
         8000,
         {0, 1000, -1000, 32767, -32768},
         5.0f / 8000},
        {"16-bit stereo", Wav16({1, -1, 2, -2}, 2, 22050), 2, 22050, {1, -1, 2, -2}, 2.0f / 22050},
        {"8-bit mono",
         Riff({FmtChunk({1, 1, 11025, 8}), Chunk("data", eightBit)}),
         1,
         11025,
         {-32768, 0, 32512, -16384},
         4.0f / 11025},
        {"8-bit stereo",
         Riff({FmtChunk({1, 2, 8000, 8}), Chunk("data", eightBit)}),
         2,
         8000,
         {-32768, 0, 32512, -16384},
         2.0f / 8000},
        {"chunk before data",
         Riff({FmtChunk({1, 1, 8000, 16}), list, Chunk("data", Pcm16({7, 8}))}),
         1,
         8000,
         {7, 8},
         2.0f / 8000},
    };
    for (const PcmCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = AudioClip::Decode(c.file, "tone", &error);
        // A failed ASSERT leaves the whole test, so a null clip is never dereferenced below, but
        // the rows after it do not run either.
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name, "tone");
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->frequency, c.frequency);
        EXPECT_EQ(clip->samples, c.samples);
        EXPECT_FLOAT_EQ(clip->Length(), c.length);
    }
}

// LoadFile takes the clip's name from the path, without folder or extension, where Decode is
// handed the name by its caller.
TEST(AudioClipDecode, LoadsAGeneratedFileNamedAfterItsStem) {
    auto dir = TempDir("clip_load");
    std::vector<int16_t> samples(44100, 0);  // one second of stereo at 22050 Hz
    WriteFile(dir / "coin.wav", Wav16(samples, 2, 22050));
    std::string error;
    auto clip = AudioClip::LoadFile((dir / "coin.wav").string(), &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name, "coin");
    EXPECT_FLOAT_EQ(clip->Length(), 1.0f);
    // Where nothing will be heard, the same clip without its samples converted.
    auto bare = AudioClip::LoadFile((dir / "coin.wav").string(), &error, false);
    ASSERT_TRUE(bare) << error;
    EXPECT_EQ(bare->name, "coin");
    EXPECT_EQ(bare->channels, 2);
    EXPECT_EQ(bare->frequency, 22050);
    EXPECT_TRUE(bare->samples.empty());
    // Frames() counts one sample per channel as one frame, so 44100 interleaved samples make
    // 22050. With samples empty, this count and Length() have to come from what was read of the
    // file's chunks, not from the vector's size.
    EXPECT_EQ(bare->Frames(), 22050u);
    EXPECT_FLOAT_EQ(bare->Length(), 1.0f);
    std::filesystem::remove_all(dir);
}

// One row of the refusal table. message is matched as a substring, while the prefix naming the
// file is checked on its own for every row.
struct BadCase {
    const char* what;
    Bytes file;
    const char* message;  // part of the error after "audio: bad.wav: "
};

TEST(AudioClipDecode, RejectsBadFilesNamingTheFileAndTheFault) {
    // Two 16-bit samples, four bytes, shared by the rows whose fault lies elsewhere, so that the
    // data chunk itself gives no reason for refusal. The rows with a sizing fault work out as
    // follows: two channels of 16 bits need a block align of 4, not 2; three samples are 6 bytes,
    // which is one and a half stereo frames.
    Bytes data = Chunk("data", Pcm16({1, 2}));
    std::vector<BadCase> cases = {
        {"empty", {}, "empty file"},
        {"not audio", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a WAV, OGG or MP3 file"},
        {"other RIFF form", Riff({data}, "AVI "), "RIFF file is not a WAVE file"},
        {"float samples", Riff({FmtChunk({3, 1, 8000, 32}), data}),
         "fmt chunk: sample format 3 not supported (PCM only)"},
        {"three channels", Riff({FmtChunk({1, 3, 8000, 16}), data}),
         "fmt chunk: 3 channels not supported (1 or 2)"},
        {"24-bit", Riff({FmtChunk({1, 1, 8000, 24}), data}),
         "fmt chunk: 24 bits per sample not supported (8 or 16)"},
        {"no rate", Riff({FmtChunk({1, 1, 0, 16}), data}), "fmt chunk: sample rate 0 out of range"},
        {"block align", Riff({FmtChunk({1, 2, 8000, 16, 2}), data}),
         "fmt chunk: block align 2, expected 4"},
        {"short fmt", Riff({Chunk("fmt ", Bytes(10, 0)), data}),
         "fmt chunk: 10 bytes, expected at least 16"},
        {"data first", Riff({data, FmtChunk({})}), "data chunk comes before the fmt chunk"},
        {"no data", Riff({FmtChunk({})}), "no data chunk"},
        {"no fmt", Riff({Chunk("LIST", Bytes(4, 0))}), "no fmt chunk"},
        {"truncated", Riff({FmtChunk({}), Chunk("data", Pcm16({1, 2}), 400)}),
         "'data' chunk declares 400 bytes but only 4 follow"},
        {"partial frame", Riff({FmtChunk({1, 2, 8000, 16}), Chunk("data", Pcm16({1, 2, 3}))}),
         "data chunk: 6 bytes is not a whole number of frames of 4 bytes"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(AudioClip::Decode(c.file, "bad.wav", &error));
        // rfind with position 0 can only match at the very start, so this requires the error to
        // begin with the prefix rather than merely contain it.
        EXPECT_EQ(error.rfind("audio: bad.wav: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Without a device only the length is read, from the chunks before the samples: the same
// clip as a whole read gives, when the samples lie far into the file or after a long chunk,
// and the same refusal of a file that ends early.
TEST(AudioClipDecode, AClipReadForItsLengthMatchesTheWholeRead) {
    auto dir = TempDir("clip_length");
    // 60000 bytes of sample data: 15000 frames in the stereo rows and 30000 in the mono one. The
    // 9001-byte chunk has an odd size, so its pad byte must be counted too, or the search for the
    // fmt chunk would land one byte off.
    std::vector<int16_t> samples(30000, 7);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"plain", Wav16(samples, 2, 22050)},
        {"after a long chunk",
         Riff({FmtChunk({1, 2, 22050, 16}), Chunk("LIST", Bytes(9000, 1)),
               Chunk("data", Pcm16(samples))})},
        {"a long chunk before fmt",
         Riff({Chunk("LIST", Bytes(9001, 1)), FmtChunk({1, 1, 8000, 16}),
               Chunk("data", Pcm16(samples))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "clip.wav", c.file);
        std::string error;
        auto whole = AudioClip::LoadFile((dir / "clip.wav").string(), &error, true);
        ASSERT_TRUE(whole) << error;
        auto bare = AudioClip::LoadFile((dir / "clip.wav").string(), &error, false);
        ASSERT_TRUE(bare) << error;
        EXPECT_EQ(bare->name, "clip");
        EXPECT_EQ(bare->channels, whole->channels);
        EXPECT_EQ(bare->frequency, whole->frequency);
        EXPECT_EQ(bare->Frames(), whole->Frames());
        EXPECT_TRUE(bare->samples.empty());
    }
    // Dropping the last 100 bytes leaves the declared data size at 60000 with only 59900 present.
    // A read for the length alone must still compare the two, or it would report a length the file
    // cannot play.
    Bytes cut = Wav16(samples, 1, 8000);
    cut.resize(cut.size() - 100);
    WriteFile(dir / "cut.wav", cut);
    std::string error;
    EXPECT_FALSE(AudioClip::LoadFile((dir / "cut.wav").string(), &error, false));
    EXPECT_NE(error.find("file truncated?"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// Errors from LoadFile carry the full path, and a file with an unsupported format gets the same
// text whether or not its samples are wanted.
TEST(AudioClipDecode, FileErrorsNameThePath) {
    auto dir = TempDir("clip_bad");
    auto broken = (dir / "broken.wav").string();
    WriteFile(broken, Riff({FmtChunk({1, 1, 8000, 24}), Chunk("data", Bytes(6, 0))}));
    for (bool decode : {true, false}) {
        std::string error;
        EXPECT_FALSE(AudioClip::LoadFile(broken, &error, decode));
        EXPECT_EQ(error,
                  "audio: " + broken + ": fmt chunk: 24 bits per sample not supported (8 or 16)");
    }
    std::string error;

    auto missing = (dir / "missing.wav").string();
    EXPECT_FALSE(AudioClip::LoadFile(missing, &error));
    // The tail is the system's own wording for a file that does not exist, and the comparison is
    // exact, so a change in that wording breaks the test.
    EXPECT_EQ(error, "audio: " + missing + ": cannot read the file: No such file or directory");
    std::filesystem::remove_all(dir);
}

TEST(AudioClipDecode, CompressedDataGoesThroughTheInstalledDecoder) {
    // Only the "OggS" signature matters here: it marks the data as OGG, and the decoder installed
    // below never parses the rest.
    Bytes ogg{'O', 'g', 'g', 'S', 0, 2, 0, 0};
    std::string error;
    // The decoder is shared by the whole process. One left installed by another test would make
    // the refusal below meaningless, hence the ASSERT.
    ASSERT_FALSE(HasAudioDecoder());
    EXPECT_FALSE(AudioClip::Decode(ogg, "music1.ogg", &error));
    EXPECT_NE(error.find("audio: music1.ogg: OGG data needs the platform's audio decoder"),
              std::string::npos)
        << error;

    std::vector<uint8_t> seen;
    SetAudioDecoder([&](const std::vector<uint8_t>& bytes, const std::string&, std::string*) {
        seen = bytes;
        auto clip = std::make_shared<AudioClip>();
        clip->frequency = 48000;
        clip->channels = 2;
        clip->samples.assign(96000, 0);
        return clip;
    });
    auto clip = AudioClip::Decode(ogg, "music1", &error);
    // Uninstall before the first ASSERT: the lambda holds a reference to the local seen, which
    // would dangle if a failed check left the test with the decoder still in place.
    SetAudioDecoder({});
    ASSERT_TRUE(clip);
    EXPECT_EQ(seen, ogg);
    EXPECT_EQ(clip->name, "music1");
    EXPECT_FLOAT_EQ(clip->Length(), 1.0f);
}

// AudioClips looks names up in one folder and remembers the outcome, a miss included, so a sound
// asked for repeatedly neither reloads nor floods the log.
TEST(AudioClips, LoadsByNameOnceAndReportsAMissingClipOnce) {
    auto dir = TempDir("clips");
    WriteFile(dir / "coin.wav", Wav16(std::vector<int16_t>(800, 0), 1, 8000));
    AudioClips clips(dir.string());
    LogCapture log;

    auto coin = clips.Get("coin");
    ASSERT_TRUE(coin);
    EXPECT_FLOAT_EQ(coin->Length(), 0.1f);
    // Compares the clip handles, not their contents: the second call must return the very clip the
    // first one loaded.
    EXPECT_EQ(clips.Get("coin"), coin);

    EXPECT_FALSE(clips.Get("win"));
    EXPECT_FALSE(clips.Get("win"));
    EXPECT_EQ(log.Count(LogLevel::Error, "no clip 'win'"), 1);

    // A name is a file name inside the sounds folder, nothing else.
    WriteFile(dir / "inner" / "x.wav", Wav16({0, 0}, 1, 8000));
    // inner/x.wav does exist, so this refusal can only come from the form of the name. Each of the
    // two bad names logs its own error, hence the count of 2.
    EXPECT_FALSE(clips.Get("inner/x"));
    EXPECT_FALSE(clips.Get("../x"));
    EXPECT_EQ(log.Count(LogLevel::Error, "is not a plain file name"), 2);

    // The folder has no synth.wav, so the clip found under that name can only be the one added
    // here.
    clips.Add(Tone("synth", 0.25f));
    EXPECT_FLOAT_EQ(clips.Get("synth")->Length(), 0.25f);
    std::filesystem::remove_all(dir);
}

}  // namespace
