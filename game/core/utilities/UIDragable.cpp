/*
 * Registers the concrete drag component and converts screen points into a rect's own units,
 * measured from its pivot.
 */
#include "game/core/utilities/UIDragable.h"

#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Utilities::UIDragable<>, "Korvel.Hushling.Utilities.UIDragable")

namespace Korvel::Hushling::Utilities {

Engine::Vector2 ScreenPointToLocalPoint(const Platform::Ui::RectTransform& rect, Engine::Vector2 screenPoint) {
    const Platform::Ui::UiRect& world = rect.WorldRect();
    Engine::Vector2 scale = rect.WorldScale();
    if (scale.x == 0 || scale.y == 0)
        return {0, 0};
    // With x 100, width 200 and pivot 0.5 the pivot is at 200; screen x 260 at scale 2 then gives
    // 30.
    Engine::Vector2 pivotAt{world.x + world.width * rect.pivot.x, world.y + world.height * rect.pivot.y};
    return {(screenPoint.x - pivotAt.x) / scale.x, (screenPoint.y - pivotAt.y) / scale.y};
}

}  // namespace Korvel::Hushling::Utilities
