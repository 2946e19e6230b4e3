#pragma once

#include <string_view>

#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Utilities {

// Layer changes over a hierarchy.
class TransformExtension {
public:
    // Puts the transform's object on `layer` and, with includeChildren, every descendant too (children from the
    // last to the first). Nothing happens for a missing or destroyed transform.
    static void SetLayer(Engine::Transform* transform, int layer, bool includeChildren);
    // As above with the layer found by name; an unknown name is logged and changes nothing.
    static void SetLayer(Engine::Transform* transform, std::string_view layerName, bool includeChildren);
};

}  // namespace Korvel::Hushling::Utilities
