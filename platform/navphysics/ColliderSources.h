#pragma once

#include "platform/navigation/NavMeshTypes.h"
#include "platform/navigation/NavigationWorld.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::NavPhysics {

// Appends the build sources of a runtime's physics colliders that match `query`: enabled, solid (triggers are
// volumes, not ground), on an active object of `query.scene` whose layer is in `query.layerMask`, in creation
// order so that a build stays a pure function of the scene. A box collider gives a box source, a mesh collider
// its triangles as a mesh source (none when it has no buildable mesh), spheres and capsules their bounding
// boxes. Poses are the objects' current local-to-world matrices, scale included.
void CollectColliderSources(Engine::Runtime& runtime, const Navigation::SourceQuery& query,
                            Navigation::NavMeshBuildSources& out);

// Registers the collector above with a runtime's navigation world; returns its token.
int PlugColliders(Engine::Runtime& runtime, Navigation::NavigationWorld& world);

// Makes every navigation world made from now on take its sources from its runtime's colliders. Safe to call more
// than once; to be called before main (a static initialiser of the program's own wiring) or before any runtime
// runs on another thread.
void InstallColliderSources();

}  // namespace Korvel::Platform::NavPhysics
