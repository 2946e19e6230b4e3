#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "game/players/avatar/AvatarPartType.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Avatar {

class AvatarAdditionalPart;

// One joint of a skeleton by body place.
struct AvatarPartMap {
    AvatarPartType::Serializable partType;
    Engine::Ref<Engine::GameObject> jnt;

    const AvatarPartType* PartType() const { return partType; }
    // None when the joint is gone.
    Engine::Transform* Jnt() const { return jnt ? &jnt->transform() : nullptr; }
};

// The skeleton of an avatar: where the combined skinned mesh goes, the root bone, the joints by body place and the
// extra parts hanging on them now. Main thread only.
class AvatarSkeleton final : public Engine::Component {
public:
    // Editor fields: meshContainer, rootBone (object paths) and partMap, a list of {"partType", "jnt"} with the
    // joint as a path below this object.
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::GameObject* MeshContainer() const { return meshContainer.Get(); }
    Engine::Transform* RootBone() const { return rootBone ? &rootBone->transform() : nullptr; }
    const std::vector<AvatarPartMap>& PartMap() const { return partMap; }
    const std::vector<Engine::Ref<AvatarAdditionalPart>>& AdditionalParts() const { return additionalParts; }

    // Replaces the extra parts: the old ones are destroyed; each new one hangs on the joint of its type (kept where
    // it is in the world, then its overrides applied, in the joint's layer); one whose type has no joint is
    // destroyed.
    void SetAdditionalParts(std::span<AvatarAdditionalPart* const> parts);
    void DestroyAdditionalPart();

    // The joint of a part type: the first entry of the map naming it; none without one.
    Engine::Transform* FindJoint(const AvatarPartType* type) const;

    // Counts the dressings started on this skeleton: a dressing that finds a later one started drops its result.
    uint64_t BeginDressing() { return ++dressingCount; }
    bool IsLatestDressing(uint64_t dressing) const { return dressing == dressingCount; }

    Engine::Ref<Engine::GameObject> meshContainer;
    Engine::Ref<Engine::GameObject> rootBone;

protected:
    void Awake() override;

private:
    void ResolvePartMap();

    nlohmann::json partMapData = nlohmann::json::array();
    std::vector<AvatarPartMap> partMap;
    std::vector<Engine::Ref<AvatarAdditionalPart>> additionalParts;
    uint64_t dressingCount = 0;
};

}  // namespace Korvel::Hushling::Avatar
