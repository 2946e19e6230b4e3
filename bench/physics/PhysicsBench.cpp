// One 20 m ray cast into a 50-hit buffer over a 60 x 40 m stage of 2,000 box and capsule colliders: the cost of a
// line-of-sight or bullet test in a full match.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

using namespace Korvel::Engine;

namespace {
constexpr int colliderCount = 2000;
constexpr float stageX = 60.0f;
constexpr float stageZ = 40.0f;
constexpr float castLength = 20.0f;

struct Stage {
    // Declared before scope, which refers to it: members are built in this order and destroyed in
    // reverse, so the scope ends while its runtime still exists.
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    struct Ray {
        Vector3 origin;
        Vector3 direction;
    };
    // Origins and directions are drawn up front, so the timed loop pays for no random numbers or
    // trigonometry.
    std::vector<Ray> rays;

    Stage() {
        // The fixed seed gives the same build the same stage and rays on every run, which keeps
        // results comparable.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> x(0, stageX), z(0, stageZ), size(0.3f, 2.0f), turn(0, 360);
        for (int i = 0; i < colliderCount; ++i) {
            GameObject* go = GameObject::Create("Prop");
            go->transform().SetPosition(Vector3(x(random), 0.5f, z(random)));
            go->transform().SetRotation(Quaternion::Euler(0, turn(random), 0));
            // Even indices become boxes and odd ones capsules, 1,000 of each.
            if (i % 2 == 0) {
                go->AddComponent<BoxCollider>()->SetSize(Vector3(size(random), size(random), size(random)));
            } else {
                auto* capsule = go->AddComponent<CapsuleCollider>();
                // With size between 0.3 and 2.0, the radius runs from 0.09 to 0.6 and the height
                // from 0.45 to 3.0.
                capsule->SetRadius(size(random) * 0.3f);
                capsule->SetHeight(size(random) * 1.5f);
            }
        }
        // The count must stay a power of two, because the timed loop wraps its index with the mask
        // 1023.
        for (int i = 0; i < 1024; ++i) {
            float yaw = turn(random) * Mathf::Deg2Rad;
            // Sine and cosine of one yaw make a horizontal direction of unit length, so castLength
            // is a true distance in metres.
            rays.push_back({Vector3(x(random), 0.8f, z(random)), Vector3(std::sin(yaw), 0, std::cos(yaw))});
        }
        Physics::SyncTransforms();
    }
};

void BM_Raycast20mInto50Hits(benchmark::State& state) {
    Stage stage;
    std::array<RaycastHit, Physics::HitBufferSize> hits;
    size_t next = 0;
    int64_t found = 0;
    for (auto _ : state) {
        // Cycles through the rays without a division or a branch: index 1023 is followed by 1024 &
        // 1023 = 0.
        const auto& ray = stage.rays[next++ & 1023];
        int n = Physics::RaycastNonAlloc(ray.origin, ray.direction, hits, castLength);
        found += n;
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits_per_cast"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}
BENCHMARK(BM_Raycast20mInto50Hits);
}  // namespace

BENCHMARK_MAIN();
