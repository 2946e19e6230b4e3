#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}

namespace Korvel::Hushling::Players {

class WeaponCollisionController;

// The character's catching part: it owns the weapon collision component made for the equipped weapon's kind (a
// melee hit box under the component container, or bullets from the fire point) and answers for it. Every client
// makes it and runs its catches; only the master's catch verification reads what it caught. Set on the character
// template: `firePointContainer` and `componentContainer`, child objects of the character. Main thread only.
class CharacterCollisionController : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> firePointContainer;
    Engine::Ref<Engine::GameObject> componentContainer;

    void Fields(Engine::FieldVisitor& visitor) override;

    // CreateHitbox(preset).
    void Init(std::shared_ptr<const Equipment::EquipmentPreset> preset);
    // Destroys the current weapon collision component and adds one for the preset's weapon kind: melee hangs its
    // hit box under the component container, range fires from the fire point. A preset without a weapon, or a
    // weapon of another kind, gets none (logged).
    void CreateHitbox(std::shared_ptr<const Equipment::EquipmentPreset> preset);

    // The queries of the current weapon collision component. Without one: nothing to wait for, no transform, no
    // catch, nothing caught.
    bool IsHitboxCreateCompleted() const;
    Engine::Transform* GetHitboxTransform() const;
    void ActivateHitbox();
    bool HaveHitboxInList() const;
    bool HaveHiderInHitbox() const;
    void ClearAllHiderInHitbox();
    bool TryGetHidersInHitbox(std::vector<std::string>& hiders);

    WeaponCollisionController* GetWeaponCollisionController() const { return weaponCollisionController.Get(); }
    // The preset of the last CreateHitbox.
    const std::shared_ptr<const Equipment::EquipmentPreset>& Preset() const { return preset; }

private:
    std::shared_ptr<const Equipment::EquipmentPreset> preset;
    Engine::Ref<WeaponCollisionController> weaponCollisionController;
};

}  // namespace Korvel::Hushling::Players
