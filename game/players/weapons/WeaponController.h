#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Weapon {

// The weapon object in a character's hand, on each weapon template. Main thread only.
class WeaponController : public Engine::Component {
public:
    // `player` is held by its id: a player gone since reads as none.
    void Init(Players::PlayerController* player);
    Engine::Task<> SetTransformToVfx();
    void Dispose();

    Players::PlayerController* Player() const { return player.Get(); }

private:
    Engine::Ref<Players::PlayerController> player;
};

}  // namespace Korvel::Hushling::Weapon
