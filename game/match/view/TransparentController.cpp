/*
 * Fades scenery by comparing the occluders on the ray now with those of the last test. CheckVision
 * first prunes dead entries, then builds the new set: occluders already faded are moved over
 * untouched, new ones are started, and those left behind in the old set are told to fade back. Two
 * longer-lived caches remember which objects have a usable component and which do not, so a
 * repeated hit skips the component lookup. SetupTarget must supply both ends before a ray is cast.
 */
#include "game/match/view/TransparentController.h"

#include <iterator>

#include "game/match/view/ObjectKey.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"

namespace Korvel::Hushling::Transparent {

using View::ObjectKey;

namespace {
constexpr uint32_t EveryLayer = 0xFFFFFFFFu;
}

void TransparentController::SetupTarget(Engine::Transform* source, Engine::Transform* target) {
    sourceTransform.Reset(source != nullptr ? source->gameObject() : nullptr);
    targetTransform.Reset(target != nullptr ? target->gameObject() : nullptr);
}

void TransparentController::DropDead() {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    // This cache holds plain ids, so the runtime has to be asked whether each object lives; the
    // references in the other two turn empty by themselves.
    std::erase_if(cacheSimpleObject, [runtime](const auto& entry) { return !Engine::IsObjectAlive(runtime, entry.second); });
    std::erase_if(cacheTransparentObject, [](const auto& entry) { return !entry.second; });
    std::erase_if(cacheControllerById, [](const auto& entry) { return !entry.second; });
}

void TransparentController::CheckVision() {
    DropDead();
    std::unordered_map<uint64_t, Engine::Ref<TransparentObjectController>> current;
    if (!sourceTransform || !targetTransform)
        return;
    for (const auto& hit : RaycastVision()) {
        Engine::GameObject* object = hit.gameObject();
        if (object == nullptr || object->IsDestroyed())
            continue;
        const Engine::ObjectId id = object->Id();
        const uint64_t key = ObjectKey(id);
        // An object with several colliders can be hit more than once by one ray; the check against
        // the new set keeps its fade from being started twice.
        if (cacheSimpleObject.count(key) > 0 || current.count(key) > 0)
            continue;
        if (auto faded = cacheControllerById.find(key); faded != cacheControllerById.end()) {
            current.emplace(key, faded->second);
            // Taking the entry out of the old set is what spares it from the fade-back loop below,
            // and it needs no second Init.
            cacheControllerById.erase(faded);
            continue;
        }
        TransparentObjectController* controller = nullptr;
        if (TryGetTransparentController(object, id, controller)) {
            controller->Init();
            controller->Transparent(true, false);
            current.emplace(key, controller);
        }
    }
    // Only occluders the ray no longer meets remain here. If the last test held A and B and this
    // one hits B and C, B was moved, C was started and A now fades back.
    for (auto& [key, left] : cacheControllerById)
        if (auto* controller = left.Get())
            controller->Transparent(false, false);
    cacheControllerById = std::move(current);
}

std::vector<Engine::RaycastHit> TransparentController::RaycastVision() {
    std::vector<Engine::RaycastHit> hits;
    auto* source = sourceTransform.Get();
    auto* target = targetTransform.Get();
    if (source == nullptr || target == nullptr)
        return hits;
    const Engine::Vector3 origin = source->transform().position();
    // With the source at (0, 3.5, 0) and the target at (0, 0, 4), the raised target is (0, 0.5,
    // 4), the difference (0, -3, 4) and the distance 5.
    const Engine::Vector3 toTarget = CenterPosition(target->transform().position()) - origin;
    const float distance = toTarget.Magnitude();
    // Stops a zero distance, which has no direction to divide out, and NaN.
    if (!(distance > 0.0f))
        return hits;
    // The ray is only as long as the distance to the target, so scenery behind the player is not
    // hit. The result lands in a fixed member buffer, which bounds the number of hits one test can
    // see.
    int count = Engine::Physics::RaycastNonAlloc(origin, toTarget / distance, hitBuffer, distance, EveryLayer);
    hits.reserve(count);
    for (int i = 0; i < count; ++i)
        if (hitBuffer[i].collider != nullptr)
            hits.push_back(hitBuffer[i]);
    return hits;
}

bool TransparentController::TryGetTransparentController(Engine::GameObject* gameObject, Engine::ObjectId id,
                                                        TransparentObjectController*& controller) {
    const uint64_t key = ObjectKey(id);
    // The reference is tested as well as the key: if the component was destroyed while its object
    // lives on, the code falls through to a new lookup.
    if (auto cached = cacheTransparentObject.find(key); cached != cacheTransparentObject.end() && cached->second) {
        controller = cached->second.Get();
        return true;
    }
    auto* found = gameObject != nullptr ? gameObject->GetComponent<TransparentObjectController>() : nullptr;
    if (found != nullptr && !found->IsDestroyed() && found->IsTransparentable()) {
        // IsTransparentable is asked only on this first lookup; while the entry lives, a later
        // change of its answer goes unnoticed.
        cacheTransparentObject[key] = found;
        controller = found;
        return true;
    }
    // A local occluder is cached here too: it stays skipped for the match even when later unmarked.
    cacheSimpleObject[key] = id;
    controller = nullptr;
    return false;
}

bool TransparentController::IsFaded(Engine::ObjectId id) const {
    // Answers from the set left by the last CheckVision, so an occluder that is still fading back
    // already counts as not faded.
    auto it = cacheControllerById.find(ObjectKey(id));
    return it != cacheControllerById.end() && it->second;
}

bool TransparentController::IsSimple(Engine::ObjectId id) const {
    return cacheSimpleObject.count(ObjectKey(id)) > 0;
}

}  // namespace Korvel::Hushling::Transparent
