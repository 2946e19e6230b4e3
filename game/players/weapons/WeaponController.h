#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::Players {
class PlayerController;
class CharacterCollisionController;
}  // namespace Korvel::Hushling::Players

namespace Korvel::Hushling::Weapon {

class WeaponModelController;
class WeaponAnimationController;
class WeaponVfxController;

// The root of a weapon object, made from the weapon template that the player's weapon names and held in the
// character's weapon container. Its three parts are set on the template. The weapon finds the character it serves
// above itself: the model it fades with, the animation whose action starts it can follow, and the collision
// controller whose hit box places the catch effect. Main thread only.
class WeaponController final : public Engine::Component {
public:
    Engine::Ref<WeaponModelController> modelController;
    Engine::Ref<WeaponAnimationController> animationController;
    Engine::Ref<WeaponVfxController> vfxController;

    void Fields(Engine::FieldVisitor& visitor) override;

    WeaponModelController* ModelController() const { return modelController.Get(); }
    WeaponAnimationController* AnimationController() const { return animationController.Get(); }
    WeaponVfxController* VfxController() const { return vfxController.Get(); }

    // Binds the weapon to its owner: seats it in the container it was made under (when that has not been done),
    // follows the character's see-through, and sets up the attack.
    void Init(Players::PlayerController* player);
    // Completes once the character's hit box is made (at once without a character), then binds the catch effect
    // to it. Ends without binding when the weapon is destroyed meanwhile.
    Engine::Task<> SetTransformToVfx();
    // Releases what the weapon is bound to before its object is destroyed, the detached catch effect included.
    void Dispose();

    Players::PlayerController* Player() const { return playerController.Get(); }

private:
    Players::CharacterCollisionController* CharacterCollision() const;

    Engine::Ref<Players::PlayerController> playerController;
};

}  // namespace Korvel::Hushling::Weapon
