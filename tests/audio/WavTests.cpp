/*
 * Builds WAV files in memory, runs them through AudioClip::FromWav and checks the decoded clip or
 * the refusal text. MakeWav turns a WavSpec into bytes with the little-endian writers and Chunk,
 * so a test names just the fields that differ from 16-bit mono at 22050 Hz. The malformed files
 * are made either from an odd spec or by editing the bytes of a good file afterwards. The last
 * test needs no built file: it loads the shipped sounds through the asset system of a running
 * Runtime.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/AssetSystem.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Platform::Audio;

namespace {
// WAV fields are little-endian, so the low byte goes first whatever the host's byte order: 0x4000
// is written as 00 40.
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
// The low half goes first, which with Put16 gives four little-endian bytes: 22050 (0x5622) becomes
// 22 56 00 00.
void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v & 0xffff));
    Put16(s, static_cast<uint16_t>(v >> 16));
}
// The id must have four characters, so "fmt " keeps its blank. The size field counts the body
// without the padding, while the next chunk must start at an even offset: "odd" is written with
// size 3 but takes 4 bytes after its header.
void Chunk(std::string& s, const char* id, const std::string& body) {
    s += std::string(id, 4);
    Put32(s, static_cast<uint32_t>(body.size()));
    s += body;
    if (body.size() % 2 == 1)
        s += '\0';
}

struct WavSpec {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    int frames = 0;
    // Bytes given here replace the generated silence, and MakeWav then ignores the frame count.
    std::string samples;  // raw bytes; zeros of the right size when empty
    // Added to the computed frame size, so that the header can contradict its own channel count
    // and bit depth.
    int blockAlignDelta = 0;
    bool extensible = false;
    bool oddChunkFirst = false;
};

std::string MakeWav(const WavSpec& spec) {
    // Bytes per frame, in whole-number division: stereo at 32 bits gives 8, mono at 12 bits gives
    // 1 and mono at 4 bits gives 0, which leaves a generated data chunk empty.
    uint16_t blockAlign = static_cast<uint16_t>(spec.channels * spec.bits / 8 + spec.blockAlignDelta);
    std::string fmt;
    // An extensible header carries the marker 0xFFFE here and moves the real format tag into the
    // sub-format field below.
    Put16(fmt, spec.extensible ? 0xFFFE : spec.tag);
    Put16(fmt, spec.channels);
    Put32(fmt, spec.rate);
    Put32(fmt, spec.rate * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, spec.bits);
    if (spec.extensible) {
        // The 22 counts the extension bytes that follow: 2 for the valid bits, 4 for the channel
        // mask, 2 for the tag and 14 for the rest of the sub-format.
        Put16(fmt, 22);
        Put16(fmt, spec.bits);
        Put32(fmt, 4);
        Put16(fmt, spec.tag);
        // The length is passed because the literal holds zero bytes, at the first of which a plain
        // conversion would stop.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    // The RIFF size counts "WAVE" as well, so it belongs to the body. With 100 default frames the
    // body is 4 + 24 + 208 = 236 bytes and the file 244.
    std::string body = "WAVE";
    if (spec.oddChunkFirst)
        Chunk(body, "LIST", "odd");
    Chunk(body, "fmt ", fmt);
    Chunk(body, "data", spec.samples.empty() ? std::string(size_t(spec.frames) * blockAlign, '\0') : spec.samples);
    std::string file = "RIFF";
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}
}  // namespace

TEST(WavClips, ReadTheLengthAndSamplesOfEverySupportedLayout) {
    struct Case {
        const char* what;
        WavSpec spec;
        int channels;
        double seconds;
    };
    // The expected seconds are frames divided by rate, whatever the channel count: 2000 frames at
    // 8000 Hz last 0.25 s in stereo too.
    const Case cases[] = {
        {"16-bit mono", {.frames = 22050}, 1, 1.0},
        {"8-bit stereo", {.channels = 2, .rate = 8000, .bits = 8, .frames = 2000}, 2, 0.25},
        {"24-bit mono", {.rate = 48000, .bits = 24, .frames = 12000}, 1, 0.25},
        {"float stereo", {.tag = 3, .channels = 2, .rate = 44100, .bits = 32, .frames = 441}, 2, 0.01},
        {"extensible PCM", {.rate = 16000, .frames = 4000, .extensible = true}, 1, 0.25},
        {"odd chunk first", {.frames = 2205, .oddChunkFirst = true}, 1, 0.1},
        {"no samples", {.frames = 0}, 1, 0.0},
    };
    for (const auto& c : cases) {
        std::string error;
        auto clip = AudioClip::FromWav(MakeWav(c.spec), "tone", error);
        // A null clip ends the test here, since the checks below dereference it.
        ASSERT_NE(clip, nullptr) << c.what << ": " << error;
        EXPECT_EQ(clip->channels(), c.channels) << c.what;
        EXPECT_EQ(clip->frequency(), static_cast<int>(c.spec.rate)) << c.what;
        EXPECT_EQ(clip->samples(), c.spec.frames) << c.what;
        EXPECT_DOUBLE_EQ(clip->length(), c.seconds) << c.what;
        // samples() counts frames, while data() holds one value per channel of a frame: 2000
        // stereo frames give 4000 values.
        EXPECT_EQ(clip->data().size(), size_t(c.spec.frames) * c.channels) << c.what;
    }

    // Signed 16-bit values are scaled by 32768: 0x4000 gives 0.5 and 0x8000 gives -1. The largest,
    // 0x7fff, gives 32767/32768, just short of 1, hence the tolerance.
    std::string pcm16;
    for (uint16_t v : {uint16_t(0x4000), uint16_t(0x8000), uint16_t(0x7fff)})
        Put16(pcm16, v);
    std::string error;
    auto clip = AudioClip::FromWav(MakeWav({.frames = 3, .samples = pcm16}), "values", error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_FLOAT_EQ(clip->data()[0], 0.5f);
    EXPECT_FLOAT_EQ(clip->data()[1], -1.0f);
    EXPECT_NEAR(clip->data()[2], 1.0f, 1e-4);
    // 8-bit WAV samples are unsigned with their middle at 0x80, so the byte 0 is the lowest value
    // and not silence.
    auto eightBit =
        AudioClip::FromWav(MakeWav({.bits = 8, .frames = 2, .samples = std::string("\x00\x80", 2)}), "eight", error);
    ASSERT_NE(eightBit, nullptr) << error;
    EXPECT_FLOAT_EQ(eightBit->data()[0], -1.0f);
    EXPECT_FLOAT_EQ(eightBit->data()[1], 0.0f);
}

TEST(WavClips, RefuseMalformedFilesWithAReason) {
    std::string good = MakeWav({.frames = 100});
    // Cuts one chunk out and corrects the RIFF size, so that the missing chunk is the only fault
    // left. It reads just the low two size bytes and skips no padding, which fits the 16 and 200
    // byte chunks here. The unsigned casts keep 200 from turning negative.
    auto without = [](std::string s, const char* id) {
        size_t at = s.find(id);
        uint32_t size = static_cast<unsigned char>(s[at + 4]) | (static_cast<unsigned char>(s[at + 5]) << 8);
        s.erase(at, 8 + size);
        uint32_t riff = static_cast<uint32_t>(s.size() - 8);
        for (int i = 0; i < 4; ++i)
            s[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xff);
        return s;
    };
    std::string chunkTooLong = good;
    // The byte at offset 6 is the third of the size field, so the claim grows by 0x7f0000.
    chunkTooLong[good.find("data") + 6] = '\x7f';  // the data chunk claims megabytes more than the file holds
    std::string riffShort = good;
    // The size drops from 236 to 16, which covers "WAVE", the fmt header and 4 of the 16 fmt
    // bytes.
    riffShort[4] = '\x10';  // the RIFF body ends before the chunks do
    riffShort[5] = '\0';
    // Three bytes make one and a half 16-bit mono frames. Chunk pads the file, so the layout
    // itself stays valid.
    std::string oddData = MakeWav({.frames = 0, .samples = std::string(3, '\0')});
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The reason is a part of the expected message, which ties a row to its own check. The ADPCM
    // row also has a frame size of 0, yet must be refused for its format.
    const Case cases[] = {
        {"empty", "", "not a RIFF/WAVE"},
        {"wrong signature", "RIFX" + good.substr(4), "not a RIFF/WAVE"},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12), "not a RIFF/WAVE"},
        {"truncated", good.substr(0, good.size() - 10), "truncated"},
        {"chunk past the end", chunkTooLong, "runs past the end"},
        {"chunks past the RIFF body", riffShort, "runs past the end"},
        {"no fmt", without(good, "fmt "), "no \"fmt \""},
        {"no data", without(good, "data"), "no \"data\""},
        {"ADPCM", MakeWav({.tag = 2, .bits = 4, .frames = 10}), "not supported"},
        {"12-bit PCM", MakeWav({.bits = 12, .frames = 10}), "not supported"},
        {"no channels", MakeWav({.channels = 0, .frames = 0}), "channels"},
        {"absurd rate", MakeWav({.rate = 5, .frames = 10}), "sample rate"},
        {"frame size mismatch", MakeWav({.frames = 10, .blockAlignDelta = 2}), "frame size"},
        {"partial frame", oddData, "whole number of frames"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(AudioClip::FromWav(c.bytes, "bad", error), nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WavClips, ShippedSoundsLoadThroughTheCatalogue) {
    Korvel::Engine::Runtime runtime{nullptr, {.dataDirectory = HUSHLING_REPOSITORY_DATA, .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope(runtime);
    AudioEngine::Of(runtime);
    auto& assets = Korvel::Platform::Assets::AssetSystem::Of(runtime);
    std::vector<Korvel::Platform::Assets::AssetHandle> handles;
    for (const auto& entry : assets.GetCatalog().Entries())
        if (entry.type == Korvel::Platform::Assets::AssetType::Audio)
            handles.push_back(assets.Load(entry.address));
    // Without this minimum the loop below would pass on a catalogue that lists no audio.
    ASSERT_GE(handles.size(), 3u);
    // One step is all the loads get before their clips are read.
    runtime.StepFor(1);
    for (auto& handle : handles) {
        auto clip = handle.Get<AudioClip>();
        ASSERT_NE(clip, nullptr) << handle.Address() << ": " << handle.Error();
        EXPECT_EQ(clip->frequency(), 22050);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GT(clip->length(), 0.05);
        EXPECT_LT(clip->length(), 1.0) << "built-in clips stay short";
    }
    auto click = assets.Load("sounds/click").Get<AudioClip>();
    ASSERT_NE(click, nullptr);
    // At 22050 Hz this is 2646 samples.
    EXPECT_DOUBLE_EQ(click->length(), 0.12);
}
