#pragma once

#include "platform/engine/Math.h"

namespace Korvel::Platform::Render {

// A half line; the direction is kept unit length.
struct Ray {
    Engine::Vector3 origin;
    Engine::Vector3 direction{0, 0, 1};

    Ray() = default;
    Ray(const Engine::Vector3& origin, const Engine::Vector3& direction)
        : origin(origin), direction(direction.Normalized()) {}
    Engine::Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Korvel::Platform::Render
