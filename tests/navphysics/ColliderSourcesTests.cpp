/*
 * Checks how physics colliders become the box and mesh sources that a navigation build takes. The
 * tests create colliders in a World, gather them with a query naming the scene, layer mask and
 * bounds, and compare the sizes, matrices and order of what comes out. Two tests call
 * CollectColliderSources directly. The last goes through PlugColliders, which hooks the gathering
 * into a navigation world until its token is removed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/navphysics/ColliderSources.h"
#include "platform/physics/Colliders.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Navigation;
using Korvel::Platform::NavPhysics::CollectColliderSources;
using Korvel::Platform::NavPhysics::PlugColliders;

namespace {

// GameObject::Create is given no runtime, so the scope has to make this one current first. The
// scope is declared after the runtime because it is built from it and must be destroyed before it.
struct World {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    // By default the mask takes all 32 layers. The bounds reach 50 m from the origin in x and z
    // and 10 m in y, enough to hold the objects these tests place.
    SourceQuery Query(uint32_t mask = 0xffffffffu) {
        return SourceQuery{runtime.Scenes().GetActiveScene(), mask, Bounds{{0, 0, 0}, {100, 20, 100}}};
    }
};

bool Near(const Vector3& a, const Vector3& b) {
    return Vector3::Distance(a, b) < 1e-4f;
}

}  // namespace

TEST(ColliderSources, ShapesBecomeBoxOrMeshSourcesWhereTheirCollidersAre) {
    // The collider comes from a function rather than a pointer because it can only be created once
    // the case's own World is current.
    struct Case {
        const char* name;
        std::function<Collider*()> make;
        size_t boxes, meshes;
        Vector3 size;  // of the box, when one
    };
    // The first rows cover shapes that yield a source, and the rows from the mesh collider without
    // a mesh onward must yield none.
    const Case cases[] = {
        {"box", [] {
             auto* box = GameObject::Create("Box")->AddComponent<BoxCollider>();
             box->SetSize({2, 3, 4});
             return box;
         }, 1, 0, {2, 3, 4}},
        {"sphere as its bounding box", [] {
             auto* sphere = GameObject::Create("Ball")->AddComponent<SphereCollider>();
             // A radius of 0.75 gives a box 1.5 wide on all three axes.
             sphere->SetRadius(0.75f);
             return sphere;
         }, 1, 0, {1.5f, 1.5f, 1.5f}},
        {"capsule along z as its bounding box", [] {
             auto* capsule = GameObject::Create("Pole")->AddComponent<CapsuleCollider>();
             // Direction 2 is the z axis, so the height of 3 shows up in the box's z, while x and
             // y keep the width of 1.
             capsule->SetDirection(2);
             capsule->SetHeight(3);
             return capsule;
         }, 1, 0, {1, 1, 3}},
        {"capsule shorter than its caps", [] {
             auto* capsule = GameObject::Create("Stub")->AddComponent<CapsuleCollider>();
             // The height of 0.2 is less than the two end caps need, so the box must not shrink
             // below the capsule's width of 1.
             capsule->SetHeight(0.2f);
             return capsule;
         }, 1, 0, {1, 1, 1}},
        {"mesh", [] {
             auto* mesh = GameObject::Create("Ramp")->AddComponent<MeshCollider>();
             mesh->SetMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2});
             return mesh;
         }, 0, 1, {}},
        {"mesh collider without a mesh", [] { return GameObject::Create("Hollow")->AddComponent<MeshCollider>(); },
         0, 0, {}},
        {"trigger", [] {
             auto* box = GameObject::Create("Zone")->AddComponent<BoxCollider>();
             box->SetIsTrigger(true);
             return box;
         }, 0, 0, {}},
        {"disabled", [] {
             auto* box = GameObject::Create("Off")->AddComponent<BoxCollider>();
             box->SetEnabled(false);
             return box;
         }, 0, 0, {}},
        {"inactive object", [] {
             auto* box = GameObject::Create("Asleep")->AddComponent<BoxCollider>();
             box->gameObject()->SetActive(false);
             return box;
         }, 0, 0, {}},
        {"layer off the mask", [] {
             auto* box = GameObject::Create("Elsewhere")->AddComponent<BoxCollider>();
             box->gameObject()->SetLayer(5);
             return box;
         }, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Collider* collider = c.make();
        // No frame is stepped after this move, so the matrices have to come from where the
        // transform is now and not from an earlier physics pose.
        collider->transform().SetPosition({3, 1, -2});
        NavMeshBuildSources sources;
        // The mask leaves out layer 5 alone, which is the layer the last case puts its box on.
        CollectColliderSources(w.runtime, w.Query(~(1u << 5)), sources);
        ASSERT_EQ(sources.boxes.size(), c.boxes);
        ASSERT_EQ(sources.meshes.size(), c.meshes);
        if (c.boxes == 1) {
            EXPECT_TRUE(Near(sources.boxes[0].size, c.size));
            // A box's matrix maps the local origin to its centre in the world, while the size is
            // carried separately.
            EXPECT_TRUE(Near(sources.boxes[0].matrix.MultiplyPoint({0, 0, 0}), {3, 1, -2}));
        }
        if (c.meshes == 1) {
            EXPECT_EQ(sources.meshes[0].indices, (std::vector<int>{0, 1, 2}));
            // The vertices stay in local space and the matrix places them: (1, 0, 0) moved by (3,
            // 1, -2) gives (4, 1, -2).
            EXPECT_TRUE(Near(sources.meshes[0].matrix.MultiplyPoint({1, 0, 0}), {4, 1, -2}));
        }
    }
}

TEST(ColliderSources, AChildColliderIsPlacedThroughItsParentsTurnAndScaleAroundItsCentre) {
    World w;
    GameObject* parent = GameObject::Create("Shed");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("Wall", &parent->transform());
    // Scaled by 2 and turned by 90 degrees, this offset puts the child 2 m from its parent along z
    // instead of 1 m along x.
    child->transform().SetLocalPosition({1, 0, 0});
    auto* box = child->AddComponent<BoxCollider>();
    box->SetCenter({0, 0.5f, 0});
    NavMeshBuildSources sources;
    CollectColliderSources(w.runtime, w.Query(), sources);
    ASSERT_EQ(sources.boxes.size(), 1u);
    // The matrix must already include the collider's centre, so a point given relative to the box
    // has to land where the child's transform puts centre plus point. For the zero point that is y
    // = 1, the 0.5 offset doubled by the parent's scale. The other two points would expose a wrong
    // turn or scale.
    for (const Vector3 corner : {Vector3(0.5f, 0.5f, 0.5f), Vector3(-0.5f, 0.5f, -0.5f), Vector3(0, 0, 0)})
        EXPECT_TRUE(Near(sources.boxes[0].matrix.MultiplyPoint(corner),
                         child->transform().TransformPoint(box->center() + corner)))
            << corner.x << " " << corner.y << " " << corner.z;
}

TEST(ColliderSources, OnlyTheQueriedScenesCollidersInCreationOrderReachAPluggedWorld) {
    World w;
    // The different sizes tell the two boxes apart, so the checks below can read the order from
    // size.x.
    GameObject::Create("First")->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    GameObject::Create("Second")->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    NavigationWorld& navigation = NavigationWorld::Of(w.runtime);
    const int token = PlugColliders(w.runtime, navigation);
    NavMeshBuildSources sources = navigation.CollectSources(w.Query());
    ASSERT_EQ(sources.boxes.size(), 2u);
    EXPECT_FLOAT_EQ(sources.boxes[0].size.x, 1.0f);
    EXPECT_FLOAT_EQ(sources.boxes[1].size.x, 2.0f);

    SourceQuery other = w.Query();
    // Nothing but the scene differs from the query above, so an empty result can only come from
    // the scene filter.
    other.scene = nullptr;
    EXPECT_TRUE(navigation.CollectSources(other).boxes.empty()) << "another scene's surface gets none of them";
    navigation.RemoveSourceCollector(token);
    // The colliders still exist, so the empty result shows that the plugged collector was the one
    // source of the boxes.
    EXPECT_TRUE(navigation.CollectSources(w.Query()).boxes.empty());
}
