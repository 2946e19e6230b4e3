/*
 * Sets the layer of an object and, on request, of everything below it. The overload taking a name
 * resolves it to a number once and hands over to the numeric one, which walks the hierarchy by
 * calling itself for each child.
 */
#include "game/core/utilities/TransformExtension.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Utilities {

void TransformExtension::SetLayer(Engine::Transform* transform, int layer, bool includeChildren) {
    if (transform == nullptr || transform->gameObject() == nullptr || transform->gameObject()->IsDestroyed())
        return;
    transform->gameObject()->SetLayer(layer);
    if (!includeChildren)
        return;
    // A copy: nothing here reparents, but the list must not move under the loop if a layer hook ever does.
    const auto children = transform->children();
    // Each call repeats the null and destroyed checks, so one destroyed child is skipped with its
    // subtree while its siblings still change.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        SetLayer(*it, layer, true);
}

void TransformExtension::SetLayer(Engine::Transform* transform, std::string_view layerName, bool includeChildren) {
    // Tested here as well as in the numeric overload, because the error text below reads the
    // object's name.
    if (transform == nullptr || transform->gameObject() == nullptr || transform->gameObject()->IsDestroyed())
        return;
    const int layer = Engine::LayerMask::NameToLayer(layerName);
    if (layer < 0) {
        Engine::Log::Error("TransformExtension.SetLayer: no layer named '" + std::string(layerName) + "' for '" +
                           transform->gameObject()->name() + "'");
        return;
    }
    SetLayer(transform, layer, includeChildren);
}

}  // namespace Korvel::Hushling::Utilities
