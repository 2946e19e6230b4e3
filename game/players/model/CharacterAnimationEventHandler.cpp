/*
 * Routes named calls from animation clips to the player, to its model and effect controllers and
 * to its weapon. ReceiveNamedCall chooses a method by name, and PlayVfx and StopVfx then choose by
 * action. The handlers look their targets up afresh through playerController and skip a missing
 * one quietly, so an event that fires while part of the character is absent leaves the rest
 * working. The state kept between calls is the set of unknown actions already reported.
 */
#include "game/players/model/CharacterAnimationEventHandler.h"

#include "game/players/agents/PlayerController.h"
#include "game/players/model/CharacterModelController.h"
#include "game/players/model/CharacterVfxController.h"
#include "game/players/weapons/WeaponAnimationController.h"
#include "game/players/weapons/WeaponController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Character {

HUSHLING_REGISTER_COMPONENT(CharacterAnimationEventHandler, "Korvel.Hushling.Character.CharacterAnimationEventHandler")

void CharacterAnimationEventHandler::Fields(Engine::FieldVisitor& visitor) {
    visitor("playerController", playerController);
}

bool CharacterAnimationEventHandler::ReceiveNamedCall(std::string_view method, const std::string& argument) {
    // Names match exactly, case included. The argument reaches PlayVfx and StopVfx; the other six
    // methods drop it. An unknown action still yields true, because the result says whether the
    // method name was known, not whether anything played.
    if (method == "PlayVfx")
        PlayVfx(argument);
    else if (method == "StopVfx")
        StopVfx(argument);
    else if (method == "Hide")
        Hide();
    else if (method == "Show")
        Show();
    else if (method == "ToObject")
        ToObject();
    else if (method == "ToCharacter")
        ToCharacter();
    else if (method == "Transparent")
        Transparent();
    else if (method == "Opaque")
        Opaque();
    else
        return false;
    return true;
}

// Goes through the player, unlike ToObject and ToCharacter, which speak to the model directly.
void CharacterAnimationEventHandler::Hide() {
    if (auto* player = playerController.Get())
        player->HideCharacter();
}

void CharacterAnimationEventHandler::Show() {
    if (auto* player = playerController.Get())
        player->ShowCharacter();
}

void CharacterAnimationEventHandler::ToObject() {
    if (auto* player = playerController.Get())
        if (auto* model = player->ModelController())
            model->ShowHidingObject();
}

void CharacterAnimationEventHandler::ToCharacter() {
    if (auto* player = playerController.Get())
        if (auto* model = player->ModelController())
            model->ShowCharacter();
}

// The second true asks for an immediate change, and the model passes the same pair on to the
// listeners of its TransparentUpdated event.
void CharacterAnimationEventHandler::Transparent() {
    if (auto* player = playerController.Get())
        if (auto* model = player->ModelController())
            model->Transparent(true, true);
}

void CharacterAnimationEventHandler::Opaque() {
    if (auto* player = playerController.Get())
        if (auto* model = player->ModelController())
            model->Transparent(false, true);
}

// Two conditions guard the light. Here a ghost turns a request for on into off (true && !true is
// false); the effect controller then also requires its own isCharacterLightActive. A request for
// off passes both unchanged.
void CharacterAnimationEventHandler::SetActiveCharacterLight(bool isActive) {
    if (auto* player = playerController.Get())
        if (auto* vfx = player->VfxController())
            vfx->SetActiveCharacterLight(isActive && !player->IsGhost());
}

void CharacterAnimationEventHandler::PlayAttack() {
    Weapon::WeaponController* weapon = nullptr;
    if (auto* player = playerController.Get())
        weapon = player->WeaponController();
    // Without a player the weapon is the one below the character object; destroyed weapons are not found, so
    // during a weapon change only the new one answers.
    if (weapon == nullptr)
        weapon = gameObject()->GetComponentInChildren<Weapon::WeaponController>(true);
    if (weapon != nullptr)
        if (auto* animation = weapon->AnimationController())
            animation->PlayAttack();
}

void CharacterAnimationEventHandler::PlayVfx(const std::string& action) {
    auto* player = playerController.Get();
    auto* vfx = player != nullptr ? player->VfxController() : nullptr;
    if (action == catchAction) {
        PlayAttack();
    } else if (action == hitAction) {
        // The light is handled apart from the vfx check below, since SetActiveCharacterLight does
        // its own lookup.
        SetActiveCharacterLight(false);
        if (vfx != nullptr)
            vfx->PlayHit();
    } else if (action == deadAction) {
        if (vfx != nullptr)
            vfx->PlayDead();
    } else if (action == transToObjectAction) {
        SetActiveCharacterLight(false);
        if (vfx != nullptr)
            vfx->PlayTransToObject();
    } else if (action == transToCharacterAction) {
        SetActiveCharacterLight(true);
        if (vfx != nullptr)
            vfx->PlayTransToCharacter();
    } else if (action == catchingEffectAction) {
        if (vfx != nullptr)
            vfx->PlayCatchingEffect();
    } else if (action == reviveAction) {
        // Revive starts no effect; it just asks for the light back after a hit or a change to an
        // object put it out.
        SetActiveCharacterLight(true);
    } else {
        LogUnknownAction(action);
    }
}

void CharacterAnimationEventHandler::StopVfx(const std::string& action) {
    auto* player = playerController.Get();
    auto* vfx = player != nullptr ? player->VfxController() : nullptr;
    if (action == hitAction) {
        if (vfx != nullptr)
            vfx->StopHit();
    } else if (action == deadAction) {
        if (vfx != nullptr)
            vfx->StopDead();
    } else if (action == transToObjectAction || action == transToCharacterAction) {
        // Both transformations share one slot in the effect controller, so the same stop serves
        // either.
        if (vfx != nullptr)
            vfx->StopTrans();
    } else if (action == catchingEffectAction) {
        if (vfx != nullptr)
            vfx->StopCatchingEffect();
    } else if (action != catchAction && action != reviveAction) {
        // Attack and Revive are known but have nothing to stop, so they pass without a warning.
        LogUnknownAction(action);
    }
}

void CharacterAnimationEventHandler::LogUnknownAction(const std::string& action) {
    // insert reports true on the first sight of an action, which keeps a looping clip from
    // flooding the log. The set is shared by PlayVfx and StopVfx but belongs to this component:
    // the same bad action in both gives one warning here, and another character gives its own.
    if (unknownActions.insert(action).second)
        Engine::Log::Warning("[CharacterAnimationEventHandler] unknown action '" + action + "' on '" +
                             gameObject()->name() + "'; ignored");
}

}  // namespace Korvel::Hushling::Character
