#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/animation/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Weapon {

class IActionStartedNotifier;

// Drives the weapon's animator: the attack ("attack-trigger", all other triggers reset first) when the
// character's attack clip asks for it, and per action the weapon's animation when it is subscribed to the
// character's action starts (Init does not subscribe). The animator is set on the weapon template. Main thread
// only.
class WeaponAnimationController final : public Engine::Component {
public:
    static const int32_t attackTriggerKey;

    Engine::Ref<Platform::Animation::Animator> animator;

    void Fields(Engine::FieldVisitor& visitor) override;

    void Init(IActionStartedNotifier* characterAnimation);
    // The table of weapon animations by action: Catch (3) plays the attack.
    void SetupAction();
    void Subscribe();
    void Unsubscribe();
    // Runs the action's entry; actions without one do nothing.
    void SelectAnimation(int action);
    void PlayAttack();
    void Dispose();

    bool IsSubscribed() const { return isSubscribed; }
    bool HasAction(int action) const { return actionByState.contains(action); }

private:
    void OnPlayActionStarted(int action) { SelectAnimation(action); }
    IActionStartedNotifier* CharacterAnimation() const;

    Engine::Ref<Engine::Component> characterAnimationOwner;
    IActionStartedNotifier* characterAnimationController = nullptr;
    std::map<int32_t, std::function<void()>> actionByState;
    bool isSubscribed = false;
};

}  // namespace Korvel::Hushling::Weapon
