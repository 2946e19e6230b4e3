#include "platform/navphysics/ColliderSources.h"

// Every runtime of the game, the program's and the tests', builds its navigation surfaces from its own physics
// colliders. game_core is linked whole wherever the game runs, so this initialiser always runs before main.
namespace {
[[maybe_unused]] const bool collidersFeedNavigation = (Korvel::Platform::NavPhysics::InstallColliderSources(), true);
}  // namespace
