// Pooling and the sound library's per-frame cost:
// - 10,000 rent/return cycles of a pooled object, against making and destroying the same object each time;
// - a frame with 1,000 concurrent looping voices played through the sound library (the checker's end detection
//   and the mixer's step), against the same frame with no voice.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/core/assets/pooling/PoolObject.h"
#include "game/core/sound/GameSoundConfig.h"
#include "game/core/sound/library/EngineSoundPlayer.h"
#include "game/core/sound/library/SoundManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

using namespace Korvel;
namespace Hs = Korvel::Hushling::Sound;

namespace {
constexpr int cycles = 10000;
constexpr int voiceCount = 1000;

// Adds nothing to its base, so the two pooling benchmarks measure the object's life cycle and not
// a payload.
class Shard final : public Pooling::PoolObject<Shard> {};
}  // namespace
// The macro stands at file scope, which is why the unnamed namespace closes before it and reopens
// after it.
HUSHLING_REGISTER_COMPONENT(Shard, "Bench.Pooling.Shard")
namespace {

// Everything a benchmark creates lives in this runtime. The scope comes second so that it is
// entered after the runtime exists and left before the runtime is destroyed.
struct World {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
};

void RentReturn(benchmark::State& state) {
    World w;
    Engine::GameObject* object = Engine::GameObject::Create("Shard");
    object->SetActive(false);
    Shard* prefab = object->AddComponent<Shard>();
    prefab->Return();  // nothing: a template is never rented
    for (auto _ : state) {
        for (int i = 0; i < cycles; ++i) {
            // Each copy goes back before the next is rented, so at most one is out at a time and
            // the loop measures reuse, not pool growth.
            Shard* copy = prefab->Rent();
            copy->Return();
        }
    }
    // Counts one rent and return as an item, as CreateDestroy counts one create and destroy, so
    // the items per second of the two compare directly.
    state.SetItemsProcessed(state.iterations() * cycles);
}
BENCHMARK(RentReturn)->Unit(benchmark::kMillisecond);

void CreateDestroy(benchmark::State& state) {
    World w;
    Engine::GameObject* object = Engine::GameObject::Create("Shard");
    object->SetActive(false);
    object->AddComponent<Shard>();
    for (auto _ : state) {
        for (int i = 0; i < cycles; ++i) {
            Engine::GameObject* copy = Engine::Instantiate(object, nullptr);
            // The template is inactive, so the copy has to be switched on for the cycle to include
            // activation.
            copy->SetActive(true);
            Engine::Object::Destroy(copy);
            // Steps at i = 99, 199 and so on to 9999: 100 frames an iteration, with at most 100
            // objects waiting. The last step falls on the last cycle, so no destroy is carried
            // into the next iteration. The frames' cost is part of the measured time.
            if (i % 100 == 99)
                w.runtime.StepFor(1);  // destroys are deferred to the end of a frame
        }
    }
    state.SetItemsProcessed(state.iterations() * cycles);
}
BENCHMARK(CreateDestroy)->Unit(benchmark::kMillisecond);

void VoicesPerFrame(benchmark::State& state) {
    World w;
    Engine::GameObject::Create("Listener")->AddComponent<Platform::Audio::AudioListener>();
    auto config = std::make_shared<Hs::GameSoundConfig>();
    Hs::GameEngineSoundGroup group;
    group.groupID = &Hs::GameSoundGroupID::Ambient;
    Hs::GameEngineSoundType type;
    type.type = &Hs::GameSoundTypeID::Ambient;
    // Matches the largest voice count the benchmark asks for; a larger Arg needs this raised with
    // it.
    type.maxClip = voiceCount;
    type.minPitch = 0.9f;
    type.maxPitch = 1.1f;
    group.types = {type};
    config->groups = {group};
    auto* manager = Sound::SoundManager::GetManager();
    manager->Init(std::make_unique<Sound::EngineSoundPlayer>(*manager), config, nullptr);
    auto sound = std::make_shared<Hs::GameEngineSoundReference>();
    sound->soundTypeID = &Hs::GameSoundTypeID::Ambient;
    // One second of mono sound, 22,050 samples at 22,050 Hz. The voices are played looping because
    // a run may last longer than that.
    sound->SetClip(Platform::Audio::AudioClip::Create("tone", 22050, 1, 22050));
    int voices = static_cast<int>(state.range(0));
    for (int i = 0; i < voices; ++i)
        manager->Play(sound, true);
    // One untimed frame first, so that work left over from starting the voices stays out of the
    // measurement.
    w.runtime.StepFor(1);
    for (auto _ : state)
        w.runtime.StepFor(1);
    // Read after the timed frames: a value below the requested count means that voices ended or
    // never started, and the timing then covers fewer of them.
    state.counters["voices"] = static_cast<double>(manager->PlayingIDs(&Hs::GameSoundTypeID::Ambient).size());
}
BENCHMARK(VoicesPerFrame)->Arg(0)->Arg(voiceCount)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
