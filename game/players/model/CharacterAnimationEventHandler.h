#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Character {

// Receives the animation events of the character's clips, beside the character's animator, and turns them into
// model and effect changes at the frame the clip chose: "Hide", "Show", "ToObject", "ToCharacter", "Transparent",
// "Opaque", and "PlayVfx"/"StopVfx" with an action. A ghost's light never turns on through these events. An action
// it does not know is ignored and logged once. Main thread only.
class CharacterAnimationEventHandler : public Engine::Component {
public:
    static constexpr std::string_view hitAction = "Hit";
    static constexpr std::string_view deadAction = "Dead";
    static constexpr std::string_view catchAction = "Attack";
    static constexpr std::string_view reviveAction = "Revive";
    static constexpr std::string_view transToObjectAction = "TransToObject";
    static constexpr std::string_view transToCharacterAction = "TransToCharacter";
    static constexpr std::string_view catchingEffectAction = "CatchingEffect";

    // Editor field: playerController (path in the template).
    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Ref<Players::PlayerController> playerController;

    bool ReceiveNamedCall(std::string_view method, const std::string& argument) override;

    void Hide();
    void Show();
    void ToObject();
    void ToCharacter();
    void Transparent();
    void Opaque();
    void PlayVfx(const std::string& action);
    void StopVfx(const std::string& action);

private:
    void SetActiveCharacterLight(bool isActive);
    void PlayAttack();
    void LogUnknownAction(const std::string& action);

    std::set<std::string, std::less<>> unknownActions;
};

}  // namespace Korvel::Hushling::Character
