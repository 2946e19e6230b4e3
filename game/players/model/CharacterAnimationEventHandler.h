#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Component.h"

namespace Korvel::Hushling::Character {

// Receives the animation events of the character's clips, beside the character's animator. The attack clip's
// "PlayVfx" with "Attack" starts the attack of the weapon the character holds (the weapon below the character
// object); other actions and "StopVfx" do nothing here. Main thread only.
class CharacterAnimationEventHandler : public Engine::Component {
public:
    static constexpr std::string_view catchAction = "Attack";

    bool ReceiveNamedCall(std::string_view method, const std::string& argument) override;

    void PlayVfx(const std::string& action);
    void StopVfx(const std::string& action) {}
};

}  // namespace Korvel::Hushling::Character
