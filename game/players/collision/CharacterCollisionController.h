#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}

namespace Korvel::Hushling::Players {

// The character's hit box for catching, made per weapon type. Without a hit box the queries answer that nothing
// is in it. Main thread only.
class CharacterCollisionController : public Engine::Component {
public:
    // Editor fields: firePointContainer, componentContainer (child objects of the character).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::GameObject> firePointContainer;
    Engine::Ref<Engine::GameObject> componentContainer;

    void Init(std::shared_ptr<const Equipment::EquipmentPreset> preset);
    bool IsHitboxCreateCompleted() const;
    Engine::Transform* GetHitboxTransform() const;  // null when none
    void ActivateHitbox();
    bool HaveHitboxInList() const;
    bool HaveHiderInHitbox() const;
    void ClearAllHiderInHitbox();
    bool TryGetHidersInHitbox(std::vector<std::string>& hiders);

    const std::shared_ptr<const Equipment::EquipmentPreset>& Preset() const { return preset; }

private:
    std::shared_ptr<const Equipment::EquipmentPreset> preset;
};

}  // namespace Korvel::Hushling::Players
