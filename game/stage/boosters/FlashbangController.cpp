/*
 * Spawns a flashbang, waits for its blast to finish, then blinds the chosen players until the
 * object is destroyed. The master's Init creates the network object, and SetController hands it
 * the action id and starts the routine that plays the effect and waits. Only after that wait does
 * the current master ask the collision component for targets. Those players are kept in a list, so
 * OnDestroy can switch the same ones off under the same id.
 */
#include "game/stage/boosters/FlashbangController.h"

#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/mode/GameModeController.h"
#include "game/players/agents/PlayerController.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/BoosterType.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/ParticleSystem.h"

namespace Korvel::Hushling::Booster {

using ::Korvel::Utilities::SharedContext;

HUSHLING_REGISTER_COMPONENT(FlashbangCollisionController<>, "Korvel.Hushling.Booster.FlashbangCollisionController")
HUSHLING_REGISTER_COMPONENT(FlashbangController, "Korvel.Hushling.Booster.FlashbangController")

namespace {
// Counts as master when no game or mode controller exists, so the pick still happens without a
// mode running.
bool IsMasterNow() {
    auto* game = SharedContext::Get<MainGame::GameController>();
    auto* modes = game != nullptr ? game->GetGameModeController() : nullptr;
    return modes == nullptr || modes->IsMasterClient();
}
}  // namespace

template <class T>
bool FlashbangCollisionController<T>::TryGetTargetsInArea(std::vector<Players::PlayerController*>& targets) const {
    // Cleared before any early return, so a false result leaves the caller with an empty list and
    // not with targets of an earlier pick.
    targets.clear();
    Utilities::ColliderHelper::ObjectList inside;
    auto* helper = this->colliderHelper.Get();
    if (helper == nullptr || !helper->TryGetTriggerList(this->targetTag, inside))
        return false;
    for (const auto& entry : inside) {
        Engine::GameObject* object = entry.Get();
        if (object == nullptr) {
            Engine::Log::Error("[FlashbangCollisionController] TryGetTargetsInArea : Missing object");
            continue;
        }
        if (!this->HaveLineOfSight(*object))
            continue;
        Players::PlayerController* player = Players::HitBoxRules::PlayerOf(*object);
        // With a seeker and a hider both inside and in sight, just the seeker is added and the
        // result is true; with the hider alone the list stays empty and the result is false.
        if (player != nullptr && (player->IsSeeker() || player->IsGhost()))
            targets.push_back(player);
    }
    return !targets.empty();
}

// The member template is defined in this source file, so this instantiation gives other source
// files something to link to. The `void` specialization derives from exactly this type.
template class FlashbangCollisionController<FlashbangCollisionController<void>>;

void FlashbangController::Fields(Engine::FieldVisitor& visitor) {
    visitor("flashbangVfx", flashbangVfx);
    visitor("collisionController", collisionController);
}

float FlashbangController::BlastDelay() const {
    auto* vfx = flashbangVfx.Get();
    return vfx != nullptr ? vfx->duration : 0.0f;
}

void FlashbangController::Activate(const Utilities::Guid& actionId, bool /*isMasterClient*/) {
    // Must be stored before the routine starts: the blinding is switched on and later off under
    // this id.
    boosterActionId = actionId;
    // Every client tracks the area, so a master that takes over before the blast can pick the targets.
    if (auto* collision = collisionController.Get())
        collision->Init();
    StartCoroutine(ActivatingVfx());
}

Engine::Routine FlashbangController::ActivatingVfx() {
    if (auto* vfx = flashbangVfx.Get())
        vfx->Play();
    // A missing effect gives a wait of 0 seconds; a duration of 1.5 puts the pick 1.5 seconds
    // after the start.
    Engine::WaitForSeconds wait{BlastDelay()};
    co_await wait;
    isFlashbangExploded = true;
    // Asked after the wait and not taken from Activate's argument, because the master may have
    // changed in between.
    if (IsMasterNow())
        FlashbangActivating();
}

void FlashbangController::FlashbangActivating() {
    auto* collision = collisionController.Get();
    std::vector<Players::PlayerController*> found;
    if (collision == nullptr || !collision->TryGetTargetsInArea(found))
        return;
    for (auto* player : found) {
        targets.emplace_back(player);
        player->ActiveBoosterEffect(true, &BoosterType::Flashbang, boosterActionId);
    }
}

void FlashbangController::OnDestroy() {
    // Moving the list out first keeps the loop steady if a call reaches back into this object. It
    // is empty on a client that picked nobody, and players already gone are skipped.
    auto blinded = std::move(targets);
    targets.clear();
    for (auto& target : blinded)
        if (auto* player = target.Get())
            player->ActiveBoosterEffect(false, &BoosterType::Flashbang, boosterActionId);
    // Whoever is master now, and whatever became of the "off" calls, the blinding this client shows ends here.
    auto* gameplay = SharedContext::Get<Gameplay::GameplayController>();
    if (gameplay != nullptr && gameplay->GetBoosterController() != nullptr)
        gameplay->GetBoosterController()->EndBoosterEffect(&BoosterType::Flashbang, boosterActionId);
    BaseBoosterObjectController::OnDestroy();
}

const BoosterType& FlashbangActionController::Type() const {
    return BoosterType::Flashbang;
}

void FlashbangActionController::Init() {
    if (!IsMasterClient())
        return;
    Network::InstantiateBoosterData data(boosterActionId, "", boosterData->BoosterPrefabName(), "");
    InstantiateNetworkObject(data, UserPosition(), UserRotation());
}

void FlashbangActionController::SetController(BaseBoosterObjectController* controller) {
    auto* flashbang = dynamic_cast<FlashbangController*>(controller);
    // Null or another kind of booster object fails the cast, and the action is then not activated.
    if (flashbang == nullptr)
        return;
    flashbangController.Reset(flashbang);
    flashbang->Activate(boosterActionId, IsMasterClient());
    ActivateBooster();
}

void FlashbangActionController::DeactivateBooster(bool isAutoDeactivate) {
    BaseBoosterActionController::DeactivateBooster(isAutoDeactivate);
    // Null when no object ever arrived or it is already gone; the base part above has run either
    // way.
    if (auto* flashbang = flashbangController.Get())
        flashbang->Deactivate();
}

}  // namespace Korvel::Hushling::Booster
