// The cost of dressing one match character (three skin parts, two extra parts) from templates already loaded,
// as a player agent's start does, and of resolving one loadout into a preset.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "game/core/assets/AddressableService.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/players/avatar/AvatarFactory.h"
#include "game/players/avatar/AvatarSkeleton.h"
#include "game/players/equipment/EquipmentManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace {

namespace Engine = Korvel::Engine;
using Korvel::Hushling::Avatar::AvatarFactory;
using Korvel::Hushling::Avatar::AvatarSkeleton;
using List = std::vector<std::string>;

// Builds a complete avatar, or a preset, inside a private runtime, so nothing depends on a running
// game. The avatar benchmark keeps runtime, asset manager and registration together for its whole
// length, and Build turns the asynchronous factory call into a blocking one by stepping frames.
// The members rely on their order: each is built after what it uses and destroyed before it, so
// the registration goes before the asset manager and the scope before the runtime. The preset
// benchmark needs only a runtime and parsed game data.
struct World {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    Korvel::AssetManagement::AssetManager assets{std::make_unique<Korvel::AssetManagement::AddressableService>()};
    Korvel::Utilities::SharedContext::Registration registration =
        Korvel::Utilities::SharedContext::Register<Korvel::AssetManagement::AssetManager>(&assets);

    Engine::Ref<AvatarSkeleton> Build() {
        auto task = AvatarFactory::GetGameplayAvatar<AvatarSkeleton>(List{"Cap01", "TShirt01", "Jeans01"},
                                                                     List{"Backpack01", "ExplorerCompass01"});
        // Waiting here means driving: each pass runs one frame of 1/60 s on this thread, so the
        // measured time includes the frames a build needs.
        while (!task.IsCompleted())
            runtime.StepFor(1, 1.0 / 60);
        return task.Result();
    }
};

void BM_BuildGameplayCharacter(benchmark::State& state) {
    World world;
    // Loads every template once; this first character stays, so the templates stay loaded (a copied template is
    // released with its last copy) and the measured builds find them loaded.
    auto first = world.Build();
    benchmark::DoNotOptimize(first.Get());
    for (auto _ : state) {
        auto avatar = world.Build();
        benchmark::DoNotOptimize(avatar.Get());
        state.PauseTiming();
        // The character is removed while the timer is paused, and one frame runs before it
        // resumes, so neither is charged to the next build.
        Engine::Object::Destroy(avatar->gameObject());
        world.runtime.StepFor(1, 1.0 / 60);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildGameplayCharacter)->Unit(benchmark::kMillisecond);

void BM_CreatePreset(benchmark::State& state) {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    // Declared after the runtime, the scope closes before the runtime is destroyed.
    Engine::Runtime::Scope scope{runtime};
    auto* data = Engine::GameObject::Create("GameData")->AddComponent<Korvel::Hushling::GameData::GameDataManager>();
    std::ifstream in(std::string(HUSHLING_DATA_DIR) + "/hushling-gamedata.json");
    std::stringstream text;
    text << in.rdbuf();
    // Parsing happens once, ahead of the loop, so reading the JSON stays out of the measured time.
    data->ParseDocument(text.str());
    Korvel::Hushling::Equipment::EquipmentManager manager(data, nullptr);
    using Id = Korvel::Generic::NetworkBackend::PlayerEquipmentData::Id;
    Korvel::Generic::NetworkBackend::PlayerEquipmentData loadout(
        Id("wp_bat_01"), Id("hat_explorer_01"), Id("upper_explorer_01"), Id("lower_explorer_01"),
        Id("booster_scanner_01"), Id("booster_decoy_01"), Id("ce_default_01"),
        std::make_shared<std::vector<std::string>>(List{"hat_cap_01", "booster_decoy_01", "wp_pan_01"}));
    // The same manager and loadout serve every pass, so an iteration costs one CreatePreset call.
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.CreatePreset(loadout));
}
BENCHMARK(BM_CreatePreset)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
