/*
 * Registers the concrete bullet as a component; its flight logic sits in the header's template.
 */
#include "game/players/collision/BulletCollisionController.h"

#include "platform/engine/ComponentRegistry.h"

namespace Korvel::Hushling::Players {

HUSHLING_REGISTER_COMPONENT(BulletCollisionController<>, "Korvel.Hushling.Players.BulletCollisionController")

}  // namespace Korvel::Hushling::Players
