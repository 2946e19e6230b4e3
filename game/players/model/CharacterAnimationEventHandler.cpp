#include "game/players/model/CharacterAnimationEventHandler.h"

#include "game/players/weapons/WeaponAnimationController.h"
#include "game/players/weapons/WeaponController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Character {

HUSHLING_REGISTER_COMPONENT(CharacterAnimationEventHandler, "Korvel.Hushling.Character.CharacterAnimationEventHandler")

bool CharacterAnimationEventHandler::ReceiveNamedCall(std::string_view method, const std::string& argument) {
    if (method == "PlayVfx") {
        PlayVfx(argument);
        return true;
    }
    if (method == "StopVfx") {
        StopVfx(argument);
        return true;
    }
    return false;
}

void CharacterAnimationEventHandler::PlayVfx(const std::string& action) {
    if (action != catchAction)
        return;
    // Destroyed weapons are not found, so during a weapon change only the new one answers.
    if (auto* weapon = gameObject()->GetComponentInChildren<Weapon::WeaponController>(true))
        if (auto* animation = weapon->AnimationController())
            animation->PlayAttack();
}

}  // namespace Korvel::Hushling::Character
