// The mixer's voices reach a real SDL audio device: here SDL's "disk" driver, which writes what it plays to a file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/window/SdlAudioOutput.h"

using namespace Korvel;

namespace {

// Peak of the float samples in a file the disk driver wrote.
float Peak(const std::string& path, size_t& samples) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    samples = bytes.size() / sizeof(float);
    float peak = 0;
    for (size_t i = 0; i < samples; ++i) {
        float s = 0;
        std::memcpy(&s, bytes.data() + i * sizeof(float), sizeof(float));
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

struct Played {
    float peak = 0;
    size_t samples = 0;
};

// Plays (or not) a 440 Hz tone for a third of a second of frames and returns what the device wrote.
Played Play(bool withSound, const std::string& file) {
    const std::string path = WindowTest::OutputPath(file);
    std::remove(path.c_str());
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    Played result;
    {
        Engine::Runtime runtime(nullptr, Engine::RuntimeOptions{.echoLog = false});
        Engine::Runtime::Scope scope(runtime);
        std::string error;
        auto device = Platform::Window::SdlAudioOutput::Open(error);
        EXPECT_TRUE(device) << error;
        if (!device)
            return result;
        auto& audio = Platform::Audio::AudioEngine::Of(runtime);
        audio.SetOutput(device);
        Engine::GameObject::Create("Listener")->AddComponent<Platform::Audio::AudioListener>();
        if (withSound) {
            // A clip made silent by Create, filled through a WAV in memory: 0.5 s of 440 Hz at half scale.
            const int rate = 22050, frames = rate / 2;
            std::string wav = "RIFF";
            auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
            auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
            u32(36 + frames * 2);
            wav += "WAVEfmt ";
            u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
            wav += "data";
            u32(frames * 2);
            for (int i = 0; i < frames; ++i)
                u16(static_cast<uint16_t>(static_cast<int16_t>(16000 * std::sin(2 * 3.14159265 * 440 * i / rate))));
            auto clip = Platform::Audio::AudioClip::FromWav(wav, "tone", error);
            EXPECT_TRUE(clip) << error;
            auto* source = Engine::GameObject::Create("Speaker")->AddComponent<Platform::Audio::AudioSource>();
            source->SetClip(clip);
            source->Play();
        }
        runtime.StepFor(20, 1.0 / 60.0);
        device->Drain(2.0);
        audio.SetOutput(nullptr);
    }
    result.peak = Peak(path, result.samples);
    return result;
}

}  // namespace

TEST(WindowScreenshots, APlayingSoundReachesTheAudioDeviceAndSilenceStaysSilent) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(driver != nullptr && std::string(driver) == "disk") << "run through ctest (SDL_AUDIODRIVER=disk)";
    Played tone = Play(true, "tone.f32");
    EXPECT_GT(tone.samples, 4800u) << "a third of a second of stereo frames at the device's rate";
    EXPECT_GT(tone.peak, 0.2f);
    EXPECT_LE(tone.peak, 1.0f);
    Played quiet = Play(false, "quiet.f32");
    EXPECT_EQ(quiet.peak, 0.0f);
}
