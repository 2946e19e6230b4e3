// Building the random stage from a received layout, on the game's own asset manager and templates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/stage/controller/SpawnPointController.h"
#include "game/stage/generator/BaseObstacleAreaController.h"
#include "game/stage/generator/StageAreaController.h"
#include "game/stage/generator/StageGenerator.h"
#include "game/stage/navigation/NavMeshStageBuilder.h"
#include "tests/stage/StageTestWorld.h"

namespace {

using namespace StageTest;
namespace Stage = Korvel::Hushling::Stage;

// Compares each axis on its own with a tolerance of 1e-4, because a position that has gone through
// a rotation carries float rounding and rarely equals the round numbers written in a test.
bool Near(const Vector3& a, const Vector3& b) {
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
}

// A generator with `slots` slots along x and a mesh builder, in the booted game's scene.
struct LayoutStage : BootedGame {
    Stage::StageGenerator* generator = nullptr;
    Stage::NavMeshStageBuilder* builder = nullptr;
    // Initialised before the constructor body runs, so the capture is already in place while the
    // stage is being built.
    Engine::LogCapture log{game.runtime.Logs()};

    explicit LayoutStage(int slots = 1) {
        auto* root = Engine::GameObject::Create("Stage");
        generator = root->AddComponent<Stage::StageGenerator>();
        // Slots stand 20 apart: three slots give x = 0, 20 and 40. Slot 0 is at the origin, so a
        // world position under it needs no slot offset.
        for (int i = 0; i < slots; ++i)
            generator->areaPoints.emplace_back(World::Child(root, "Slot" + std::to_string(i), {20.0f * i, 0, 0}));
        builder = Engine::GameObject::Create("Builder")->AddComponent<Stage::NavMeshStageBuilder>();
        builder->buildBoundSize = {30, 10, 30};
        generator->stageNavMeshBuilder.Reset(builder);
    }
    // Runs before the members and the booted game are torn down, so the generator is disposed
    // while its runtime still exists.
    ~LayoutStage() { generator->Dispose(); }
};

// One area turned by 90 degrees whose circle zone holds a rock at (1, 0, 0) turned by 30 degrees.
Stage::StageGeneratorObjective TurnedShack() {
    // The area carries one obstacle list per zone: the first holds the rock, the second is empty.
    return {std::nullopt, {{"AreaOldShack", 90, {{{{"obs_rock_01", 1, 0, 0, 30}}}, {}}}}};
}

TEST(StageSetup, AnObstacleTurnsWithItsAreaButKeepsItsOwnWorldYaw) {
    LayoutStage s;
    s.generator->SetupStage(TurnedShack());
    // Sampled inside the predicate, at the very check that first sees the set-up completed.
    // Reading it later could let another frame build the mesh and hide the order of the two
    // events.
    bool meshAtCompletion = true;
    ASSERT_TRUE(s.FramesUntil([&] {
        if (s.generator->IsSetupStageCompleted()) {
            meshAtCompletion = s.builder->IsBuilt();
            return true;
        }
        return false;
    }));
    EXPECT_FALSE(meshAtCompletion) << "the set-up completes before the mesh exists";
    EXPECT_TRUE(s.log.Contains("SetupArea completed"));
    ASSERT_EQ(s.generator->AreaControllerList().size(), 1u);
    auto* area = s.generator->AreaControllerList()[0].Get();
    EXPECT_EQ(area->transform().parent(), &s.generator->areaPoints[0]->transform());
    EXPECT_NEAR(area->transform().eulerAngles().y, 90.0f, 1e-3f);
    auto* zone = area->obstacleAreaList[0].Get();
    ASSERT_EQ(zone->transform().childCount(), 1u);
    auto& rock = *zone->transform().GetChild(0);
    EXPECT_EQ(rock.gameObject()->name(), "obs_rock_01");
    EXPECT_TRUE(Near(rock.localPosition(), {1, 0, 0}));
    // The zone stands at (-1.5, 0, -1) in the area: (-0.5, 0, -1) turned by 90 degrees about y is (-1, 0, 0.5).
    EXPECT_TRUE(Near(rock.position(), {-1, 0, 0.5f})) << rock.position().x << " " << rock.position().z;
    // The yaw in the layout is a world yaw. Applied locally under the area's 90 degrees it would
    // come out as 120, so the rock's local yaw has to be -60 to give 30.
    EXPECT_NEAR(rock.eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_TRUE(area->obstacleAreaList[1]->IsSetupObstacleCompleted()) << "an empty zone is done at once";
    EXPECT_EQ(s.generator->GetSpawnPointController(), area->GetSpawnPointController());

    ASSERT_TRUE(s.FramesUntil([&] { return s.builder->IsBuilt(); }));
    // The mesh is built some frames after completion, hence the second wait before its sources are
    // counted.
    EXPECT_GE(s.builder->NavMeshSourcesList().size(), 2u) << "the floor and the rock";
    // A second layout after the set-up started is ignored.
    s.generator->SetupStage({std::nullopt, {{"AreaPond", 0, {{}, {}}}}});
    EXPECT_TRUE(s.log.Contains(Engine::LogSeverity::Warning, "a set-up has started; this layout is ignored"));
    EXPECT_EQ(s.generator->AreaControllerList().size(), 1u);
}

TEST(StageSetup, AShortLayoutIsLoggedAndNeverCompletes) {
    struct Case {
        const char* name;
        int slots;
        Stage::StageGeneratorObjective layout;
        const char* logged;
    };
    // TurnedShack() lists one area, so two slots leave one without data. AreaPond brings a single,
    // empty obstacle list: that serves zone 0 and leaves zone 1 with none, which differs from an
    // empty list.
    const Case cases[] = {
        {"fewer areas than slots", 2, TurnedShack(), "the layout has 1 areas for 2 slots"},
        {"fewer obstacle lists than zones", 1, {std::nullopt, {{"AreaPond", 0, {{}}}}}, "has no obstacles for zone 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutStage s(c.slots);
        s.generator->SetupStage(c.layout);
        // A fixed run of frames, since there is no event to wait for when the claim is that
        // nothing completes.
        s.game.Frames(120);
        EXPECT_FALSE(s.generator->IsSetupStageCompleted());
        EXPECT_FALSE(s.builder->IsBuilt());
        EXPECT_TRUE(s.log.Contains(c.logged));
    }
}

TEST(StageSetup, DisposeDuringTheSetUpStopsItAndLeavesNothingRunning) {
    LayoutStage s(3);
    Stage::StageGeneratorObjective layout = TurnedShack();
    layout.AreaDataList.push_back({"AreaPond", 0, {{}, {}}});
    layout.AreaDataList.push_back({"AreaStatue", 180, {{{{"obs_statue_01", 0, 0, 0, 0}}}, {}}});
    s.generator->SetupStage(layout);
    // Two frames start the work without finishing three areas. The assertion below guards that, as
    // the rest of the test means nothing once the set-up is done.
    s.game.Frames(2);
    ASSERT_FALSE(s.generator->IsSetupStageCompleted());
    auto instanced = [&] {
        size_t areas = 0;
        for (const auto& slot : s.generator->areaPoints)
            areas += slot->transform().childCount();
        return areas;
    };
    // Counted before Dispose, so an area that arrives afterwards and stays under its slot would
    // raise the later count.
    const size_t before = instanced();
    s.generator->Dispose();
    // Checked before another frame runs: Dispose drops the areas and the spawn point controller at
    // once.
    EXPECT_TRUE(s.generator->AreaControllerList().empty());
    EXPECT_EQ(s.generator->GetSpawnPointController(), nullptr);
    s.game.Frames(120);
    EXPECT_FALSE(s.generator->IsSetupStageCompleted());
    EXPECT_FALSE(s.builder->IsBuilt());
    EXPECT_FALSE(s.log.Contains("SetupArea completed"));
    EXPECT_EQ(instanced(), before) << "an area that lands after Dispose does not stay";
    // Disposed, the generator takes a layout again.
    s.generator->SetupStage(layout);
    EXPECT_TRUE(s.FramesUntil([&] { return s.generator->IsSetupStageCompleted(); }));
}

}  // namespace
