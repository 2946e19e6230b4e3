/*
 * Ties a booster object to the agent that carries it and plays effects where the object appears
 * and disappears. Both effects go through one static method, which checks that a match is running,
 * starts the load and leaves the waiting to the shared routine helper. Ownership and ending are
 * asked of the agent through a Ref that reads as null once the agent is gone, so until Init has
 * run the object counts as not local and Deactivate does nothing.
 */
#include "game/stage/boosters/BaseBoosterObjectController.h"

#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/effects/VfxLoader.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/stage/boosters/BoosterAgentController.h"
#include "game/stage/boosters/BoosterController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::Booster {

namespace {
// Runs on the shared routine helper and holds nothing of the object that asked for the effect.
Engine::Routine PlaceWhenLoaded(Engine::Task<Effects::VfxLoader::Effect> loading,
                                Engine::Ref<Gameplay::GameplayController> match, Engine::Vector3 position, int layer,
                                bool nextFrame) {
    if (nextFrame)
        co_await Engine::NextFrame{};
    // The waits are named first: see the co_await note in Task.h.
    Engine::WaitUntil loaded{[loading] { return loading.IsCompleted(); }};
    co_await loaded;
    auto* gameplay = match.Get();
    // The match can end while the load runs. A disposed booster controller has already dropped its
    // effect loader, so no copy is rented for it.
    if (gameplay == nullptr || gameplay->GetBoosterController() == nullptr ||
        gameplay->GetBoosterController()->IsDisposed())
        co_return;
    Effects::VfxLoader::Effect effect = Effects::VfxLoader::Rent(loading.Result());
    if (auto* copy = effect.Get()) {
        // Placed and layered before Play, so that the effect does not start at the pose and layer
        // the pooled copy had before.
        copy->SetPosition(position);
        copy->SetLayer(layer);
        copy->Play();
    }
}
}  // namespace

void BaseBoosterObjectController::InstantiateParticle(const std::string& name, const Engine::Vector3& position,
                                                      int layer, bool nextFrame) {
    if (name.empty())
        return;
    auto* runtime = Engine::Runtime::Current();
    // Objects can also be destroyed because the application quits; no new load or routine is
    // started then.
    if (runtime == nullptr || runtime->IsQuitting())
        return;
    auto* gameplay = ::Korvel::Utilities::SharedContext::Get<Gameplay::GameplayController>();
    auto* boosters = gameplay != nullptr ? gameplay->GetBoosterController() : nullptr;
    auto* loader = boosters != nullptr ? boosters->EffectLoader() : nullptr;
    auto* helper = Utilities::CoroutineHelper::Get();
    if (loader == nullptr || helper == nullptr || helper->IsDestroying())
        return;
    // The load starts here at once and only the renting waits. Position and layer go in by value,
    // because the asking object may be gone by the time the routine reads them.
    helper->Play(PlaceWhenLoaded(loader->LoadPrefab(name), Engine::Ref<Gameplay::GameplayController>(gameplay),
                                 position, layer, nextFrame));
}

void BaseBoosterObjectController::Start() {
    InstantiateParticle(createVfxReferenceName(), transform().position(), gameObject()->layer());
}

void BaseBoosterObjectController::OnDestroy() {
    InstantiateParticle(destroyVfxReferenceName(), transform().position(), gameObject()->layer(), true);
}

void BaseBoosterObjectController::Init(BoosterAgentController* agent, const Network::InstantiateBoosterData& data) {
    boosterAgent.Reset(agent);
    boosterObjectData = data;
}

Engine::Transform& BaseBoosterObjectController::AgentTransform() const {
    auto* agent = boosterAgent.Get();
    return agent != nullptr ? agent->transform() : transform();
}

bool BaseBoosterObjectController::IsLocalBooster() const {
    auto* agent = boosterAgent.Get();
    return agent != nullptr && agent->IsLocalBooster();
}

void BaseBoosterObjectController::Deactivate() {
    // The agent drops the request on clients that do not control it, so every client may call
    // this.
    if (auto* agent = boosterAgent.Get())
        agent->DestroyBoosterAgent();
}

}  // namespace Korvel::Hushling::Booster
