// Four game clients in one room of the loopback room service on one manual clock: one seeker and three hiders
// driven by scripted input through the first preparation phase. Only the hiders get offers; one picks, one tries a
// reroll, one waits and gets its first offer when the master closes the window; the three props then appear on
// every client. In a second run the master leaves as the phase runs out and the new master closes the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/backend/userdata/CurrencyId.h"
#include "game/devtools/input/ScriptedInputSource.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/rules/HidingObjectController.h"
#include "game/match/rules/HidingPropController.h"
#include "game/match/view/TransparentObjectController.h"
#include "game/players/input/InputController.h"
#include "game/players/input/InputData.h"
#include "game/players/model/CharacterModelController.h"
#include "platform/engine/GameObject.h"
#include "tests/gameplay/RoomGame.h"
#include "tests/scenarios/RoomPlayers.h"

namespace {

using namespace GameplayTest;
using DevTools::InputScript;
using DevTools::ScriptedInputSource;
using HidingObject::HidingObjectController;
using Korvel::Engine::GameObject;

// The short match with three choices at a time (the rest of the game data is the built-in one).
constexpr const char* kHidingMatch = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0,
                "max_hiding_object_choice": 3}
})";

// player2 picks its first offer, player3 asks for a reroll, player4 does nothing.
constexpr const char* kScript = R"({"players": {
  "player2": [{"step": "waitState", "state": 3}, {"step": "select-first"}],
  "player3": [{"step": "waitState", "state": 3}, {"step": "reroll"}]
}})";

// What one client's hiding-object controller raised and held.
struct Watch {
    std::vector<std::vector<std::string>> offers;
    bool waitingAtClose = false;  // still waiting for the master's close as PreDay1 was left
};

struct HidingGame {
    RoomGame g;
    std::vector<Watch> watch = std::vector<Watch>(kClients);

    HidingGame(const std::vector<std::string>& seekers, const std::vector<std::string>& hiders) {
        InputScript script;
        std::string error;
        EXPECT_TRUE(InputScript::TryParse(kScript, script, error)) << error;
        for (int i = 0; i < kClients; ++i)
            g.As(i, [&] {
                EXPECT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(kHidingMatch));
                GameObject* holder = GameObject::Create("ScriptedInput");
                Korvel::Engine::Object::DontDestroyOnLoad(holder);
                holder->AddComponent<ScriptedInputSource>()->SetScript(script);
            });
        EXPECT_TRUE(g.StartMatch(seekers, hiders));
        for (int i = 0; i < kClients; ++i) {
            auto* gameplay = g.peers[i]->gameplay.Get();
            HidingObjectController* hiding = gameplay->GetHidingObjectController();
            Watch* w = &watch[i];
            hiding->ChoiceUpdated.Subscribe(
                w, [w](Players::PlayerController*, const HidingObjectController::HidingObjectList& choices, bool) {
                    std::vector<std::string> ids;
                    for (const auto& c : choices)
                        ids.push_back(c->ID);
                    w->offers.push_back(ids);
                });
            gameplay->StateEnded.Subscribe(w, [w, hiding](int state) {
                if (state == GameplayState::PreDay1)
                    w->waitingAtClose = hiding->IsWaitingToVerify();
            });
        }
    }

    HidingObjectController* Hiding(int i) { return g.peers[i]->gameplay->GetHidingObjectController(); }
    // Client i's Select records of its own player: (id, auto-select).
    std::vector<std::pair<std::string, bool>> Selects(int i) {
        std::vector<std::pair<std::string, bool>> selects;
        g.As(i, [&] {
            GameInput::InputController::InputQueue inputs;
            if (SharedContext::Get<GameInput::InputController>()->TryGetInputs(g.peers[i]->id, inputs)) {
                for (const auto& record : inputs) {
                    if (const auto* select = dynamic_cast<const GameInput::SelectInputData*>(record.get()))
                        selects.emplace_back(select->HidingObjectId, select->IsAutoSelect);
                }
            }
        });
        return selects;
    }
    bool AllClosed(const std::vector<int>& who) {
        return g.All([&](int i) { return Hiding(i)->IsVerifyHidingObjectSuccess(); }, who);
    }
};

TEST(HidingScenario, OnlyHidersGetOffersAndEveryHiderEndsThePhaseAsAPropOnEveryClient) {
    HidingGame h({"player1"}, {"player2", "player3", "player4"});
    RoomGame& g = h.g;
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PreDay1; }); }, 20));
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return !h.watch[i].offers.empty(); }, {1, 2, 3}); }, 3));
    EXPECT_TRUE(h.watch[0].offers.empty()) << "the seeker is offered nothing";
    for (int i : {1, 2, 3}) {
        ASSERT_EQ(h.watch[i].offers[0].size(), 3u) << "client " << i;
        EXPECT_EQ(std::set<std::string>(h.watch[i].offers[0].begin(), h.watch[i].offers[0].end()).size(), 3u);
    }

    // player2's pick goes out at once; player3's reroll reaches no backend (this room has none), so it fails
    // as a request and changes nothing.
    ASSERT_TRUE(g.RunUntil([&] { return !h.Selects(1).empty(); }, 2));
    EXPECT_EQ(h.Selects(1)[0], std::make_pair(h.watch[1].offers[0][0], false));
    const std::vector<std::string> player3Offer = h.watch[2].offers[0];

    // The master closes the window as PreDay1 ends: it publishes at once, the others wait for its record.
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay1; }); }, 10));
    ASSERT_TRUE(g.RunUntil([&] { return h.AllClosed({0, 1, 2, 3}); }, 2));
    EXPECT_FALSE(h.watch[0].waitingAtClose) << "the master publishes in the frame it leaves the phase";
    for (int i : {1, 2, 3})
        EXPECT_TRUE(h.watch[i].waitingAtClose) << "client " << i << " waits for the master's record";
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(h.Hiding(i)->CurrentSelectionState(), GameplayState::PreDay1) << "client " << i;
        EXPECT_FALSE(h.Hiding(i)->IsWaitingToVerify()) << "client " << i;
    }
    EXPECT_EQ(h.watch[2].offers.size(), 1u) << "a failed reroll draws nothing";
    EXPECT_EQ(h.watch[2].offers[0], player3Offer);
    EXPECT_TRUE(h.Hiding(2)->CanReroll());
    EXPECT_EQ(h.Hiding(2)->RerollCount(), 0);
    // The hiders who did not pick take their first offer.
    for (int i : {2, 3}) {
        const auto selects = h.Selects(i);
        ASSERT_EQ(selects.size(), 1u) << "client " << i;
        EXPECT_EQ(selects[0], std::make_pair(h.watch[i].offers.back()[0], true)) << "client " << i;
    }
    EXPECT_TRUE(h.Selects(0).empty());

    // Each pick reached every client as a Select record, whose action loaded the prop on every copy; each hider
    // then turns into it from its own client, as the transform button sends it.
    std::map<std::string, std::string> picked = {{g.peers[1]->id, h.Selects(1)[0].first},
                                                 {g.peers[2]->id, h.Selects(2)[0].first},
                                                 {g.peers[3]->id, h.Selects(3)[0].first}};
    // The select action's own transform (to character form) runs its course first.
    auto settled = [&] {
        return g.All([&](int i) {
            bool all = true;
            g.As(i, [&] {
                for (const auto& [playerId, id] : picked) {
                    auto* copy = CopyOf(g, i, playerId);
                    all = all && copy->ModelController()->IsHidingObjectExist() && copy->IsInteractAble();
                }
            });
            return all;
        });
    };
    ASSERT_TRUE(g.RunUntil(settled, 5));
    g.Frames(30);
    for (int owner : {1, 2, 3})
        g.As(owner, [&] {
            SharedContext::Get<GameInput::InputController>()->Trans(g.peers[owner]->id, true, true);
        });
    auto dressed = [&] {
        return g.All([&](int i) {
            bool all = true;
            g.As(i, [&] {
                for (const auto& [playerId, id] : picked)
                    all = all && CopyOf(g, i, playerId)->ModelController()->IsHidingObjectExist() &&
                          CopyOf(g, i, playerId)->ModelController()->IsHidingObjectShown();
            });
            return all;
        });
    };
    ASSERT_TRUE(g.RunUntil(dressed, 5));
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            for (int owner : {1, 2, 3}) {
                auto* model = CopyOf(g, i, g.peers[owner]->id)->ModelController();
                auto* prop = model->HidingObject();
                EXPECT_NE(prop->gameObject()->name().find(picked[g.peers[owner]->id].substr(3)), std::string::npos);
                EXPECT_TRUE(model->IsHidingObjectShown());
                EXPECT_FALSE(model->IsCharacterShown());
                ASSERT_NE(prop->transparent.Get(), nullptr);
                EXPECT_EQ(prop->transparent->IsTransparentable(), i != owner)
                    << "client " << i << ", owner " << owner << ": only the owner's own copy is never faded";
            }
        });
}

TEST(HidingScenario, WhenTheMasterLeavesAsThePhaseRunsOutTheNewMasterClosesTheWindow) {
    // The master is a hider, so the match goes on without it.
    HidingGame h({"player2"}, {"player1", "player3", "player4"});
    RoomGame& g = h.g;
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PreDay1; }); }, 20));
    ASSERT_TRUE(g.RunUntil(
        [&] {
            const auto& ups = g.peers[0]->timeUps;
            return std::any_of(ups.begin(), ups.end(), [](const auto& u) { return u.first == GameplayState::PreDay1; });
        },
        10));
    g.As(0, [&] { EXPECT_TRUE(g.Client(0).LeaveRoom()); });

    const std::vector<int> rest = {1, 2, 3};
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay1; }, rest); },
                           10));
    ASSERT_TRUE(g.RunUntil([&] { return h.AllClosed(rest); }, 5));
    EXPECT_TRUE(g.Client(1).IsMasterClient());
    for (int i : rest)
        EXPECT_EQ(h.Hiding(i)->CurrentSelectionState(), GameplayState::PreDay1) << "client " << i;
    // player3 tried a reroll and player4 waited: both take their first offer; the seeker takes nothing.
    for (int i : {2, 3}) {
        const auto selects = h.Selects(i);
        ASSERT_EQ(selects.size(), 1u) << "client " << i;
        EXPECT_EQ(selects[0], std::make_pair(h.watch[i].offers.back()[0], true)) << "client " << i;
    }
    EXPECT_TRUE(h.Selects(1).empty());
}

}  // namespace
