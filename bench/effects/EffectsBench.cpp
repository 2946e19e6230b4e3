// One frame of the match's effects: 100 pooled particle effects playing, 10 copies rented and played, 10 stopped
// and returned, and 10 aim indicators casting against a few obstacles, all on the game's own effect template.
// The frame is measured whole (the runtime's step: routines, particles, indicators, physics); after warm-up no
// object may be created.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/assets/AddressableService.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/effects/Indicator.h"
#include "game/effects/ParitclePoolObject.h"
#include "game/effects/VfxLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

using namespace Korvel;
namespace Effects = Korvel::Hushling::Effects;

namespace {

constexpr int playingCount = 100;
constexpr int batchCount = 10;
constexpr int indicatorCount = 10;

// The order of the members matters. The scope makes the runtime current before the asset manager
// is built, and the registration, which was given a pointer to assets, is destroyed before assets
// is.
struct World {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(runtime);
    AssetManagement::AssetManager assets{std::make_unique<AssetManagement::AddressableService>()};
    Utilities::SharedContext::Registration registration =
        Utilities::SharedContext::Register<AssetManagement::AssetManager>(&assets);
};

// Loading advances with the runtime's frames, so this steps one frame at a time until the load
// completes, for at most 120 frames. A load still pending after that gives null.
Engine::Ref<Effects::VfxPoolObject<>> LoadTemplate(World& w, Effects::VfxLoader& loader, const std::string& address) {
    auto loading = loader.LoadPrefab(address);
    for (int i = 0; i < 120 && !loading.IsCompleted(); ++i)
        w.runtime.StepFor(1);
    return loading.IsCompleted() ? loading.Result() : nullptr;
}

// Takes a copy from the loader, places it under parent and starts it. Gives null when nothing
// could be rented. The returned pointer does not own the copy.
Effects::VfxPoolObject<>* RentAndPlay(const Engine::Ref<Effects::VfxPoolObject<>>& prefab, Engine::Transform* parent,
                                      bool looping) {
    auto copy = Effects::VfxLoader::Rent(prefab);
    if (!copy)
        return nullptr;
    // The cast is unchecked, so the template must be a ParitclePoolObject. Looping is set on each
    // rental and before Play, so a reused copy does not depend on what its last user chose.
    if (auto* particle = static_cast<Effects::ParitclePoolObject*>(copy.Get())->particle.Get())
        particle->loop = looping;
    copy->SetParent(parent);
    copy->SetPosition(Engine::Vector3::zero);
    copy->Play();
    return copy.Get();
}

void BM_VfxFrame(benchmark::State& state) {
    World w;
    Effects::VfxLoader loader;
    // Declared after the world and the loader, so the template reference is released first and the
    // runtime goes last.
    auto prefab = LoadTemplate(w, loader, "Character/Dead/Default/Dead");
    if (!prefab) {
        state.SkipWithError("the effect template did not load");
        return;
    }
    auto* stage = Engine::GameObject::Create("stage");
    // Five walls centred at x = 0, 3, 6, 9 and 12, each 2 wide, which leaves gaps of 1 between
    // them. The players below stand 1.5 apart, so by x they alternate between the middle of a wall
    // and a gap or the open end.
    for (int i = 0; i < 5; ++i) {
        auto* wall = Engine::GameObject::Create("wall", &stage->transform());
        wall->SetTag("Obstacle");
        wall->transform().SetPosition(Engine::Vector3(static_cast<float>(i) * 3.0f, 0.5f, 2.5f));
        wall->AddComponent<Engine::BoxCollider>()->SetSize(Engine::Vector3(2, 1, 0.5f));
    }
    for (int i = 0; i < indicatorCount; ++i) {
        auto* player = Engine::GameObject::Create("player", &stage->transform());
        player->transform().SetPosition(Engine::Vector3(static_cast<float>(i) * 1.5f, 0, 0));
        auto* go = Engine::GameObject::Create("AimIndicator", &player->transform());
        go->AddComponent<Platform::Render::MeshFilter>();
        go->AddComponent<Platform::Render::MeshRenderer>()->SetSharedMaterials(
            {std::make_shared<Platform::Render::Material>("Universal Render Pipeline/Unlit")});
        auto* indicator = go->AddComponent<Effects::Indicator>();
        // Must match the tag given to the walls above.
        indicator->blockingRaycastTag = {"Obstacle"};
        indicator->isSnap = true;
        indicator->SetPlayerTransform(&player->transform());
    }
    // The looping copies are never stopped, so all of them stay in the load for the whole run.
    auto* holder = Engine::GameObject::Create("effects", &stage->transform());
    for (int i = 0; i < playingCount; ++i)
        RentAndPlay(prefab, &holder->transform(), true);
    std::vector<Effects::VfxPoolObject<>*> previous, next;
    // Reserved once; clear and swap keep the capacity, so the measured frames do not allocate for
    // these lists.
    previous.reserve(batchCount);
    next.reserve(batchCount);
    // Rents the new batch before stopping the last one, so both batches are out at once and a copy
    // stopped here was not rented in the same call. Each batch therefore plays through one step
    // before it is stopped.
    auto frame = [&] {
        next.clear();
        for (int i = 0; i < batchCount; ++i)
            next.push_back(RentAndPlay(prefab, &holder->transform(), false));
        // The very first call finds this list empty. Entries can be null because RentAndPlay's
        // result is stored unchecked.
        for (auto* copy : previous)
            if (copy != nullptr)
                copy->Stop();
        // The batch just rented becomes the one that the next call stops.
        std::swap(previous, next);
        w.runtime.StepFor(1);
    };
    // Warm-up runs the same frame as the measurement, so the pool grows to the size this pattern
    // needs before objects are counted.
    for (int i = 0; i < 120; ++i)
        frame();
    const size_t objectsAfterWarmUp = w.runtime.AllGameObjects().size();
    for (auto _ : state)
        frame();
    const size_t objectsAtEnd = w.runtime.AllGameObjects().size();
    // Converted before subtracting: the counts are unsigned, and a drop from 510 to 500 would wrap
    // around instead of giving -10.
    state.counters["objects_created"] = static_cast<double>(objectsAtEnd) - static_cast<double>(objectsAfterWarmUp);
    // A lower count fails as well, since a steady frame should leave the number of objects
    // unchanged.
    if (objectsAtEnd != objectsAfterWarmUp)
        state.SkipWithError("objects were created after warm-up");
}
BENCHMARK(BM_VfxFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
