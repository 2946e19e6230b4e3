/*
 * Plays a character's hit, death, transformation and catching effects and controls its light and
 * aim indicator. Effects are held in one slot per Kind: Play ends what the slot holds, starts a
 * routine on the shared CoroutineHelper, and OnPlayVfx attaches the effect once it is delivered.
 * The indicator is recomputed from the player, game state and weapon as game states start. Init
 * must come before effects can play, and Dispose releases the subscriptions and the slots. The
 * controllers it listens to are raw pointers, so their lifetime is checked through Refs before
 * use.
 */
#include "game/players/model/CharacterVfxController.h"

#include <algorithm>

#include "game/core/utilities/CoroutineHelper.h"
#include "game/effects/Indicator.h"
#include "game/match/gamedata/CatchingEffectData.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/weapons/WeaponType.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::Character {

HUSHLING_REGISTER_COMPONENT(CharacterVfxController, "Korvel.Hushling.Character.CharacterVfxController")

namespace {
// Joins the two parts as they are, without adding a separator. The result is an owned string, so
// the constructor can store it.
std::string Combined(std::string_view path) {
    std::string full(CharacterVfxController::defaultPath);
    full += path;
    return full;
}
}  // namespace

CharacterVfxController::CharacterVfxController()
    : deadPath(Combined("Dead/Default/Dead")),
      transToCharacterPath(Combined("TransToCharacter/Default/TransToCharacter")),
      transToObjectPath(Combined("TransToObject/Default/TransToObject")) {}

void CharacterVfxController::Fields(Engine::FieldVisitor& v) {
    v("hitVfxContainer", hitVfxContainer);
    v("deadVfxContainer", deadVfxContainer);
    v("characterLight", characterLight);
    v("aimIndicator", aimIndicator);
    v("isDisableAimIndicator", isDisableAimIndicator);
}

void CharacterVfxController::Init(Players::PlayerController* player) {
    VfxController::Init();
    playerController.Reset(player);
    coroutineHelper = Utilities::CoroutineHelper::Get();
    coroutineHelperLiveness.Reset(coroutineHelper);
    // This pointer has no liveness Ref of its own; the later unsubscribing code relies on
    // playerController to tell whether it may still be used.
    interactionController = player != nullptr ? player->InteractionController() : nullptr;
    gameplayController = player != nullptr ? player->GameplayController() : nullptr;
    gameplayLiveness.Reset(gameplayController);
    isCharacterLightActive = false;
    // Comes last because it subscribes through the controllers stored above.
    InitAimIndicator();
}

void CharacterVfxController::InitAimIndicator() {
    if (interactionController != nullptr) {
        interactionController->RespawnCompleted.Subscribe(this, &CharacterVfxController::OnRespawnCompleted);
        interactionController->ReviveCompleted.Subscribe(this, &CharacterVfxController::OnReviveCompleted);
    }
    if (auto* gameplay = gameplayLiveness ? gameplayController : nullptr)
        gameplay->StateStarted.Subscribe(this, &CharacterVfxController::OnGameplayStateStarted);
    if (auto* indicator = aimIndicator.Get())
        indicator->SetPlayerTransform(&transform());
    // The starting state follows the editor switch alone; role, game state and weapon count from
    // the first refresh on.
    SetActiveAimIndicator(!isDisableAimIndicator);
}

void CharacterVfxController::SetInteractionController(Players::CharacterInteractionController* controller) {
    // Returning early for the same controller keeps its two events from being subscribed twice.
    if (controller == interactionController)
        return;
    // The old controller is touched only while the player is alive. Passing null is allowed and
    // leaves this component listening to no interaction events.
    if (interactionController != nullptr && playerController) {
        interactionController->RespawnCompleted.Unsubscribe(this, &CharacterVfxController::OnRespawnCompleted);
        interactionController->ReviveCompleted.Unsubscribe(this, &CharacterVfxController::OnReviveCompleted);
    }
    interactionController = controller;
    if (controller != nullptr) {
        controller->RespawnCompleted.Subscribe(this, &CharacterVfxController::OnRespawnCompleted);
        controller->ReviveCompleted.Subscribe(this, &CharacterVfxController::OnReviveCompleted);
    }
}

void CharacterVfxController::DisposeAimIndicator() {
    // The rules belong to the player: once it is gone they went with it, and with them the subscriptions.
    if (interactionController != nullptr && playerController &&
        playerController->InteractionController() == interactionController) {
        interactionController->RespawnCompleted.Unsubscribe(this, &CharacterVfxController::OnRespawnCompleted);
        interactionController->ReviveCompleted.Unsubscribe(this, &CharacterVfxController::OnReviveCompleted);
    }
    // Clearing the pointers makes a second call harmless, as the null checks then skip both
    // unsubscribe steps.
    interactionController = nullptr;
    if (gameplayController != nullptr && gameplayLiveness)
        gameplayController->StateStarted.Unsubscribe(this, &CharacterVfxController::OnGameplayStateStarted);
    gameplayController = nullptr;
    gameplayLiveness.Reset();
}

void CharacterVfxController::Dispose() {
    DisposeAimIndicator();
    // Slots are emptied before the base is disposed, so no routine of this component is left to
    // deliver an effect afterwards.
    for (int kind = 0; kind < static_cast<int>(Kind::Count); ++kind)
        Stop(static_cast<Kind>(kind));
    VfxController::Dispose();
}

void CharacterVfxController::OnGameplayStateStarted(int state) {
    // Night and the second day keep whatever the first day showed.
    if (state == 5 || state == 6 || state == 7)
        return;
    RefreshAimIndicatorVisibility();
}

// Decides from its arguments and the fixed list of states, without looking at the player. A
// missing state counts as hidden: a local seeker with a ranged weapon still gets false while there
// is no current state.
bool CharacterVfxController::IsAimIndicatorVisible(bool isLocalPlayer, bool isDisable, bool isHider,
                                                   std::optional<int> state, const Weapon::WeaponType* weaponType) {
    if (!isLocalPlayer || isDisable || isHider || !state.has_value())
        return false;
    bool inShowingState = std::find(std::begin(showingAimIndicatorStates), std::end(showingAimIndicatorStates),
                                    *state) != std::end(showingAimIndicatorStates);
    // Types are compared by address, so the weapon must point at the shared Range object itself; a
    // null type simply fails the test.
    return inShowingState && weaponType == &Weapon::WeaponType::Range;
}

void CharacterVfxController::RefreshAimIndicatorVisibility() {
    Players::PlayerController* player = playerController.Get();
    // Starts as false so that a missing player hides the indicator instead of leaving its last
    // state.
    bool show = false;
    if (player != nullptr) {
        // A gameplay controller that has gone gives no state, which IsAimIndicatorVisible turns
        // into hidden.
        std::optional<int> state =
            gameplayController != nullptr && gameplayLiveness ? gameplayController->CurrentStateType() : std::nullopt;
        const auto& preset = player->EquipmentPreset();
        const Weapon::WeaponType* type =
            preset != nullptr && preset->Weapon() != nullptr ? preset->Weapon()->Type : nullptr;
        show = IsAimIndicatorVisible(player->IsLocalPlayer(), isDisableAimIndicator, player->IsHider(), state, type);
    }
    SetActiveAimIndicator(show);
}

void CharacterVfxController::SetActiveAimIndicator(bool isActive) {
    if (auto* indicator = aimIndicator.Get())
        if (indicator->gameObject()->activeSelf() != isActive)
            indicator->gameObject()->SetActive(isActive);
}

bool CharacterVfxController::IsAimIndicatorShown() const {
    auto* indicator = aimIndicator.Get();
    return indicator != nullptr && indicator->gameObject()->activeSelf();
}

void CharacterVfxController::SetActiveCharacterLight(bool isActive) {
    // isCharacterLightActive acts as a master switch: while it is false, as Init leaves it, a
    // request for on results in off. isLightOn holds the combined result even when there is no
    // light object.
    isLightOn = isActive && isCharacterLightActive;
    if (auto* light = characterLight.Get())
        light->SetActive(isLightOn);
}

// An empty path stands for "no effect known"; IsPlayable refuses it without asking the asset
// system.
std::string CharacterVfxController::HitPath() const {
    if (killerEquipment == nullptr || killerEquipment->Weapon() == nullptr)
        return {};
    return killerEquipment->Weapon()->VfxHitPath();
}

std::string CharacterVfxController::CatchingEffectPath() const {
    if (killerEquipment == nullptr || killerEquipment->CatchingEffect() == nullptr)
        return {};
    return killerEquipment->CatchingEffect()->VfxCatchingEffectPath();
}

// Checks that the asset can be located before a routine is started for it, and warns once for each
// pairing of effect kind and path.
bool CharacterVfxController::IsPlayable(const std::string& path, std::string_view what) {
    std::string error;
    if (!path.empty() && Platform::Assets::AssetSystem::Of(*GetRuntime()).Locate(path, &error) != nullptr)
        return true;
    // The kind is part of the key, so a path refused as "hit" and later as "catching" is reported
    // for both.
    std::string key = std::string(what) + ":" + path;
    if (refusedNames.insert(key).second)
        Engine::Log::Warning("[CharacterVfxController] no " + std::string(what) + " effect '" + path + "' on '" +
                             gameObject()->name() + "'; nothing plays" + (error.empty() ? "" : ": " + error));
    return false;
}

void CharacterVfxController::PlayHit() {
    // Stopping here, ahead of the checks, ends the previous hit effect even when no new one can be
    // played.
    Stop(Kind::Hit);
    if (killerEquipment == nullptr)
        return;
    // Killer equipment without a weapon still gets this far and ends in IsPlayable's warning;
    // missing equipment has already returned silently.
    std::string path = HitPath();
    if (IsPlayable(path, "hit"))
        Play(Kind::Hit, path, hitVfxContainer);
}

void CharacterVfxController::PlayDead() {
    Play(Kind::Dead, deadPath, deadVfxContainer);
}

void CharacterVfxController::PlayTransToObject() {
    // Shares the Trans slot with PlayTransToCharacter, so a change of direction ends the effect of
    // the earlier transformation.
    Play(Kind::Trans, transToObjectPath, hitVfxContainer);
}

void CharacterVfxController::PlayTransToCharacter() {
    Play(Kind::Trans, transToCharacterPath, hitVfxContainer);
}

void CharacterVfxController::PlayCatchingEffect() {
    Stop(Kind::CatchingEffect);
    // Equipment without a catching effect returns here, before IsPlayable could log a warning for
    // it.
    if (killerEquipment == nullptr || killerEquipment->CatchingEffect() == nullptr)
        return;
    std::string path = CatchingEffectPath();
    if (IsPlayable(path, "catching"))
        Play(Kind::CatchingEffect, path, deadVfxContainer);
}

void CharacterVfxController::StopHit() {
    Stop(Kind::Hit);
}
void CharacterVfxController::StopDead() {
    Stop(Kind::Dead);
}
void CharacterVfxController::StopTrans() {
    Stop(Kind::Trans);
}
void CharacterVfxController::StopCatchingEffect() {
    Stop(Kind::CatchingEffect);
}

void CharacterVfxController::Play(Kind kind, const std::string& path, const Engine::Ref<Engine::GameObject>& container) {
    // Runs before the helper is checked, so the old effect's routine is ended even if a new one
    // cannot start.
    Stop(kind);
    if (coroutineHelper == nullptr || !coroutineHelperLiveness || IsDestroyed())
        return;
    // The callback runs later, when the container reference may no longer be valid, so it captures
    // a copy of the Ref, and a Ref to this component in place of a bare this.
    Engine::Ref<Engine::GameObject> target = container;
    Engine::Ref<CharacterVfxController> self(this);
    auto routine = PlayVfxWithCallback(path, [self, target](Effects::VfxPoolObject<>* effect) {
        if (auto* owner = self.Get())
            owner->OnPlayVfx(effect, target, Engine::Vector3::zero);
        else if (effect != nullptr)
            effect->Stop();
    });
    // The same owner, this, is given to the helper here and in Stop.
    routines[static_cast<int>(kind)] = coroutineHelper->Play(std::move(routine), this);
}

void CharacterVfxController::Stop(Kind kind) {
    Engine::RoutineHandle& handle = routines[static_cast<int>(kind)];
    if (handle && coroutineHelper != nullptr && coroutineHelperLiveness)
        coroutineHelper->Stop(handle, this);
    // Cleared even when the helper is gone, so a dead handle is not offered to it later.
    handle = {};
}

void CharacterVfxController::OnPlayVfx(Effects::VfxPoolObject<>* effect, const Engine::Ref<Engine::GameObject>& container,
                                       const Engine::Vector3& position) {
    if (effect == nullptr)
        return;
    Engine::GameObject* parent = container.Get();
    if (parent == nullptr) {
        // Nowhere to show it: straight back to its pool.
        effect->Stop();
        return;
    }
    // Parent, position, rotation and layer are set before Play, so a pooled effect does not start
    // with the placement of its previous use. Taking the container's layer keeps it on the same
    // layer as the object it hangs from.
    effect->SetParent(&parent->transform());
    effect->SetPosition(position);
    effect->transform().SetLocalEulerAngles(Engine::Vector3::zero);
    effect->SetLayer(parent->layer());
    effect->Play();
}

}  // namespace Korvel::Hushling::Character
