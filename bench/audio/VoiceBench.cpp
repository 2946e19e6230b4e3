// The silent mixer's per-frame cost with 1,000 concurrent voices, against the same frame without audio.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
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
}  // namespace

BENCHMARK(FrameWithoutAudio)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameWith1000Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(MixerStepWith1000VoicesRendered)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
