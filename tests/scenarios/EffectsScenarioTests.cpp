// Four game clients in one room of the loopback room service on one manual clock, every player carrying the
// slingshot: the aim indicator shows on the seeker's own client only while the timed phases run and is gone at
// the result, and every character's light follows the stage's night on every client.
#include <gtest/gtest.h>

#include <string>

#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/model/CharacterVfxController.h"
#include "platform/engine/GameObject.h"
#include "tests/gameplay/RoomGame.h"
#include "tests/gameplay/StageTestSupport.h"
#include "tests/scenarios/RoomPlayers.h"

namespace {

using namespace GameplayTest;
using Korvel::Hushling::Character::CharacterVfxController;

constexpr const char* kRangedMatch = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0,
                "default_equipment": ["hat_cap_01", "upper_tshirt_01", "lower_jeans_01", "wp_slingshot_01",
                                      "ce_default_01", "booster_scanner_01", "booster_decoy_01"]}
})";

// Whether client i shows `playerId`'s aim indicator and light.
bool IndicatorShown(RoomGame& g, int i, const std::string& playerId) {
    bool shown = false;
    g.As(i, [&] {
        if (auto* player = CopyOf(g, i, playerId))
            if (auto* vfx = player->VfxController())
                shown = vfx->IsAimIndicatorShown();
    });
    return shown;
}
bool LightOn(RoomGame& g, int i, const std::string& playerId) {
    bool on = false;
    g.As(i, [&] {
        if (auto* player = CopyOf(g, i, playerId))
            if (auto* vfx = player->VfxController())
                on = vfx->characterLight && vfx->characterLight->activeSelf();
    });
    return on;
}

TEST(EffectsScenario, TheRangedSeekersIndicatorShowsOnItsOwnClientInTheDayAndTheLightsFollowTheNight) {
    RoomGame g;
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            ASSERT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(kRangedMatch));
            // Signed in, the match's stage choice reaches the fixed stage with its day cycle.
            SignIn(RoomGame::Root(), g.peers[i]->id);
        });
    ASSERT_TRUE(g.StartMatch({"player1"}, {"player2", "player3", "player4"}, "stage1"));
    const std::string seeker = g.peers[0]->id;
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay1; }); }, 40));
    g.Frames(3);
    for (int i = 0; i < kClients; ++i)
        for (int owner = 0; owner < kClients; ++owner)
            EXPECT_EQ(IndicatorShown(g, i, g.peers[owner]->id), i == 0 && owner == 0)
                << "client " << i << ", player " << g.peers[owner]->id;
    for (int i = 0; i < kClients; ++i)
        EXPECT_FALSE(LightOn(g, i, seeker)) << "client " << i << " by day";

    ASSERT_TRUE(
        g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayNight1; }); }, 20));
    g.Frames(3);
    EXPECT_TRUE(IndicatorShown(g, 0, seeker)) << "the night keeps it";
    for (int i = 0; i < kClients; ++i)
        for (int owner = 0; owner < kClients; ++owner)
            EXPECT_TRUE(LightOn(g, i, g.peers[owner]->id)) << "client " << i << ", player " << g.peers[owner]->id;

    ASSERT_TRUE(
        g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay2; }); }, 20));
    g.Frames(3);
    EXPECT_TRUE(IndicatorShown(g, 0, seeker));
    for (int i = 0; i < kClients; ++i)
        EXPECT_FALSE(LightOn(g, i, g.peers[1]->id)) << "client " << i << " in the second day";

    ASSERT_TRUE(g.RunUntil([&] { return g.MatchState(0) == GameplayState::Result; }, 20));
    g.Frames(2);
    EXPECT_FALSE(IndicatorShown(g, 0, seeker)) << "the result hides it";
}

}  // namespace
