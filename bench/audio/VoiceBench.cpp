// The silent mixer's per-frame cost with 1,000 concurrent voices, against the same frame without audio; and the
// device mix of 64 voices into one 10 ms stereo buffer at 48 kHz.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/VoiceMixer.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Audio;

namespace {
constexpr int voiceCount = 1000;

struct Scene {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    AudioMixer mixer;
    std::vector<AudioSource*> sources;

    explicit Scene(bool withAudio) {
        auto clip = AudioClip::Create("tone", 22050, 1, 22050);
        auto group = mixer.AddGroup("SFX");
        if (withAudio)
            GameObject::Create("Listener")->AddComponent<AudioListener>();
        for (int i = 0; i < voiceCount; ++i) {
            GameObject* go = GameObject::Create("Emitter");
            go->transform().SetPosition(Vector3(static_cast<float>(i % 40), 0, static_cast<float>(i / 40)));
            if (!withAudio)
                continue;
            auto* source = go->AddComponent<AudioSource>();
            source->SetClip(clip);
            source->loop = true;
            source->SetSpatialBlend(1.0f);
            source->outputGroup = group;
            source->Play();
            sources.push_back(source);
        }
    }
};

struct CountingOutput : AudioOutput {
    size_t voices = 0;
    void Render(double, std::span<const VoiceMix> mixes) override { voices += mixes.size(); }
};

// Baseline: a frame of 1,000 objects and no audio.
void FrameWithoutAudio(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state)
        scene.runtime.StepFor(1, 1.0 / 60);
}

// A frame of 1,000 objects each playing a looping 3D voice (headless: play state only).
void FrameWith1000Voices(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state)
        scene.runtime.StepFor(1, 1.0 / 60);
    state.counters["playing"] = static_cast<double>(AudioEngine::Of(scene.runtime).PlayingCount());
}

// The mixer step alone, with an output that receives every voice's slice and gain.
void MixerStepWith1000VoicesRendered(benchmark::State& state) {
    Scene scene(true);
    auto& audio = AudioEngine::Of(scene.runtime);
    auto output = std::make_shared<CountingOutput>();
    audio.SetOutput(output);
    for (auto _ : state)
        audio.Step(1.0 / 60);
    benchmark::DoNotOptimize(output->voices);
}
// 64 voices (mono and stereo clips, pitches from 0.5 to 2, two of them wrapping) mixed into 480 stereo frames.
void Mix64VoicesInto10msBuffer(benchmark::State& state) {
    auto mono = AudioClip::Create("mono", 44100, 1, 44100);
    auto stereo = AudioClip::Create("stereo", 48000, 2, 48000);
    std::vector<VoiceMix> voices(64);
    for (int i = 0; i < 64; ++i) {
        VoiceMix& v = voices[i];
        v.clip = (i % 2 == 0 ? mono : stereo).get();
        v.pitch = 0.5f + 1.5f * static_cast<float>(i) / 63.0f;
        v.from = 0.1 + 0.01 * i;
        v.to = v.from + 0.01 * v.pitch;
        v.gain = 0.25f;
        if (i % 32 == 31) {
            v.from = v.clip->length() - 0.004;
            v.to = 0.006 * v.pitch - 0.004;
            v.wrapped = true;
        }
    }
    std::vector<float> buffer(480 * 2);
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        MixVoices(voices, 48000, 2, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
}  // namespace

BENCHMARK(FrameWithoutAudio)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameWith1000Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(MixerStepWith1000VoicesRendered)->Unit(benchmark::kMicrosecond);
BENCHMARK(Mix64VoicesInto10msBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
