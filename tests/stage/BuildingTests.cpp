/*
 * Fires building triggers by hand, through the collision controller or straight at the building,
 * and checks what reaches the entering target, the building's parts and the log. A recording
 * target on a separate object stands for whoever walks in, and its local flag decides whether the
 * building's view changes as well. The fixture sets its references and runs one frame before a
 * test fires anything. The exploration test steps the same kind of world by frames to check the
 * speed, clamping and landing of a navigator object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/utilities/ColliderTrigger3DHelper.h"
#include "game/match/view/TransparentObjectController.h"
#include "game/stage/buildings/BaseExploreStage.h"
#include "game/stage/buildings/BuildingCollisionController.h"
#include "game/stage/buildings/BuildingController.h"
#include "game/stage/buildings/IBuildingHandler.h"
#include "game/stage/clues/StaticMarker.h"
#include "platform/engine/Layers.h"
#include "platform/physics/Colliders.h"
#include "tests/stage/StageTestWorld.h"

namespace {

using namespace Korvel::Hushling;
using namespace StageTest;

// Keeps the calls in order, so a test can check the enter flag together with the layer mapping and
// also see that no call came.
struct Target final : Engine::Component, Stage::IBuildingHandler {
    bool local = false;
    std::vector<std::pair<bool, std::string>> calls;
    bool IsBuildingTargetLocalPlayer() const override { return local; }
    void SetTriggerBuilding(bool isEnter, const std::string& mapping) override { calls.emplace_back(isEnter, mapping); }
};

// A building: its trigger, two listed parts and a see-through component with its collider.
struct BuildingWorld : World {
    // The order of these members matters: each initializer uses pointers declared above it, so the
    // root comes before its children and components.
    Engine::GameObject* root = Child(nullptr, "Building");
    Engine::GameObject* roof = Child(root, "Roof");
    Engine::GameObject* wall = Child(root, "Wall");
    Utilities::ColliderTrigger3DHelper* helper = root->AddComponent<Utilities::ColliderTrigger3DHelper>();
    Stage::BuildingCollisionController* collision = root->AddComponent<Stage::BuildingCollisionController>();
    Engine::BoxCollider* occluder = roof->AddComponent<Engine::BoxCollider>();
    Transparent::TransparentObjectController* seeThrough =
        roof->AddComponent<Transparent::TransparentObjectController>();
    Stage::BuildingController* building = nullptr;

    BuildingWorld() {
        collision->colliderHelper.Reset(helper);
        seeThrough->transparentCollider.Reset(occluder);
        // Added once the objects it refers to exist, and given its references before the frame
        // below, so whatever it does in that frame finds them set.
        building = root->AddComponent<Stage::BuildingController>();
        building->collisionController.Reset(collision);
        building->transparentObjectController.Reset(seeThrough);
        building->buildingComponentList = {Engine::Ref<Engine::GameObject>(roof), Engine::Ref<Engine::GameObject>(wall)};
        Frames(1);
    }
    Target* AddTarget(bool local) {
        auto* t = Child(nullptr, local ? "Me" : "Decoy")->AddComponent<Target>();
        t->local = local;
        return t;
    }
};

TEST(Buildings, ADecoyOnlyRemapsItsLayersTheLocalPlayerAlsoSwitchesTheView) {
    BuildingWorld w;
    auto* decoy = w.AddTarget(false);
    w.collision->OnTriggerArea(decoy->gameObject(), true);
    // The mapping is a format: with {0} replaced by a layer name, ClueMarker gives ClueMarker_IB,
    // the layer the marker test expects.
    EXPECT_EQ(decoy->calls, (std::vector<std::pair<bool, std::string>>{{true, "{0}_IB"}}));
    EXPECT_TRUE(w.roof->activeSelf());
    EXPECT_TRUE(w.occluder->enabled());

    auto* me = w.AddTarget(true);
    w.collision->OnTriggerArea(me->gameObject(), true);
    EXPECT_FALSE(w.roof->activeSelf());
    EXPECT_FALSE(w.wall->activeSelf());
    EXPECT_FALSE(w.occluder->enabled());
    w.collision->OnTriggerArea(me->gameObject(), false);
    EXPECT_TRUE(w.roof->activeSelf());
    EXPECT_TRUE(w.wall->activeSelf());
    EXPECT_TRUE(w.occluder->enabled());
    EXPECT_EQ(me->calls.back(), std::make_pair(false, std::string("{0}_IB")));
}

TEST(Buildings, MissingObjectsAndHandlersAreLoggedAndIgnored) {
    BuildingWorld w;
    w.collision->OnTriggerArea(nullptr, true);
    EXPECT_TRUE(w.log.Contains("[BuildingCollisionController] OnTriggerArea : Missing object"));
    // The rock exists but carries no handler, so it passes the collision controller's null check
    // and is turned away one step later, as the other log prefix shows.
    w.collision->OnTriggerArea(World::Child(nullptr, "Rock"), true);
    EXPECT_TRUE(w.log.Contains("[BuildingController] OnTriggerBuilding : Missing object"));
    EXPECT_TRUE(w.roof->activeSelf());
}

TEST(Buildings, ADestroyedBuildingHearsNoMoreTriggers) {
    BuildingWorld w;
    auto* me = w.AddTarget(true);
    // Only the building component goes. The collision controller on the same object stays and
    // still gets the trigger, so the empty call list shows that it no longer reaches the building.
    w.runtime.RequestDestroy(w.building);
    w.Frames(1);
    w.collision->OnTriggerArea(me->gameObject(), true);
    EXPECT_TRUE(me->calls.empty());
    EXPECT_TRUE(w.roof->activeSelf());
}

struct Explore final : Stage::BaseExploreStage {};

TEST(ExploreView, TheNavigatorIsClampedToTheBoundsAndLandsExactlyOnItsTarget) {
    World w;
    auto* object = World::Child(nullptr, "Explore");
    auto* explore = object->AddComponent<Explore>();
    auto* navigator = World::Child(nullptr, "Navigator", {5, 5, -5});
    explore->navigator.Reset(navigator);
    explore->horizontalBound = Engine::Vector2(0, 20);
    explore->verticalBound = Engine::Vector2(-30, 0);
    explore->moveSpeed = 10;
    explore->SetMove(true);
    EXPECT_EQ(explore->TargetPos(), Vector3(5, 5, -5)) << "standing still until moved";
    explore->MoveNavigator({100, 5, -100});
    // x 100 is cut to the horizontal limit 20 and z -100 to the vertical limit -30, so the
    // vertical bound acts on z. Height stays the navigator's own, as the later call with y 0
    // shows.
    EXPECT_EQ(explore->TargetPos(), Vector3(20, 5, -30));
    w.Frames(6);  // 0.1 s at 10 m/s
    const float moved = Vector3::Distance(navigator->transform().position(), Vector3(5, 5, -5));
    // The tolerance is smaller than one frame's step of about 0.17 m, so a frame too many or too
    // few fails.
    EXPECT_NEAR(moved, 1.0f, 0.05f);
    explore->MoveNavigator({5.1f, 0, -5});
    // Sixty frames could cover 10 m and the target is little more than 1 m away, so an exact match
    // means the last step stops at the target and does not overshoot.
    w.Frames(60);
    EXPECT_EQ(navigator->transform().position(), Vector3(5.1f, 5, -5)) << "exactly on the target";
    explore->SetMove(false);
    explore->MoveNavigator({0, 0, 0});
    w.Frames(10);
    EXPECT_EQ(navigator->transform().position(), Vector3(5.1f, 5, -5)) << "no drag, no move";
}

}  // namespace

namespace {

TEST(Buildings, AMarkerInsideMovesToTheInsideLayersAndBack) {
    BuildingWorld w;
    auto* object = World::Child(nullptr, "Marker");
    const int own = Engine::LayerMask::NameToLayer("ClueMarker");
    object->SetLayer(own);
    auto* marker = object->AddComponent<Stage::StaticMarker>();
    w.Frames(1);
    w.building->OnTriggerBuilding(marker, true);
    EXPECT_EQ(object->layer(), Engine::LayerMask::NameToLayer("ClueMarker_IB"));
    EXPECT_TRUE(w.roof->activeSelf()) << "a marker is not the local player";
    w.building->OnTriggerBuilding(marker, false);
    EXPECT_EQ(object->layer(), own);
}

}  // namespace
