#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshObstacle.h"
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
        auto data = BuildNavMeshData(request);
        EXPECT_TRUE(data->Succeeded()) << data->error;
        return world.AddData(data);
    }
    NavMeshAgent* Agent(Vector3 at, const char* name = "Agent") {
        auto* go = Korvel::Engine::GameObject::Create(name);
        go->transform().SetPosition(at);
        return go->AddComponent<NavMeshAgent>();
    }
    NavMeshObstacle* Obstacle(Vector3 at, Vector3 size, const char* name = "Obstacle") {
        auto* go = Korvel::Engine::GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* obstacle = go->AddComponent<NavMeshObstacle>();
        obstacle->size = size;
        return obstacle;
    }
    void Frames(int n) { runtime.StepFor(n, 1.0 / 50); }
    // Steps until `done` holds, at most `limit` frames; false when it never did.
    template <class F>
    bool FramesUntil(F&& done, int limit = 1000) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frames(1);
        }
        return done();
    }
    // For work on other threads: steps a frame per millisecond of real time until `done`, at most 30 s.
    template <class F>
    bool FramesUntilLanded(F&& done) {
        for (int i = 0; i < 30000; ++i) {
            if (done())
                return true;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

}  // namespace NavigationTest
