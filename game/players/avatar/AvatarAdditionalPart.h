#pragma once

#include <string>

#include "game/players/avatar/AvatarPartType.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Korvel::Hushling::Avatar {

// The root of an extra part (an accessory, a tail, a set's special part): the joint it hangs on and the local pose
// it takes there. Every field is set on the template.
class AvatarAdditionalPart final : public Engine::Component {
public:
    // Editor fields: partType (an AvatarPartType value), overridePosition, position, overrideRotation, rotation
    // (Euler degrees), overrideScale, scale.
    void Fields(Engine::FieldVisitor& visitor) override;

    // None when the stored value names no part type.
    const AvatarPartType* PartType() const { return partType; }
    bool OverridePosition() const { return overridePosition; }
    const Engine::Vector3& Position() const { return position; }
    bool OverrideRotation() const { return overrideRotation; }
    const Engine::Vector3& Rotation() const { return rotation; }
    bool OverrideScale() const { return overrideScale; }
    const Engine::Vector3& Scale() const { return scale; }

    AvatarPartType::Serializable partType;
    bool overridePosition = false;
    Engine::Vector3 position{0, 0, 0};
    bool overrideRotation = false;
    Engine::Vector3 rotation{0, 0, 0};
    bool overrideScale = false;
    Engine::Vector3 scale{1, 1, 1};

private:
    std::string partTypeValue;
};

}  // namespace Korvel::Hushling::Avatar
