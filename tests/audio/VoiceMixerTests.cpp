// The device mix of the voices of one slice: exact sums, resampling, wrapping, stopping at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/VoiceMixer.h"

using namespace Korvel::Platform::Audio;

namespace {

// Clips of eight frames at 8 kHz: one millisecond each, so clip times below are in milliseconds (ms).
constexpr int Rate = 8000;
// VoiceMix takes its times in seconds, so 0.25 * ms is 0.00025 s, which is frame 2 at 8 kHz.
constexpr double ms = 0.001;

// A 32-bit float WAV clip of these interleaved samples.
std::shared_ptr<const AudioClip> Clip(const std::vector<float>& samples, int channels, int rate) {
    // WAV numbers are little-endian. These helpers append the bytes as they lie in memory, so they
    // rely on a little-endian machine.
    auto u32 = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    std::string data(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    std::string wav = "RIFF";
    // The RIFF size counts what follows it: 36 bytes of headers and then the samples.
    u32(wav, static_cast<uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    u32(wav, 16);
    // Format 3 is IEEE float. The samples are stored without being rounded to integers, which lets
    // the tests expect exact sums.
    u16(wav, 3);
    u16(wav, static_cast<uint16_t>(channels));
    u32(wav, static_cast<uint32_t>(rate));
    // Bytes per second, followed by bytes per frame, at 4 bytes a sample: a mono clip at 8 kHz
    // gives 32000 and 4.
    u32(wav, static_cast<uint32_t>(rate * channels * 4));
    u16(wav, static_cast<uint16_t>(channels * 4));
    u16(wav, 32);
    wav += "data";
    u32(wav, static_cast<uint32_t>(data.size()));
    wav += data;
    std::string error;
    auto clip = AudioClip::FromWav(wav, "test", error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

std::vector<float> Mix(const std::vector<VoiceMix>& voices, int frames, int channels, int rate = Rate) {
    // The samples are interleaved and start at zero, so a frame that no voice reaches stays
    // silent.
    std::vector<float> out(static_cast<size_t>(frames * channels), 0.0f);
    MixVoices(voices, rate, channels, out);
    return out;
}

}  // namespace

TEST(VoiceMixer, AVoiceAtItsClipsRatePlaysItsSamplesTimesItsGainAndVoicesAdd) {
    auto ramp = Clip({0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}, 1, Rate);
    auto flat = Clip({0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, 1, Rate);
    // The voice holds a bare pointer to its clip, so ramp has to stay alive until the mix is done.
    VoiceMix a{ramp.get(), 0.25 * ms, 0.75 * ms, false, 1.0f, 0.5f};  // frames 2..5
    VoiceMix b{flat.get(), 0.0 * ms, 0.5 * ms, false, 1.0f, 1.0f};
    auto out = Mix({a, b}, 4, 2);
    // Frames 2 to 5 of the ramp at half gain, plus the flat clip at full gain: the first sum is
    // 0.25 x 0.5 + 0.25 = 0.375.
    const float expected[4] = {0.25f * 0.5f + 0.25f, 0.375f * 0.5f + 0.25f, 0.5f * 0.5f + 0.25f, 0.625f * 0.5f + 0.25f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[i * 2], expected[i]) << "frame " << i << " left";
        EXPECT_FLOAT_EQ(out[i * 2 + 1], expected[i]) << "mono feeds both channels";
    }
}

TEST(VoiceMixer, PitchResamplesLoopsWrapAndStoppedVoicesEndAtTheClipsEnd) {
    auto ramp = Clip({0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}, 1, Rate);
    // Pitch is the step through the clip for each output frame at equal rates: 2 reads frames 0,
    // 2, 4 and 6, while 0.5 reads 0, 0.5, 1 and 1.5 and interpolates between neighbours. The two
    // rows that start at 0.75 ms show what the wrapped flag decides. With it, frames 6 and 7 are
    // followed by 0 and 1; without it the voice falls silent after frame 7, although its end time
    // lies before its start. A pitch of -1 reads frames 4, 3, 2 and 1.
    struct Case {
        const char* name;
        VoiceMix voice;
        std::vector<float> expected;  // mono output, 4 frames
    } cases[] = {
        {"double pitch skips every other sample",
         {ramp.get(), 0.0 * ms, 1.0 * ms, false, 2.0f, 1.0f},
         {0, 0.25f, 0.5f, 0.75f}},
        {"half pitch interpolates",
         {ramp.get(), 0.0 * ms, 0.25 * ms, false, 0.5f, 1.0f},
         {0, 0.0625f, 0.125f, 0.1875f}},
        {"a loop goes round its end", {ramp.get(), 0.75 * ms, 0.25 * ms, true, 1.0f, 1.0f}, {0.75f, 0.875f, 0, 0.125f}},
        {"a voice that ran off the end stops there",
         {ramp.get(), 0.75 * ms, 0.0 * ms, false, 1.0f, 1.0f},
         {0.75f, 0.875f, 0, 0}},
        {"backwards", {ramp.get(), 0.5 * ms, 0.0 * ms, false, -1.0f, 1.0f}, {0.5f, 0.375f, 0.25f, 0.125f}},
        {"muted", {ramp.get(), 0.0 * ms, 0.5 * ms, false, 1.0f, 0.0f}, {0, 0, 0, 0}},
        {"no clip", {nullptr, 0.0 * ms, 0.5 * ms, false, 1.0f, 1.0f}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto out = Mix({c.voice}, 4, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6) << c.name << ", frame " << i;
    }
}

TEST(VoiceMixer, StereoClipsKeepTheirSidesAndGoToMonoAsTheirAverage) {
    // Four frames of left and right pairs, of which the first two are mixed. Averaged to mono they
    // give (0.5 - 0.5) / 2 = 0 and (0.25 + 0.75) / 2 = 0.5.
    auto stereo = Clip({0.5f, -0.5f, 0.25f, 0.75f, 0.0f, 0.0f, 0.0f, 0.0f}, 2, Rate);
    VoiceMix v{stereo.get(), 0.0 * ms, 0.25 * ms, false, 1.0f, 1.0f};
    auto both = Mix({v}, 2, 2);
    EXPECT_FLOAT_EQ(both[0], 0.5f);
    EXPECT_FLOAT_EQ(both[1], -0.5f);
    EXPECT_FLOAT_EQ(both[2], 0.25f);
    EXPECT_FLOAT_EQ(both[3], 0.75f);
    auto mono = Mix({v}, 2, 1);
    EXPECT_FLOAT_EQ(mono[0], 0.0f);
    EXPECT_FLOAT_EQ(mono[1], 0.5f);
}
