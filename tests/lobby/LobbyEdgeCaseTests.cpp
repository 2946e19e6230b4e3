#include "tests/lobby/LobbyGame.h"

namespace LobbyTest {
namespace {

// The countdown to the room's start time: steps of one second and a last, shorter one, then zero; a start time
// already reached gives zero at once. Every client counts against the same shared clock.
TEST(LobbyEdgeCases, CountdownStepsFollowTheTimeLeft) {
    struct Case {
        float duration;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {2.4f, {2.4f, 1.4f, 0.4f, 0.0f}},
        {0.0f, {0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        LobbyGame game(2, 2, c.duration);
        game.PrivateRoom({0, 1});
        game.ReadyAll({0, 1});
        game.As(0, [&] { game.Room(0)->SetMatchReadyToStart(true); });
        ASSERT_TRUE(game.RunUntil([&] { return game.All([&](int i) { return !game.peers[i]->stages.empty(); }); }, 20));
        for (int i = 0; i < game.Count(); ++i) {
            SCOPED_TRACE(i);
            const auto& seen = game.peers[i]->countdown;
            ASSERT_EQ(seen.size(), c.expected.size());
            for (std::size_t k = 0; k < seen.size(); ++k)
                EXPECT_NEAR(seen[k], c.expected[k], 0.1f) << k;
            EXPECT_FALSE(game.peers[i]->countdownCancelled);
        }
    }
}

// Outside a room every query answers its empty value; a quick match that found its room never offers the cancel
// afterwards.
TEST(LobbyEdgeCases, QueriesOutsideARoomAndNoCancelOfferAfterMatchmaking) {
    LobbyGame game(2, 2, 3.0f, [](nlohmann::ordered_json& info) { info["matchmaking_cancel_able_after_sec"] = 2; });
    struct Query {
        const char* name;
        std::function<bool(RoomController&)> empty;
    };
    const Query queries[] = {
        {"room id", [](RoomController& r) { return r.GetRoomId().empty(); }},
        {"match id", [](RoomController& r) { return r.GetMatchId().empty(); }},
        {"map id", [](RoomController& r) { return r.GetMapId().empty(); }},
        {"player amount", [](RoomController& r) { return r.GetPlayerAmount() == 0; }},
        {"master level", [](RoomController& r) { return r.GetRoomMasterLevel() == 0; }},
        {"team list", [](RoomController& r) { return r.GetPlayerTeamInfo().empty(); }},
        {"private", [](RoomController& r) { return !r.IsPrivateRoom(); }},
        {"started", [](RoomController& r) { return !r.IsMatchStart(); }},
    };
    for (const auto& q : queries)
        EXPECT_TRUE(q.empty(*game.Room(0))) << q.name;
    EXPECT_FALSE(game.InRoom(0));

    int cancelable = 0;
    game.As(0, [&] { game.Lobby(0)->OnMatchMakingCancelable.Subscribe(&cancelable, [&cancelable] { ++cancelable; }); });
    game.QuickMatch({0, 1});
    EXPECT_FALSE(game.Lobby(0)->IsMatchMaking());
    game.Frames(3 * 60);
    EXPECT_EQ(cancelable, 0) << "matchmaking was over before the offer's delay";
    game.As(0, [&] { game.Lobby(0)->OnMatchMakingCancelable.Unsubscribe(&cancelable); });
}

// A join by code always sends the private password: a private room's code lets a player in, a public room's code
// does not (public rooms are found by matchmaking). Neither refusal nor join changes the room's kind.
TEST(LobbyEdgeCases, JoinByCodeSendsThePrivatePassword) {
    for (const bool isPrivate : {true, false}) {
        SCOPED_TRACE(isPrivate);
        LobbyGame game(2, 2);
        game.Do(0, [&](LobbyController& lobby) {
            lobby.SetPrivateRoom(isPrivate);
            lobby.CreateRoom();
        });
        ASSERT_TRUE(game.RunUntil([&] { return game.InRoom(0); }, 20));
        EXPECT_EQ(game.Room(0)->IsPrivateRoom(), isPrivate);
        const std::string code = game.Room(0)->GetRoomId();
        game.Do(1, [&](LobbyController& lobby) { lobby.JoinRoom(code); });
        ASSERT_TRUE(game.RunUntil([&] { return !game.peers[1]->joinFinished.empty(); }, 20));
        EXPECT_EQ(game.peers[1]->joinFinished.front(), std::make_pair(isPrivate, true));
        EXPECT_EQ(game.InRoom(1), isPrivate);
        game.Frames(10);
        EXPECT_EQ(game.Room(0)->GetPlayerAmount(), isPrivate ? 2 : 1);
        EXPECT_EQ(game.Room(0)->IsPrivateRoom(), isPrivate);
    }
}

}  // namespace
}  // namespace LobbyTest
