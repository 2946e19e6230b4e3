#pragma once

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Utilities {

// The candidate nearest a pivot, measured in the x-y plane only (z is ignored). Ties keep the list order;
// missing or destroyed candidates are passed over; an empty list gives nullptr.
class ObjectFinder {
public:
    static Engine::GameObject* FindNearest(const std::vector<Engine::GameObject*>& objects,
                                           const Engine::Vector3& pivot);

    template <class T>
    static T* FindNearest(const std::vector<T*>& components, const Engine::Vector3& pivot) {
        T* nearest = nullptr;
        float best = 0.0f;
        for (T* candidate : components) {
            if (candidate == nullptr || candidate->IsDestroyed())
                continue;
            const float d = PlanarSqrDistance(candidate->transform().position(), pivot);
            if (nearest == nullptr || d < best) {
                nearest = candidate;
                best = d;
            }
        }
        return nearest;
    }

    static float PlanarSqrDistance(const Engine::Vector3& a, const Engine::Vector3& b) {
        return Engine::Vector2(a.x - b.x, a.y - b.y).SqrMagnitude();
    }
};

}  // namespace Korvel::Hushling::Utilities
