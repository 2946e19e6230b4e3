/*
 * Keeps the table of running booster uses: it creates an action for each use, steps it, passes it
 * the booster object that arrives and takes it out when it ends. An action's own code can call
 * back into this class, so the calls that run it are counted in `walking`. While that count is
 * above zero, entries are only marked as removed; Compact erases them once it is back at zero.
 * Lookups skip marked entries, so an ended use is gone for callers at once, although its action
 * still exists until the erase.
 */
#include "game/stage/boosters/BoosterController.h"

#include "game/core/utilities/SharedContext.h"
#include "game/effects/VfxLoader.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/players/input/InputController.h"
#include "game/stage/boosters/BaseBoosterActionController.h"
#include "game/stage/boosters/BloodlustController.h"
#include "game/stage/boosters/BoosterAgentController.h"
#include "game/stage/boosters/BoosterType.h"
#include "game/stage/boosters/DecoyController.h"
#include "game/stage/boosters/FlashbangController.h"
#include "game/stage/boosters/ScannerController.h"
#include "game/stage/boosters/SecondWindController.h"
#include "platform/engine/Log.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::Booster {

BoosterController::BoosterController(Gameplay::GameplayController* gameplayController)
    : gameplayController(gameplayController) {
    // Every client builds the copies of the master's booster agents from this one template.
    if (auto* network = Platform::Rooms::RoomNetwork::Current())
        network->AllowTemplate(BoosterAgentController::AgentTemplateName);
    Subscribe();
}

BoosterController::~BoosterController() {
    Unsubscribe();
}

void BoosterController::Subscribe() {
    if (isSubscribed)
        return;
    isSubscribed = true;
    if (gameplayController != nullptr)
        gameplayController->OnResultState.Subscribe(this, &BoosterController::OnResultState);
}

void BoosterController::Unsubscribe() {
    // Dispose and the destructor both come here; the flag lets only the first of them unsubscribe.
    if (!isSubscribed || gameplayController == nullptr)
        return;
    isSubscribed = false;
    gameplayController->OnResultState.Unsubscribe(this, &BoosterController::OnResultState);
}

Utilities::Guid BoosterController::InputBooster(const std::string& playerId, const std::string& boosterId) {
    const Utilities::Guid actionId = CreateActionBoosterId();
    if (auto* input = ::Korvel::Utilities::SharedContext::Get<GameInput::InputController>())
        input->Boost(playerId, boosterId, actionId);
    else
        Engine::Log::Warning("BoosterController: no input controller; the booster " + boosterId + " is not used");
    // The id is returned even when no input controller took the use, so holding an id does not
    // mean that a use is running.
    return actionId;
}

std::unique_ptr<BaseBoosterActionController> BoosterController::GetBoosterActionController(
    const Utilities::Guid& actionId, Gameplay::GameplayController* gameplay, Players::PlayerController* player,
    std::shared_ptr<const GameData::BoosterData> boosterData) {
    if (boosterData == nullptr)
        return nullptr;
    // Kinds are told apart by address, so `Type` must point at the static BoosterType members
    // themselves; a copy would match none. An unmatched kind gives null, which AddAction refuses.
    const BoosterType* type = boosterData->Type;
    if (type == &BoosterType::Scanner)
        return std::make_unique<ScannerActionController>(actionId, gameplay, player, boosterData);
    if (type == &BoosterType::Decoy)
        return std::make_unique<DecoyActionController>(actionId, gameplay, player, boosterData);
    if (type == &BoosterType::Bloodlust)
        return std::make_unique<BloodlustActionController>(actionId, gameplay, player, boosterData);
    if (type == &BoosterType::Flashbang)
        return std::make_unique<FlashbangActionController>(actionId, gameplay, player, boosterData);
    if (type == &BoosterType::SecondWind)
        return std::make_unique<SecondWindActionController>(actionId, gameplay, player, boosterData);
    return nullptr;
}

void BoosterController::ActivateBooster(const Utilities::Guid& actionId, Players::PlayerController* player,
                                        std::shared_ptr<const GameData::BoosterData> boosterData) {
    AddAction(GetBoosterActionController(actionId, gameplayController, player, std::move(boosterData)));
}

bool BoosterController::AddAction(std::unique_ptr<BaseBoosterActionController> action) {
    // A second start under an id still in the table is refused and its action destroyed without
    // Init, so one use never counts down twice.
    if (action == nullptr || Find(action->BoosterActionId()) != nullptr)
        return false;
    const Utilities::Guid actionId = action->BoosterActionId();
    // Init may add entries and make the vector reallocate, which would break a reference to the
    // entry. The action itself stays where it is on the heap, and nothing is erased while
    // `walking` is above zero.
    BaseBoosterActionController* made = action.get();
    activatedBooster.push_back({actionId, std::move(action), false});
    ++walking;
    made->Init();
    --walking;
    // A use can end while it starts (an early end applied at once).
    if (made->IsDeactivated())
        if (Entry* entry = Find(actionId))
            Remove(*entry);
    // If UpdateLogic is stepping an action that starts another use, `walking` goes from 1 to 2 and
    // back to 1 here. The erase is then left to UpdateLogic, whose index stays valid.
    if (walking == 0)
        Compact();
    return true;
}

BoosterController::Entry* BoosterController::Find(const Utilities::Guid& actionId) {
    for (auto& entry : activatedBooster)
        if (!entry.removed && entry.id == actionId)
            return &entry;
    return nullptr;
}

const BoosterController::Entry* BoosterController::Find(const Utilities::Guid& actionId) const {
    for (const auto& entry : activatedBooster)
        if (!entry.removed && entry.id == actionId)
            return &entry;
    return nullptr;
}

BaseBoosterActionController* BoosterController::GetAction(const Utilities::Guid& actionId) const {
    const Entry* entry = Find(actionId);
    return entry != nullptr ? entry->action.get() : nullptr;
}

std::size_t BoosterController::ActionCount() const {
    std::size_t count = 0;
    // The vector's size would also count ended uses that still wait for Compact.
    for (const auto& entry : activatedBooster)
        count += entry.removed ? 0 : 1;
    return count;
}

// Callers must not touch `entry` afterwards: with `walking` at 0 it is erased before this returns.
void BoosterController::Remove(Entry& entry) {
    entry.removed = true;
    if (walking == 0)
        Compact();
}

void BoosterController::Compact() {
    std::vector<std::unique_ptr<BaseBoosterActionController>> ended;
    for (auto it = activatedBooster.begin(); it != activatedBooster.end();) {
        if (it->removed) {
            ended.push_back(std::move(it->action));
            it = activatedBooster.erase(it);
        } else {
            ++it;
        }
    }
    // Destroyed after the table is consistent again: an action's destruction may reach back into the table.
    ended.clear();
}

void BoosterController::DeactivateBooster(const Utilities::Guid& actionId) {
    Entry* entry = Find(actionId);
    if (entry == nullptr)
        return;
    BaseBoosterActionController* action = entry->action.get();
    ++walking;
    action->Deactivate(false);
    --walking;
    // Looked up again, because Deactivate may have moved the vector's entries or already marked
    // this one.
    if (Entry* still = Find(actionId))
        Remove(*still);
}

void BoosterController::SetBoosterObjectController(const Utilities::Guid& actionId,
                                                   BaseBoosterObjectController* controller) {
    Entry* entry = Find(actionId);
    // An object can arrive after its use has ended here, or for an id this client does not hold;
    // no action gets it then.
    if (entry == nullptr || entry->action->IsDeactivated())
        return;
    BaseBoosterActionController* action = entry->action.get();
    ++walking;
    action->SetController(controller);
    --walking;
    if (action->IsDeactivated())
        if (Entry* still = Find(actionId))
            Remove(*still);
}

void BoosterController::ActiveBoosterEffect(bool isActive, const BoosterType* type, const Utilities::Guid& actionId,
                                            bool isLocalPlayer) {
    BaseBoosterActionController* action = GetAction(actionId);
    // Only switching on needs the action. An effect can still be switched off after its use has
    // left the table.
    if (isActive && action == nullptr) {
        Engine::Log::Error("Cannot find active booster action id : " + actionId.ToString());
        return;
    }
    if (isLocalPlayer) {
        // Holds the ids whose effect is on for the local player, so the event is raised on changes
        // only: on, on, off for one id gives one true and one false.
        const bool shown = localEffects.contains(actionId);
        if (isActive && !shown) {
            localEffects.insert(actionId);
            if (!BoosterEffectActive.Empty())
                BoosterEffectActive.Invoke(true, type);
        } else if (!isActive && shown) {
            EndBoosterEffect(type, actionId);
        }
    }
    // Applies to a use by any player, not just the local one. The test at the top has already
    // turned away a null action.
    if (isActive)
        action->SetBoosterSuccess();
}

void BoosterController::EndBoosterEffect(const BoosterType* type, const Utilities::Guid& actionId) {
    // Erased before the event is raised, so a listener that calls back with the same id does not
    // raise it twice.
    if (localEffects.erase(actionId) == 0)
        return;
    if (!BoosterEffectActive.Empty())
        BoosterEffectActive.Invoke(false, type);
}

void BoosterController::UpdateLogic() {
    ++walking;
    // Walked by index because a step may add a use and reallocate the vector. The size is read
    // again each round, so a use added during the walk gets its first step in the same call.
    // Nothing is erased meanwhile, so `i` still names the same entry after the step.
    for (std::size_t i = 0; i < activatedBooster.size(); ++i) {
        if (activatedBooster[i].removed)
            continue;
        BaseBoosterActionController* action = activatedBooster[i].action.get();
        action->UpdateLogic();
        if (action->IsDeactivated())
            activatedBooster[i].removed = true;
    }
    --walking;
    if (walking == 0)
        Compact();
}

void BoosterController::PauseActionBooster(bool isPause) {
    // Reaches the uses in the table now; one added later starts unpaused.
    for (auto& entry : activatedBooster)
        if (!entry.removed)
            entry.action->PauseActionBooster(isPause);
}

void BoosterController::OnResultState(const std::string& /*stageId*/,
                                      const Gameplay::GameplayResultObjective& /*result*/) {
    ++walking;
    for (std::size_t i = 0; i < activatedBooster.size(); ++i) {
        if (activatedBooster[i].removed)
            continue;
        // Marked before the call, so that while the use ends, lookups no longer find it and a
        // nested DeactivateBooster for its id does nothing.
        activatedBooster[i].removed = true;
        activatedBooster[i].action->Deactivate(true);
    }
    --walking;
    if (walking == 0)
        Compact();
}

Effects::VfxLoader* BoosterController::EffectLoader() {
    if (isDisposed)
        return nullptr;
    // Made on first request, so a match that plays no booster effect never creates a loader. After
    // Dispose the test above keeps it from being made again.
    if (!vfxLoader)
        vfxLoader = std::make_unique<Effects::VfxLoader>();
    return vfxLoader.get();
}

void BoosterController::Dispose() {
    // Set before the loader goes, so that effect routines still waiting for a load find the
    // controller disposed and rent nothing.
    isDisposed = true;
    vfxLoader.reset();
    Unsubscribe();
    // Deactivate is not called here; the actions are only dropped. If an action's own step led to
    // Dispose, the entries stay marked and the outer call erases them when it finishes, so the
    // running action is not destroyed under its own feet.
    for (auto& entry : activatedBooster)
        entry.removed = true;
    if (walking == 0)
        Compact();
    // Dropped without raising BoosterEffectActive, so listeners get no closing event from Dispose.
    localEffects.clear();
}

}  // namespace Korvel::Hushling::Booster
