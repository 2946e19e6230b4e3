#include "tests/lobby/LobbyGame.h"

namespace LobbyTest {
namespace {

// Four guests quick-match into one room, get ready, and the host starts: every client counts down, the master
// draws the seeker and hands its role over, the backend starts the match, and every client raises MatchStarted
// with the lobby's stage and goes on to the gameplay.
TEST(LobbyScenario, FourGuestsQuickMatchIntoOneRoomAndStartTheMatch) {
    LobbyGame game(4, 4);
    for (int i = 0; i < game.Count(); ++i)
        game.Do(i, [](LobbyController& lobby) { lobby.MatchMaking(); });
    ASSERT_TRUE(game.RunUntil([&] { return game.All([&](int i) { return game.InRoom(i); }); }, 30))
        << "every guest reaches a room\n" << game.peers[0]->Lines() << "----\n" << game.peers[1]->Lines();
    const std::string roomId = game.Room(0)->GetRoomId();
    EXPECT_FALSE(roomId.empty());
    ASSERT_TRUE(game.RunUntil([&] {
        return game.All([&](int i) { return game.Room(i)->GetRoomId() == roomId && game.Room(i)->GetPlayerAmount() == 4; });
    }, 10)) << "one room, and every copy of its record lists the four";
    for (int i = 0; i < game.Count(); ++i) {
        EXPECT_FALSE(game.Lobby(i)->IsMatchMaking());
        EXPECT_EQ(game.Room(i)->GetMapId(), "random_stage_2x3");
        EXPECT_FALSE(game.Room(i)->IsPrivateRoom());
    }
    int host = -1;
    for (int i = 0; i < game.Count(); ++i)
        if (game.Room(i)->IsRoomMaster())
            host = i;
    ASSERT_GE(host, 0);

    for (int i = 0; i < game.Count(); ++i)
        game.As(i, [&] { game.Room(i)->SetReadyToStart(true); });
    ASSERT_TRUE(game.RunUntil([&] { return game.All([&](int i) { return game.Room(i)->IsAllPlayersReady(); }); }, 5));
    // The seeker drawn is the last one listed: the hand-over goes to another client than the host.
    game.As(host, [&] { game.MatchOf(host)->SetRandomSource([](int count) { return count - 1; }); });
    game.As(host, [&] { game.Room(host)->SetMatchReadyToStart(true); });

    ASSERT_TRUE(game.RunUntil([&] { return game.All([&](int i) { return !game.peers[i]->stages.empty(); }); }, 20))
        << "every client raises MatchStarted";
    int newMaster = -1;
    for (int i = 0; i < game.Count(); ++i) {
        SCOPED_TRACE(i);
        const Peer& peer = *game.peers[i];
        EXPECT_EQ(peer.stages, std::vector<std::string>{"random_stage_2x3"});
        ASSERT_GE(peer.countdown.size(), 3u) << "the countdown runs on every client";
        EXPECT_NEAR(peer.countdown.front(), 3.0f, 0.2f);
        EXPECT_EQ(peer.countdown.back(), 0.0f);
        for (std::size_t k = 1; k + 1 < peer.countdown.size(); ++k)
            EXPECT_NEAR(peer.countdown[k - 1] - peer.countdown[k], 1.0f, 0.05f) << "steps of one second";
        EXPECT_FALSE(game.Room(i)->GetMatchId().empty()) << "the backend's match id reached every copy";
        EXPECT_TRUE(peer.startFailures.empty());
        EXPECT_TRUE(peer.errors.empty()) << peer.errors.front();
        if (game.Room(i)->IsRoomMaster())
            newMaster = i;
    }
    ASSERT_GE(newMaster, 0);
    EXPECT_NE(newMaster, host) << "the master role went to the seeker";
    const auto teams = game.Room(newMaster)->GetPlayerTeamInfo();
    ASSERT_EQ(teams.size(), 4u);
    EXPECT_EQ(teams.front().PlayerId, game.peers[newMaster]->playerId) << "the new master is the first seeker";
    EXPECT_TRUE(game.RunUntil([&] {
        return game.All([&](int i) { return game.AppState(i) == GameStateType::GamePlaying; });
    }, 10)) << "every client loads the gameplay";

    // An end report the backend never answers gives up after its bound: "2000208" is shown, MatchEndFailed is
    // raised with it, and MatchEnded stays silent.
    const int reporter = (newMaster + 1) % game.Count();
    std::vector<std::string> failed;
    int ended = 0;
    game.As(reporter, [&] {
        SharedContext::Get<Korvel::Generic::NetworkBackend::NetworkBackendManager>()->OnFetchConfigStarted();
        RoomController* room = game.Room(reporter);
        room->MatchEndFailed.Subscribe(&failed, [&failed](const std::string& code) { failed.push_back(code); });
        room->MatchEnded.Subscribe(&ended, [&ended](const auto&) { ++ended; });
        NetworkBackend::ScoreForValidation score;
        score.SenderId = game.peers[reporter]->playerId;
        score.MatchId = room->GetMatchId();
        room->EndMatch(score);
    });
    game.Frames(static_cast<int>(25 / kFrame));
    EXPECT_TRUE(failed.empty()) << "still waiting before the bound";
    ASSERT_TRUE(game.RunUntil([&] { return !failed.empty(); }, 10));
    EXPECT_EQ(failed, std::vector<std::string>{"2000208"});
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(game.peers[reporter]->errors.back(), "2000208");
    game.As(reporter, [&] {
        game.Room(reporter)->MatchEndFailed.Unsubscribe(&failed);
        game.Room(reporter)->MatchEnded.Unsubscribe(&ended);
    });
}

// Over the stack's own room server (UDP, each client on the real clock) the room client exists only once the game
// first connects, after the boot scene's relay was enabled: the match still starts on both clients, teams and all.
TEST(LobbyScenario, TwoGuestsOverUdpStartAMatch) {
    LobbyGame game(2, 2, 1.0f, {}, true);
    game.PrivateRoom({0, 1});
    game.ReadyAll({0, 1});
    game.As(0, [&] { game.Room(0)->SetMatchReadyToStart(true); });
    ASSERT_TRUE(game.RunUntil([&] { return game.All([&](int i) { return !game.peers[i]->stages.empty(); }); }, 15))
        << game.peers[0]->Lines("RoomController") << game.peers[1]->Lines("RoomController");
    for (int i = 0; i < game.Count(); ++i) {
        EXPECT_EQ(game.peers[i]->stages, std::vector<std::string>{"random_stage_2x3"});
        EXPECT_TRUE(game.peers[i]->errors.empty()) << game.peers[i]->errors.front();
    }
    EXPECT_TRUE(game.RunUntil([&] {
        return game.All([&](int i) { return game.AppState(i) == GameStateType::GamePlaying; });
    }, 10));
}

// A private room is found by its code only: a wrong code is refused, the right one joins, and a full room refuses
// one more.
TEST(LobbyScenario, PrivateRoomByCodeWrongCodeAndFullRoom) {
    LobbyGame game(4, 3);
    game.Do(0, [](LobbyController& lobby) {
        lobby.SetPrivateRoom(true);
        lobby.CreateRoom();
    });
    ASSERT_TRUE(game.RunUntil([&] { return game.InRoom(0); }, 20));
    EXPECT_EQ(game.peers[0]->createFinished, std::vector<bool>{true});
    EXPECT_TRUE(game.Room(0)->IsPrivateRoom());
    EXPECT_TRUE(game.Room(0)->IsRoomMaster());
    const std::string code = game.Room(0)->GetRoomId();
    ASSERT_FALSE(code.empty());

    game.Do(1, [](LobbyController& lobby) { lobby.JoinRoom("ZZZZZZ"); });
    ASSERT_TRUE(game.RunUntil([&] { return !game.peers[1]->joinFinished.empty(); }, 20));
    EXPECT_EQ(game.peers[1]->joinFinished.front(), std::make_pair(false, true));
    EXPECT_FALSE(game.InRoom(1));
    EXPECT_FALSE(game.peers[1]->errors.empty()) << "the refusal is shown";

    for (int i : {1, 2})
        game.Do(i, [&](LobbyController& lobby) { lobby.JoinRoom(code); });
    ASSERT_TRUE(game.RunUntil([&] { return game.InRoom(1) && game.InRoom(2); }, 20));
    ASSERT_TRUE(game.RunUntil([&] {
        return game.All({0, 1, 2}, [&](int i) { return game.Room(i)->GetPlayerAmount() == 3; });
    }, 10));
    EXPECT_EQ(game.Room(2)->GetRoomId(), code);

    game.Do(3, [&](LobbyController& lobby) { lobby.JoinRoom(code); });
    ASSERT_TRUE(game.RunUntil([&] { return !game.peers[3]->joinFinished.empty(); }, 20));
    EXPECT_FALSE(game.peers[3]->joinFinished.front().first) << "the full room refuses a fourth player";
    EXPECT_FALSE(game.InRoom(3));
    game.Frames(30);
    EXPECT_EQ(game.Room(0)->GetPlayerAmount(), 3);

    // Leaving ends in LeftRoom and a closed connection.
    game.Do(2, [](LobbyController& lobby) { lobby.LeaveRoom(); });
    ASSERT_TRUE(game.RunUntil([&] { return game.peers[2]->leftRoom > 0; }, 15));
    EXPECT_FALSE(game.InRoom(2));
    ASSERT_TRUE(game.RunUntil([&] { return game.Room(0)->GetPlayerAmount() == 2; }, 5));
}

// A queue that never forms a group: the cancel offer comes after its delay, then the time-out ends matchmaking,
// raises the time-out event and CreateRoomFinished(false), and leaves the client disconnected and in no room.
TEST(LobbyScenario, MatchmakingThatFindsNoGroupTimesOut) {
    LobbyGame game(1, 4, 3.0f, [](nlohmann::ordered_json& info) {
        info["default_matchmaking_wait_time"] = 100000;
        info["matchmaking_cancel_able_after_sec"] = 2;
        info["matchmaking_timeout_sec"] = 6;
    });
    int cancelable = 0, timedOut = 0;
    game.As(0, [&] {
        LobbyController* lobby = game.Lobby(0);
        lobby->OnMatchMakingCancelable.Subscribe(&cancelable, [&cancelable] { ++cancelable; });
        lobby->OnMatchMakingTimeoutOrErrorOccured.Subscribe(&timedOut, [&timedOut] { ++timedOut; });
        lobby->MatchMaking();
    });
    ASSERT_TRUE(game.RunUntil([&] { return cancelable > 0; }, 3));
    EXPECT_EQ(timedOut, 0);
    EXPECT_TRUE(game.Lobby(0)->IsMatchMaking());
    ASSERT_TRUE(game.RunUntil([&] { return timedOut > 0; }, 5));
    game.Frames(30);
    EXPECT_EQ(cancelable, 1);
    EXPECT_EQ(timedOut, 1);
    EXPECT_FALSE(game.Lobby(0)->IsMatchMaking());
    EXPECT_EQ(game.peers[0]->createFinished, std::vector<bool>{false});
    EXPECT_FALSE(game.InRoom(0));
    EXPECT_EQ(game.MatchOf(0)->CurrentConnectStatus(), RavoDuzazMatchController::ConnectStatus::NotConnected);
    game.As(0, [&] {
        game.Lobby(0)->OnMatchMakingCancelable.Unsubscribe(&cancelable);
        game.Lobby(0)->OnMatchMakingTimeoutOrErrorOccured.Unsubscribe(&timedOut);
    });
}

}  // namespace
}  // namespace LobbyTest
