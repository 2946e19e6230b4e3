#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Runtime.h"
#include "platform/navigation/NavMeshTypes.h"
#include "platform/navigation/NavigationWorld.h"

namespace NavigationTest {

using Korvel::Engine::Matrix4x4;
using Korvel::Engine::Quaternion;
using Korvel::Engine::Vector3;
using namespace Korvel::Platform::Navigation;

// A box whose top face is at `top`, centred on (x, z).
inline BoxSource Block(float x, float z, Vector3 size, float top = 0.0f) {
    BoxSource b;
    b.matrix = Matrix4x4::Translate(Vector3(x, top - size.y * 0.5f, z));
    b.size = size;
    return b;
}

// A flat floor of the given extent with its top at y = 0, centred on the origin.
inline BoxSource Floor(float width, float depth) {
    return Block(0, 0, Vector3(width, 1, depth));
}

inline NavMeshBuildRequest Request(NavMeshBuildSources sources, Vector3 boundsSize = {30, 10, 30},
                                   Vector3 boundsCenter = {0, 0, 0}) {
    NavMeshBuildRequest r;
    r.bounds = Bounds{boundsCenter, boundsSize};
    r.sources = std::move(sources);
    return r;
}

// A runtime on the manual clock with its navigation world, current for the test's scope.
struct Scene {
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    NavigationWorld& world = NavigationWorld::Of(runtime);

    NavMeshDataHandle Register(const NavMeshBuildRequest& request) {
        return world.AddData(BuildNavMeshDataFor(request));
    }
    static std::shared_ptr<const NavMeshData> BuildNavMeshDataFor(const NavMeshBuildRequest& request);
    void Frames(int n) { runtime.StepFor(n, 1.0 / 50); }
};

}  // namespace NavigationTest
