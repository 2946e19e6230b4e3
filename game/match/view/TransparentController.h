#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "game/match/view/TransparentObjectController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Physics.h"

namespace Korvel::Hushling::Transparent {

// The see-through test of one camera rig: every physics step a ray from the rig to the local player finds the
// scenery in between; occluders with a see-through component fade out, those no longer on the ray fade back.
// Lookups are cached by object id (slot and generation): an object without a usable component is never looked at
// again, and entries of destroyed objects are dropped at the next test. Main thread only.
class TransparentController {
public:
    static constexpr int maxOverlap = static_cast<int>(Engine::Physics::HitBufferSize);

    void SetupTarget(Engine::Transform* source, Engine::Transform* target);
    void CheckVision();
    // The ray from the source to the raised target, every layer, hits that have a collider.
    std::vector<Engine::RaycastHit> RaycastVision();
    bool TryGetTransparentController(Engine::GameObject* gameObject, Engine::ObjectId id,
                                     TransparentObjectController*& controller);
    static Engine::Vector3 CenterPosition(const Engine::Vector3& position) { return position + Engine::Vector3(0, 0.5f, 0); }

    // What the caches hold now, for the developer tools.
    bool IsFaded(Engine::ObjectId id) const;
    bool IsSimple(Engine::ObjectId id) const;
    size_t CachedCount() const { return cacheSimpleObject.size() + cacheTransparentObject.size(); }

private:
    void DropDead();

    Engine::Ref<Engine::GameObject> sourceTransform;
    Engine::Ref<Engine::GameObject> targetTransform;
    std::unordered_map<uint64_t, Engine::ObjectId> cacheSimpleObject;
    std::unordered_map<uint64_t, Engine::Ref<TransparentObjectController>> cacheTransparentObject;
    std::unordered_map<uint64_t, Engine::Ref<TransparentObjectController>> cacheControllerById;
    std::array<Engine::RaycastHit, Engine::Physics::HitBufferSize> hitBuffer{};
};

}  // namespace Korvel::Hushling::Transparent
