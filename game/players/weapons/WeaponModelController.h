#pragma once

#include "game/match/view/ModelController.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Weapon {

class ITransparentNotifier;

// The weapon's model: seated in the character's weapon container at `defaultWeaponRotation` (local Euler degrees,
// a setting of the weapon template; zero when not set), every renderer of the weapon (inactive ones too) handed to
// the model base, and see-through whenever the character is. Main thread only.
class WeaponModelController final : public Model::ModelController {
public:
    Engine::Vector3 defaultWeaponRotation{0, 0, 0};

    void Fields(Engine::FieldVisitor& visitor) override;

    using ModelController::Init;
    // Follows the character model's see-through changes (`characterModel` may be null: nothing to follow).
    void Init(ITransparentNotifier* characterModel);
    // Makes the weapon a child of `container` at local position zero and `defaultWeaponRotation`, and hands every
    // renderer below it to the model base. A second seating in the same container changes nothing.
    void SetupWeapon(Engine::Transform* container);
    // The base's Dispose, then the subscription to the character model ends.
    void Dispose() override;

    bool IsSeated() const { return isSeated; }
    bool IsSubscribed() const { return isSubscribed; }

private:
    void Subscribe();
    void Unsubscribe();
    void OnTransparentUpdated(bool enable, bool immediate) { Transparent(enable, immediate); }
    ITransparentNotifier* CharacterModel() const;

    Engine::Ref<Engine::Component> characterModelController;
    ITransparentNotifier* characterModel = nullptr;
    Engine::Ref<Engine::GameObject> seatedIn;
    bool isSubscribed = false;
    bool isSeated = false;
};

}  // namespace Korvel::Hushling::Weapon
