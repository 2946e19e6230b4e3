#include "game/players/weapons/WeaponController.h"

#include "game/players/agents/PlayerController.h"
#include "platform/engine/ComponentRegistry.h"

namespace Korvel::Hushling::Weapon {

HUSHLING_REGISTER_COMPONENT(WeaponController, "Korvel.Hushling.Weapon.WeaponController")

void WeaponController::Init(Players::PlayerController* value) {
    player.Reset(value);
}

Engine::Task<> WeaponController::SetTransformToVfx() {
    return Engine::Task<>::FromResult();
}

void WeaponController::Dispose() {}

}  // namespace Korvel::Hushling::Weapon
