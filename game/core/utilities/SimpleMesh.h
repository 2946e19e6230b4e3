#pragma once

#include <memory>

#include "platform/engine/Math.h"
#include "platform/render/Mesh.h"

namespace Korvel::Hushling::Utilities {

// A flat quad for ground indicators.
class SimpleMesh {
public:
    // A size x size quad in the plane y = -pivot.y, shifted by -pivot in x and z, facing up; texture coordinates
    // span it once.
    static std::shared_ptr<Platform::Render::Mesh> Plan(float size, const Engine::Vector3& pivot);
};

}  // namespace Korvel::Hushling::Utilities
