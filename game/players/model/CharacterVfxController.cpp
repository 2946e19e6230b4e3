#include "game/players/model/CharacterVfxController.h"

#include "game/players/agents/PlayerController.h"
#include "platform/engine/ComponentRegistry.h"

namespace Korvel::Hushling::Character {

HUSHLING_REGISTER_COMPONENT(CharacterVfxController, "Korvel.Hushling.Character.CharacterVfxController")

void CharacterVfxController::Init(Players::PlayerController* value) {
    player.Reset(value);
}

void CharacterVfxController::Dispose() {
    player.Reset();
    isLightOn = false;
}

}  // namespace Korvel::Hushling::Character
