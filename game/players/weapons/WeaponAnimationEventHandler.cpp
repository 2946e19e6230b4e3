/*
 * Routes named animation events to the weapon's catch effect. ReceiveNamedCall picks the method by
 * name, and PlayVfx or StopVfx then reaches the effect through the weapon controller, doing
 * nothing when either is absent.
 */
#include "game/players/weapons/WeaponAnimationEventHandler.h"

#include "game/players/weapons/WeaponController.h"
#include "game/players/weapons/WeaponVfxController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"

namespace Korvel::Hushling::Weapon {

HUSHLING_REGISTER_COMPONENT(WeaponAnimationEventHandler, "Korvel.Hushling.Weapon.WeaponAnimationEventHandler")

void WeaponAnimationEventHandler::Fields(Engine::FieldVisitor& v) {
    v("weaponController", weaponController);
}

// The result tells whether the method name is known, not whether anything happened: "PlayVfx" with
// an argument other than "Catch" still returns true, while an unknown name returns false.
bool WeaponAnimationEventHandler::ReceiveNamedCall(std::string_view method, const std::string& argument) {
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

void WeaponAnimationEventHandler::PlayVfx(const std::string& action) {
    if (action != catchAction)
        return;
    if (WeaponController* weapon = weaponController.Get())
        if (WeaponVfxController* vfx = weapon->VfxController())
            vfx->PlayVfx();
}

void WeaponAnimationEventHandler::StopVfx(const std::string& action) {
    if (action != catchAction)
        return;
    if (WeaponController* weapon = weaponController.Get())
        if (WeaponVfxController* vfx = weapon->VfxController())
            vfx->StopVfx();
}

}  // namespace Korvel::Hushling::Weapon
