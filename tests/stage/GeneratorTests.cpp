/*
 * Covers the making of a stage from the draw to the navigation mesh: choice and rotation of areas,
 * obstacle patterns, the checks on a layout, its trip through serialized text, area setup and the
 * mesh build. Random results are drawn many times and held against rules that apply to each draw,
 * not against fixed values. The checks on content and layout return a text that is empty when all
 * is well and otherwise names the problem. Small worlds build one component with its content in
 * code, and mesh tests step frames until the build lands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/match/protocol/GenerateStageActionData.h"
#include "game/stage/generator/BaseObstacleAreaController.h"
#include "game/stage/generator/ObstaclePatternController.h"
#include "game/stage/generator/StageAreaController.h"
#include "game/stage/generator/StageGenerator.h"
#include "game/stage/navigation/NavMeshStageBuilder.h"
#include "platform/engine/Random.h"
#include "tests/stage/StageTestWorld.h"

namespace {

using namespace StageTest;
namespace Stage = Korvel::Hushling::Stage;
using Stage::StageArea;
using Stage::StageAreaId;

// Stores the address of `id`, so the ID has to outlive the row; callers pass the static constants
// of StageAreaId. A pin of -1 leaves the slot to the draw.
StageArea Row(const StageAreaId& id, bool unique, int pin = -1, bool rotate = true) {
    StageArea row;
    row.AreaName = &id;
    row.IsUnique = unique;
    row.FixedPosition = pin;
    row.IsRotate = rotate;
    return row;
}

struct Generator : World {
    Stage::StageGenerator* generator = nullptr;
    explicit Generator(int slots, std::vector<StageArea> rows) {
        auto* root = Engine::GameObject::Create("Generator");
        generator = root->AddComponent<Stage::StageGenerator>();
        // The points are added in slot order, so entry i of a draw belongs to Slot i, which the
        // check of the pinned slot relies on.
        for (int i = 0; i < slots; ++i)
            generator->areaPoints.emplace_back(Child(root, "Slot" + std::to_string(i)));
        generator->availableArea = std::move(rows);
    }
};

// How often each area fills each slot over many draws.
std::map<std::string, int> Counts(const std::vector<const StageAreaId*>& ids) {
    // Tallies a single draw without regard to position: pond, statue, pond gives area_pond 2 and
    // area_statue 1.
    std::map<std::string, int> counts;
    for (const auto* id : ids)
        ++counts[std::string(id->Value())];
    return counts;
}

TEST(StageGeneration, RandomSelectAreaFollowsTheRowsRules) {
    const auto& A = StageAreaId::AreaOldShack;
    const auto& B = StageAreaId::AreaStatue;
    const auto& C = StageAreaId::AreaPond;
    const auto& X = StageAreaId::AreaCreepyTree;
    struct Case {
        const char* name;
        int slots;
        std::vector<StageArea> rows;
        std::map<std::string, int> exact;  // areas that come up exactly this often in every draw
        std::map<std::string, int> atLeast;
        int pinnedSlot;  // -1: none
        std::string pinned;
    };
    // Six slots: the pinned area takes slot 0, the other unique one takes one more, and the
    // repeatable pond fills the remaining four. Three slots with two repeatable areas: both appear
    // at least once and the third slot may be either. A pin to slot 7 of three drops that area, so
    // the pond fills all three.
    const Case cases[] = {
        {"unique pinned, unique, non-unique over six slots",
         6,
         {Row(A, true, 0), Row(B, true), Row(C, false)},
         {{"area_old_shack", 1}, {"area_statue", 1}, {"area_pond", 4}},
         {},
         0,
         "area_old_shack"},
        {"two non-unique rows over three slots",
         3,
         {Row(X, false), Row(C, false)},
         {},
         {{"area_creepy_tree", 1}, {"area_pond", 1}},
         -1,
         ""},
        {"a pin beyond the slots is never used and takes no slot",
         3,
         {Row(A, true, 7), Row(C, false)},
         {{"area_pond", 3}},
         {},
         -1,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Generator g(c.slots, c.rows);
        // The draws below need rows that can fill every slot, so the content check has to pass
        // first.
        EXPECT_EQ(g.generator->ContentProblem(), "");
        for (int draw = 0; draw < 200; ++draw) {
            auto ids = g.generator->RandomSelectArea();
            ASSERT_EQ(ids.size(), static_cast<size_t>(c.slots));
            auto counts = Counts(ids);
            // Looking up an area that was not drawn adds it with a count of 0, so a missing area
            // fails the comparison instead of the lookup.
            for (const auto& [area, n] : c.exact)
                EXPECT_EQ(counts[area], n) << area;
            for (const auto& [area, n] : c.atLeast)
                EXPECT_GE(counts[area], n) << area;
            if (c.pinnedSlot >= 0)
                EXPECT_EQ(ids[c.pinnedSlot]->Value(), c.pinned);
        }
    }
}

TEST(StageGeneration, RowsThatCannotMakeALayoutAreFoundBeforeAnyDraw) {
    const auto& A = StageAreaId::AreaOldShack;
    const auto& B = StageAreaId::AreaStatue;
    struct Case {
        const char* name;
        int slots;
        std::vector<StageArea> rows;
        const char* problem;
    };
    // Row takes an existing ID, so the unknown one is made from text here and the rest of the row
    // keeps its defaults.
    StageArea unknown;
    unknown.AreaName = StageAreaId::Serializable(std::optional<std::string>("area_moon"));
    // A unique row fills one slot at most, so two of them cannot cover three free slots when no
    // repeatable row is there to make up the difference.
    const Case cases[] = {
        {"two rows pinned to one slot", 2, {Row(A, true, 1), Row(B, true, 1)}, "two areas are pinned to slot 1"},
        {"unique rows short of the free slots", 3, {Row(A, true), Row(B, true)}, "cannot fill 3 free slots"},
        {"no rows", 1, {}, "cannot fill 1 free slots"},
        {"no slots", 0, {Row(A, false)}, "no area slots"},
        {"an unknown area", 1, {unknown}, "unknown area 'area_moon'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Generator g(c.slots, c.rows);
        EXPECT_NE(g.generator->ContentProblem().find(c.problem), std::string::npos) << g.generator->ContentProblem();
        // Init has to report the same problem as an error, so bad content shows up at the start
        // and not at the first draw.
        g.generator->Init(nullptr);
        EXPECT_TRUE(g.log.Contains(Engine::LogSeverity::Error, c.problem));
    }
}

TEST(StageGeneration, AnAreaThatMayNotTurnAlwaysHasRotationZero) {
    // The last argument is what differs: the pond may not turn, the statue may. The rotation is
    // looked up by area ID, so both rows have to be in the list.
    Generator g(1, {Row(StageAreaId::AreaPond, false, -1, false), Row(StageAreaId::AreaStatue, false)});
    bool turned = false;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(g.generator->GetRandomAreaRotation(&StageAreaId::AreaPond), 0.0f);
        const float r = g.generator->GetRandomAreaRotation(&StageAreaId::AreaStatue);
        EXPECT_TRUE(r == 0 || r == 90 || r == 180 || r == 270) << r;
        // Zero is also an allowed rotation for the statue, so without this flag the loop would
        // pass even if nothing ever turned.
        turned = turned || r != 0;
    }
    EXPECT_TRUE(turned);
}

struct Zone : World {
    Stage::CircleAreaController* zone = nullptr;
    Zone() {
        auto* go = Engine::GameObject::Create("Zone");
        // Placed away from the origin, so that a centre given in world space can be told from one
        // relative to the zone.
        go->transform().SetPosition({10, 0, 10});
        zone = go->AddComponent<Stage::CircleAreaController>();
    }
    void Obstacles(std::vector<std::pair<const Stage::ObstacleId*, float>> rows) {
        zone->availableObstacle.clear();
        for (auto [id, weight] : rows)
            zone->availableObstacle.push_back(Stage::Obstacle{id, weight});
        // Picks use running totals built from the rows, so the totals have to be rebuilt after
        // each change of the list.
        zone->SetupObstacleGenerateRate();
    }
};

TEST(StageGeneration, WeightsAddUpAndAPickTakesTheFirstRowThatReachesTheDraw) {
    Zone z;
    // Weights 1, 1 and 2 give the running totals 1, 2 and 4, and the last total is the upper end
    // of the draw.
    z.Obstacles({{&Stage::ObstacleId::Rock_01, 1}, {&Stage::ObstacleId::Bush_01, 1}, {&Stage::ObstacleId::Log_01, 2}});
    ASSERT_EQ(z.zone->ObstacleRandomRate().size(), 3u);
    EXPECT_EQ(z.zone->ObstacleRandomRate()[0].second, 1.0f);
    EXPECT_EQ(z.zone->ObstacleRandomRate()[1].second, 2.0f);
    EXPECT_EQ(z.zone->ObstacleRandomRate()[2].second, 4.0f);
    EXPECT_EQ(z.zone->MaxObstacleRandomRate(), 4.0f);
    // A draw that equals a total still belongs to the row ending there: 1 gives the rock, 1.5 and
    // 2 the bush, 2.5 and 4 the log. 4.5 lies above the last total and falls back to the first
    // row.
    const std::pair<float, const char*> picks[] = {{0, "obs_rock_01"},   {1, "obs_rock_01"},   {1.5f, "obs_bush_01"},
                                                   {2, "obs_bush_01"},   {2.5f, "obs_log_01"}, {4, "obs_log_01"},
                                                   {4.5f, "obs_rock_01"}};
    for (auto [r, name] : picks)
        EXPECT_EQ(z.zone->ObstacleAt(r), name) << "r = " << r;
}

TEST(StageGeneration, AZoneNoWiderThanTheSpacingHoldsExactlyOnePattern) {
    Zone z;
    // A radius of 1.5 makes the zone 3 wide, no more than the spacing, so only one centre is
    // expected although six are asked for.
    z.zone->radius = 1.5f;
    z.zone->rangeBetweenPattern = 3.0f;
    z.zone->patternAmount = 6;
    z.zone->availablePattern = {&Stage::ObstaclePatternType::SinglePattern};
    z.Obstacles({{&Stage::ObstacleId::Rock_01, 1}});
    for (int run = 0; run < 20; ++run) {
        // Without an asset manager the pattern loads fail; the centres are chosen before that.
        auto generating = z.zone->GeneratePattern();
        // Read without running a frame: the centre is already there when the call returns, even
        // though the task itself has failed.
        EXPECT_EQ(z.zone->RandomPatternPositions().size(), 1u);
        const Vector3 c = z.zone->RandomPatternPositions()[0];
        // The centre may lie anywhere in the circle around (10, 10); the small margin allows for
        // float rounding.
        EXPECT_LE(std::hypot(c.x - 10, c.z - 10), 1.5f + 1e-5f);
        EXPECT_TRUE(generating.IsFaulted());
    }
}

TEST(StageGeneration, AnObstacleStandsAtTheCentrePlusItsSpotPlusAGapAlongZWithAYawInRange) {
    Zone z;
    z.Obstacles({{&Stage::ObstacleId::Rock_01, 1}, {&Stage::ObstacleId::Tree_01, 3}});
    z.zone->gapBetweenObject = 0.3f;
    auto* patternObject = Engine::GameObject::Create("Pattern");
    auto* pattern = patternObject->AddComponent<Stage::ObstaclePatternController>();
    const Vector3 spots[] = {{0, 0, 1}, {-0.9f, 0.5f, -0.5f}, {0.9f, 0, -0.5f}};
    for (const Vector3& q : spots)
        pattern->patternPoints.emplace_back(World::Child(patternObject, "Spot", q));
    const Vector3 p{1.25f, 0, -2.5f};
    bool sawLowYaw = false, sawHighYaw = false;
    for (int run = 0; run < 300; ++run) {
        auto list = z.zone->GenerateObstacle(*pattern, p);
        ASSERT_EQ(list.size(), 3u);
        // One base rotation per pattern: some fixed rotation b with every yaw in [b, b + 360).
        bool oneBase = false;
        // Looks for one base that fits the whole pattern. Yaws 100 and 400 fit base 90, which
        // spans 90 to 449, while 0 and 629 fit none and would mean that the obstacles were turned
        // from different bases.
        for (float b : {0.0f, 90.0f, 180.0f, 270.0f}) {
            bool all = true;
            for (const auto& o : list)
                all = all && o.Rotate >= b && o.Rotate < b + 360;
            oneBase = oneBase || all;
        }
        EXPECT_TRUE(oneBase);
        for (size_t k = 0; k < list.size(); ++k) {
            const auto& o = list[k];
            EXPECT_TRUE(o.Id == "obs_rock_01" || o.Id == "obs_tree_01") << o.Id;
            // x and y can be compared exactly because both sides add the same two floats. The gap
            // along z is recovered by subtraction, so its limits need a small margin.
            EXPECT_EQ(o.PosX, p.x + spots[k].x);
            EXPECT_EQ(o.PosY, p.y + spots[k].y);
            const float g = o.PosZ - (p.z + spots[k].z);
            EXPECT_GE(g, -1e-6f);
            EXPECT_LE(g, 0.3f + 1e-6f);
            EXPECT_GE(o.Rotate, 0.0f);
            // The largest base is 270 and the largest whole turn on top of it is 359, which
            // together make 629.
            EXPECT_LE(o.Rotate, 629.0f);
            EXPECT_EQ(o.Rotate, std::floor(o.Rotate)) << "whole degrees";
            // A yaw below 90 is possible only with base 0, and one of 540 or more only with base
            // 270. Seeing both shows that the base really varies between patterns.
            sawLowYaw = sawLowYaw || o.Rotate < 90;
            sawHighYaw = sawHighYaw || o.Rotate >= 540;
        }
    }
    EXPECT_TRUE(sawLowYaw && sawHighYaw);
    // With a creation rate of 0 each spot stays empty, and the result is an empty list, not an
    // error.
    pattern->obstacleCreatedRate = 0;
    EXPECT_TRUE(z.zone->GenerateObstacle(*pattern, p).empty());
}

TEST(StageGeneration, ZoneContentThatCannotMakeObstaclesIsNamed) {
    Zone z;
    z.zone->availablePattern = {&Stage::ObstaclePatternType::SinglePattern};
    EXPECT_EQ(z.zone->ContentProblem(), "no availableObstacle");
    // A single row of weight 0 makes the total 0, which leaves no range to draw from, even though
    // the list is not empty.
    z.Obstacles({{&Stage::ObstacleId::Rock_01, 0}});
    EXPECT_EQ(z.zone->ContentProblem(), "the obstacle weights add up to no positive total");
    z.Obstacles({{&Stage::ObstacleId::Rock_01, 1}});
    EXPECT_EQ(z.zone->ContentProblem(), "");
    z.zone->availablePattern.clear();
    EXPECT_EQ(z.zone->ContentProblem(), "no availablePattern");
}

TEST(StageGeneration, TheSizeGateAcceptsLayoutsBelow32768Units) {
    Generator g(1, {Row(StageAreaId::AreaPond, false)});
    Korvel::Hushling::GameMode::GenerateStageActionData action(Korvel::Hushling::GameMode::NewRecord{}, {});
    for (size_t length : {size_t{0}, size_t{32767}, size_t{32768}, size_t{100000}}) {
        // Replaces the measurement, so the limit can be tested without building a layout of that
        // size. The length is captured by value and goes with the stored function.
        g.generator->measureLayoutLength = [length](const std::string&) { return length; };
        // 32767 is the last accepted length and 32768 the first refused one. The length is logged
        // in both cases.
        EXPECT_EQ(g.generator->IsActionDataValid(action), length < 32768) << length;
        EXPECT_TRUE(g.log.Contains("GenerateStage serialized data length: " + std::to_string(length)));
    }
    // The text has 11 bytes in UTF-8 but 2 + 1 + 1 + 2 = 6 units in UTF-16, so counting bytes
    // would give a different length.
    EXPECT_EQ(Stage::StageGenerator::Utf16Length("ab\xc3\xa9\xe0\xb8\x81\xf0\x9f\x98\x80"), 6u)
        << "two ASCII units, one each for the two- and three-byte letters, a surrogate pair for the emoji";
}

TEST(StageGeneration, AReceivedLayoutIsCheckedWholeBeforeAnythingIsBuilt) {
    struct Case {
        const char* name;
        Stage::StageGeneratorObjective layout;
        const char* problem;
    };
    const float nan = std::nanf("");
    // A layout names an area by its address, "AreaPond", so the ID "area_pond" is unknown here,
    // while obstacles do go by their ID. Each layout has one fault and is otherwise well formed.
    const Case cases[] = {
        {"an unknown area", {std::nullopt, {{"../AreaPond", 0, {}}}}, "unknown area '../AreaPond'"},
        {"an area id in place of its address", {std::nullopt, {{"area_pond", 0, {}}}}, "unknown area 'area_pond'"},
        {"an unknown obstacle",
         {std::nullopt, {{"AreaPond", 0, {{{{"obs_moon", 0, 0, 0, 0}}}}}}},
         "unknown obstacle 'obs_moon'"},
        {"a non-finite position",
         {std::nullopt, {{"AreaPond", 0, {{{{"obs_rock_01", nan, 0, 0, 0}}}}}}},
         "non-finite position"},
        {"a non-finite yaw", {std::nullopt, {{"AreaPond", INFINITY, {}}}}, "non-finite rotation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Stage::StageGenerator::LayoutProblem(c.layout).find(c.problem), std::string::npos)
            << Stage::StageGenerator::LayoutProblem(c.layout);
        // The generator's own rows are valid, so the refusal and the setup that never starts can
        // come only from the layout.
        Generator g(1, {Row(StageAreaId::AreaPond, false)});
        g.generator->SetupStage(c.layout);
        EXPECT_FALSE(g.generator->IsSetupStarted());
        EXPECT_TRUE(g.log.Contains(Engine::LogSeverity::Error, "the layout is refused"));
    }
    // The matching good case: without it, a check that refused every layout would pass this test.
    EXPECT_EQ(
        Stage::StageGenerator::LayoutProblem({std::nullopt, {{"AreaPond", 90, {{{{"obs_rock_01", 1, 0, 0, 30}}}}}}}),
        "");
}

TEST(StageGeneration, ALayoutTravelsWholeAndAForeignNestedTypeIsRefused) {
    using Korvel::Hushling::GameMode::BaseGameModeActionData;
    using Korvel::Hushling::GameMode::GenerateStageActionData;
    World w;
    // Mixes filled and empty zones, an empty zone in first and in last place, fractions and
    // negative values, so that lost entries or rounding would break the comparison below.
    const Stage::StageGeneratorObjective layout{
        std::nullopt,
        {{"AreaOldShack", 90, {{{{"obs_rock_01", 1.5f, 0, -2.25f, 30}, {"obs_tree_01", -0.1f, 0.2f, 3.3f, 629}}}, {}}},
         {"AreaPond", 0, {{}, {{{"obs_pond_01", 0, 0, 0, 0}}}}}}};
    GenerateStageActionData sent(Korvel::Hushling::GameMode::NewRecord{}, layout);
    std::string text;
    ASSERT_TRUE(sent.TrySerialize(text));
    std::string error;
    auto read = BaseGameModeActionData::TryRead(text, error);
    ASSERT_NE(read, nullptr) << error;
    // TryRead returns the base type, so the cast shows that the text was read back as the same
    // kind of record.
    auto* received = dynamic_cast<GenerateStageActionData*>(read.get());
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->StageGeneratorObjective, layout);

    const std::string own = R"("$type":"Korvel.Hushling.Stage.ObstacleData, HushlingGame")";
    const size_t at = text.find(own);
    // The replacement below needs a valid position, so a text without this exact type name has to
    // stop the test here.
    ASSERT_NE(at, std::string::npos);
    std::string forged = text;
    // Changes the type name of the first obstacle only. The text remains well formed, so the
    // refusal can come only from a type that does not belong in that place.
    forged.replace(at, own.size(), R"("$type":"Korvel.Hushling.Stage.AreaData, HushlingGame")");
    EXPECT_EQ(BaseGameModeActionData::TryRead(forged, error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(StageSetup, AnAreaWithoutZonesCompletesAtOnce) {
    World w;
    auto* area = Engine::GameObject::Create("Area")->AddComponent<Stage::StageAreaController>();
    // With no zones there is nothing to wait for, so the area is complete without a single frame.
    // Dispose takes the flag back.
    area->SetupAreaObstacleData({});
    EXPECT_TRUE(area->IsSetupAreaCompleted());
    area->Dispose();
    EXPECT_FALSE(area->IsSetupAreaCompleted());
}

TEST(StageNavMesh, TheBuildBoxIsSnappedToATenthOfItsSize) {
    World w;
    auto* builder = Engine::GameObject::Create("Builder")->AddComponent<Stage::NavMeshStageBuilder>();
    // The centre is rounded down to a multiple of a tenth of the size on each axis. Size 20 gives
    // steps of 2, so 13 becomes 12 and -7 becomes -8, not -6. In the last case the steps are 1, 4
    // and 3, so -0.1 becomes -1 and 25 becomes 24.
    const struct {
        Vector3 at, size, centre;
    } cases[] = {
        {{13, 0, -7}, {20, 20, 20}, {12, 0, -8}},
        {{0.5f, 3, 0}, {20, 20, 20}, {0, 2, 0}},
        {{-0.1f, 0, 25}, {10, 40, 30}, {-1, 0, 24}},
    };
    for (const auto& c : cases) {
        builder->transform().SetPosition(c.at);
        builder->buildBoundSize = c.size;
        const auto bounds = builder->QuantizedBounds();
        EXPECT_TRUE(Engine::ExactlyEqual(bounds.center, c.centre))
            << bounds.center.x << " " << bounds.center.y << " " << bounds.center.z;
        EXPECT_TRUE(Engine::ExactlyEqual(bounds.size, c.size));
    }
    const auto settings = builder->CreateBuildSetting();
    EXPECT_EQ(settings.agentTypeId, 0);
    EXPECT_EQ(settings.radius, 0.2f);
    EXPECT_EQ(settings.height, 1.5f);
    EXPECT_EQ(settings.maxSlope, 50.0f);
    EXPECT_EQ(settings.maxClimb, 0.35f);
    EXPECT_EQ(settings.minRegionArea, 4.0f);
}

// A builder over a 10 x 10 floor box; `Built` steps until its mesh is registered.
struct Builder : World {
    Stage::NavMeshStageBuilder* builder = nullptr;
    Builder(bool withFloor = true) {
        builder = Engine::GameObject::Create("Builder")->AddComponent<Stage::NavMeshStageBuilder>();
        if (withFloor) {
            auto* floor = Engine::GameObject::Create("Floor");
            // The box is 0.2 high and centred at -0.1, so its top face lies at y = 0.
            floor->transform().SetPosition({0, -0.1f, 0});
            floor->AddComponent<Stage::NavMeshBoxTag>()->size = {10, 0.2f, 10};
        }
        builder->Init();
        EXPECT_FALSE(builder->IsBuilt()) << "the build lands on a later frame";
        // A constructor can use EXPECT but not ASSERT, so a build that does not land within 10
        // frames is reported and the test still goes on.
        EXPECT_TRUE(FramesUntil([&] { return builder->IsBuilt(); }, 10));
    }
};

TEST(StageNavMesh, TheBuiltMeshIsRegisteredUntilDisposeRemovesItOnce) {
    Builder b;
    EXPECT_EQ(b.navigation.DataCount(), 1u);
    Korvel::Platform::Navigation::NavMeshHit hit;
    // The point is half a unit above the floor, within the search distance of 1, so it finds the
    // mesh.
    EXPECT_TRUE(b.navigation.SamplePosition({1, 0.5f, 1}, hit, 1.0f));
    EXPECT_EQ(b.builder->NavMeshSourcesList().size(), 1u);
    b.builder->Dispose();
    EXPECT_EQ(b.navigation.DataCount(), 0u);
    // The object is destroyed with its mesh already removed: the count has to stay at zero and the
    // warning must not appear.
    Engine::Object::Destroy(b.builder->gameObject());
    b.Frames(1);
    EXPECT_EQ(b.navigation.DataCount(), 0u);
    EXPECT_FALSE(b.log.Contains("was not dispose"));
}

TEST(StageNavMesh, DestroyedWithoutDisposeItWarnsAndRemovesItsMesh) {
    Builder b;
    Engine::Object::Destroy(b.builder->gameObject());
    // Destruction lands at the end of a frame, so the removal and the warning can be seen only
    // after this step.
    b.Frames(1);
    EXPECT_EQ(b.navigation.DataCount(), 0u);
    EXPECT_TRUE(b.log.Contains(Engine::LogSeverity::Warning,
                               "NavMeshStageBuilder [OnDestroy] This controller was not dispose."));
}

TEST(StageNavMesh, AStageWithoutSourcesBuildsAnEmptyMeshWithoutError) {
    Builder b(false);
    // An empty mesh is still a finished build: the data exists, and the fixture has already seen
    // IsBuilt turn true.
    EXPECT_TRUE(b.builder->NavMeshData()->Empty());
    EXPECT_EQ(b.log.Count(Engine::LogSeverity::Error), 0u);
    b.builder->Dispose();
}

}  // namespace
