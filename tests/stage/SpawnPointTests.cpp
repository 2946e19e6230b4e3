/*
 * Checks how players are matched to spawn points and what happens when the points run out. Spawns
 * builds a controller whose points can be told apart by their x value, and Players makes the teams
 * and then the players that belong to them. Placement goes through StageController::PlacePlayers
 * for a whole list or SetPlayerToSpawnPoint for one player, and the tests read the result from the
 * player's position and from the booking kept under his id. The controller needs its point lists
 * filled before Init, and the teams must exist before anyone is placed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/match/rules/TeamController.h"
#include "game/players/agents/PlayerController.h"
#include "game/stage/controller/SpawnPointController.h"
#include "game/stage/controller/StageController.h"
#include "tests/players/PlayerFixture.h"
#include "tests/stage/StageTestWorld.h"

namespace {

using namespace StageTest;
using Korvel::Hushling::Players::PlayerController;
using Korvel::Hushling::Stage::SpawnPointController;
using Korvel::Hushling::Stage::StageController;
using Korvel::Hushling::Team::PlayerTeam;
using Korvel::Hushling::Team::TeamController;

// A spawn point controller with seeker points at x = 100, 101, ... and hider points at x = 200, 201, ..., each
// turned by its own yaw.
struct Spawns : World {
    SpawnPointController* spawns = nullptr;
    Spawns(int seekers, int hiders) {
        auto* root = Engine::GameObject::Create("SpawnPoints");
        spawns = root->AddComponent<SpawnPointController>();
        for (int i = 0; i < seekers; ++i) {
            auto* point = Child(root, "Seeker" + std::to_string(i), {100.0f + i, 0, 0});
            // Seeker 0 keeps yaw 0, seeker 1 gets 10, seeker 2 gets 20, so a test on rotation has
            // to use an index above 0 to prove anything.
            point->transform().SetEulerAngles({0, 10.0f * i, 0});
            spawns->seekerSpawnPoints.emplace_back(point);
        }
        for (int i = 0; i < hiders; ++i)
            spawns->hiderSpawnPoints.emplace_back(Child(root, "Hider" + std::to_string(i), {200.0f + i, 0, 0}));
        // Comes last, once both lists hold all their points.
        spawns->Init();
    }
};

struct Players {
    // Declared before the players, which are given its address: members are destroyed in reverse
    // order, so the teams outlive them.
    TeamController teams{nullptr, nullptr};
    std::vector<PlayersTest::PlayerHandle> owned;
    std::vector<PlayerController*> list;
    Players(const std::vector<std::string>& seekers, const std::vector<std::string>& hiders,
            const std::vector<std::string>& others = {}) {
        teams.CreateNewTeam(seekers, hiders);
        // The list keeps the order given by the test, seekers first, and is not sorted here. Ids
        // in `others` become players too, but are in neither team.
        for (const auto* group : {&seekers, &hiders, &others})
            for (const auto& id : *group) {
                owned.push_back(PlayersTest::MakePlayer(id, false, &teams));
                list.push_back(owned.back().get());
            }
    }
    PlayerController* Get(const std::string& id) const {
        // Gives null for an unknown id. The tests use the result directly, so they may ask only
        // for ids they passed in.
        for (auto* p : list)
            if (p->PlayerId() == id)
                return p;
        return nullptr;
    }
};

TEST(SpawnPoints, PlayersAreBookedInOrdinalIdOrderPerTeamAndOthersAreSkipped) {
    struct Case {
        const char* name;
        std::vector<std::string> seekers, hiders, others;
        // For example {"b", "a"} seek: "a" sorts first and takes x = 100, "b" takes 101. An x of 0
        // means the player was not moved.
        std::vector<std::pair<std::string, float>> expected;  // id -> x of the point he stands on
    };
    const Case cases[] = {
        {"b and a seek, d and c hide", {"b", "a"}, {"d", "c"}, {}, {{"a", 100}, {"b", 101}, {"c", 200}, {"d", 201}}},
        {"a player without a team is not placed and takes no point",
         {"s"},
         {"h2", "h1"},
         {"g0"},
         {{"g0", 0}, {"h1", 200}, {"h2", 201}, {"s", 100}}},
        {"ordinal order: capitals and digits before small letters",
         {"zed"},
         {"b", "B", "10", "9"},
         {},
         {{"10", 200}, {"9", 201}, {"B", 202}, {"b", 203}, {"zed", 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // More points than any case needs, so no point is reused and x shows the sort order alone.
        Spawns s(3, 8);
        Players players(c.seekers, c.hiders, c.others);
        StageController::PlacePlayers(players.list, *s.spawns);
        for (const auto& [id, x] : c.expected)
            EXPECT_EQ(players.Get(id)->Position().x, x) << id;
        EXPECT_EQ(s.spawns->BookedCount(), c.seekers.size() + c.hiders.size());
        EXPECT_EQ(s.spawns->BookedPoint("g0"), nullptr);
    }
}

TEST(SpawnPoints, APointGivesItsPositionAndRotation) {
    Spawns s(3, 8);
    Players players({"a", "b"}, {});
    StageController::PlacePlayers(players.list, *s.spawns);
    // "b" is second in id order and so gets index 1, at x = 101 with a yaw of 10 degrees.
    const auto* point = s.spawns->seekerSpawnPoints[1].Get();
    EXPECT_TRUE(Engine::ExactlyEqual(players.Get("b")->Position(), point->transform().position()));
    const Quaternion r = players.Get("b")->Rotation();
    const Quaternion expected = point->transform().rotation();
    EXPECT_EQ(r.x, expected.x);
    EXPECT_EQ(r.y, expected.y);
    EXPECT_EQ(r.w, expected.w);
}

TEST(SpawnPoints, MorePlayersThanPointsOrASecondPlacementReuseTheTeamsPointsInListOrder) {
    Spawns s(2, 2);
    // Four seekers share two points: s1 and s2 use them up, then s3 starts the list again at 100
    // and s4 follows at 101.
    Players players({"s1", "s2", "s3", "s4"}, {"h1"});
    StageController::PlacePlayers(players.list, *s.spawns);
    EXPECT_EQ(players.Get("s1")->Position().x, 100);
    EXPECT_EQ(players.Get("s2")->Position().x, 101);
    EXPECT_EQ(players.Get("s3")->Position().x, 100) << "reused from the start of the list";
    EXPECT_EQ(players.Get("s4")->Position().x, 101);
    EXPECT_TRUE(s.log.Contains(Engine::LogSeverity::Warning, "no free seeker point for s3"));
    // Placed again before a refill: the hider takes the next free point, with a warning.
    EXPECT_TRUE(s.spawns->SetPlayerToSpawnPoint(players.Get("h1"), PlayerTeam::Hider));
    // h1 held the point at 200. The second placement moves him on to 201 and replaces his booking
    // instead of adding another.
    EXPECT_EQ(players.Get("h1")->Position().x, 201);
    EXPECT_TRUE(s.log.Contains(Engine::LogSeverity::Warning, "h1 is placed again"));
    EXPECT_EQ(s.spawns->BookedPoint("h1"), s.spawns->hiderSpawnPoints[1].Get());
}

TEST(SpawnPoints, ATeamWithoutPointsIsRefusedWithoutThrowing) {
    // The one hider point is there to show that it is not lent to a seeker.
    Spawns s(0, 1);
    Players players({"s"}, {});
    EXPECT_FALSE(s.spawns->SetPlayerToSpawnPoint(players.Get("s"), PlayerTeam::Seeker));
    EXPECT_TRUE(s.log.Contains(Engine::LogSeverity::Error, "has no seeker point for s"));
    EXPECT_FALSE(s.spawns->SetPlayerToSpawnPoint(players.Get("s"), PlayerTeam::None));
}

}  // namespace
