#pragma once

#include "platform/render/Renderer.h"

namespace Korvel::Platform::Render {

// Draws its object's MeshFilter mesh.
class MeshRenderer final : public Renderer {
public:
    Bounds localBounds() const override;
};

}  // namespace Korvel::Platform::Render
