#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Weapon {

class WeaponController;

// Receives the animation events of the weapon's own clips: "PlayVfx" and "StopVfx" with the action "Catch" (exact
// case) show and hide the catch effect; any other action does nothing. Sits beside the weapon's animator. Main
// thread only.
class WeaponAnimationEventHandler final : public Engine::Component {
public:
    static constexpr std::string_view catchAction = "Catch";

    Engine::Ref<WeaponController> weaponController;

    void Fields(Engine::FieldVisitor& visitor) override;
    bool ReceiveNamedCall(std::string_view method, const std::string& argument) override;

    void PlayVfx(const std::string& action);
    void StopVfx(const std::string& action);
};

}  // namespace Korvel::Hushling::Weapon
