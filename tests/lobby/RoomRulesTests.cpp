/*
 * Each test gathers some clients of a LobbyGame in one private room, makes one of them act through
 * As or Do, and lets the others react with Frames or RunUntil. The checks then compare what
 * different clients hold: their own copies of the room record, often read through Entry, and the
 * events noted on each peer. Handlers subscribed in a test write to its local variables, which go
 * away before the game does, so each test unsubscribes them once it has its result.
 */
#include "game/core/sound/SoundID.h"
#include "game/core/utilities/JsonHelper.h"
#include "platform/rooms/RoomClient.h"
#include "tests/lobby/LobbyGame.h"

namespace LobbyTest {
namespace {

using NetworkMatch::PlayerTeamInfo;
using NetworkMatch::RoomInfo;

// Looks through the seekers first and then the hiders, and gives null for a null room or an actor
// in neither list. The pointer leads into the record's own list, so the tests look the entry up
// again after frames have run instead of keeping it.
const PlayerTeamInfo* Entry(const RoomInfo* room, int actor) {
    if (room == nullptr)
        return nullptr;
    for (const auto* list : {&room->SeekerTeamList, &room->HiderTeamList})
        for (const auto& p : *list)
            if (p.ActorNumber == actor)
                return &p;
    return nullptr;
}

// Records and messages from other clients are judged by the server-stamped sender and the game data's limits;
// what fails is logged and changes nothing.
TEST(RoomRules, ForgedRecordsAndMessagesChangeNothing) {
    LobbyGame game(3, 4);
    game.PrivateRoom({0, 1, 2});
    auto client = [&](int i) { return Korvel::Platform::Rooms::RoomNetwork::Of(*game.peers[i]->runtime).Client(); };
    const int actor1 = client(1)->LocalActorNumber();
    const int actor2 = client(2)->LocalActorNumber();
    auto masterCopy = [&] { return game.MatchOf(0)->CurrentRoomInfo(); };
    // Kept as a copy of the text, taken before any forging, so that later checks compare with the
    // true name and not with the live record.
    const std::string name2 = Entry(masterCopy(), actor2)->PlayerName;

    struct Case {
        const char* name;
        std::function<void(PlayerTeamInfo&)> forge;
    };
    const std::vector<Case> cases = {
        {"another actor's entry", [&](PlayerTeamInfo& p) { p.ActorNumber = actor2; p.PlayerName = "Impostor"; }},
        {"a claim of the master role", [](PlayerTeamInfo& p) { p.IsMasterClient = true; p.PlayerName = "Boss"; }},
        {"a name past the limit", [](PlayerTeamInfo& p) { p.PlayerName = std::string(40, 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.As(1, [&] {
            // Starting from the client's real entry means that only the forged fields differ from
            // a record that would be accepted.
            PlayerTeamInfo forged = *Entry(game.MatchOf(1)->CurrentRoomInfo(), actor1);
            c.forge(forged);
            std::string json;
            ASSERT_TRUE(Utilities::JsonHelper::TrySerialize(forged, json));
            // Written straight to the room client, past the lobby's own controllers, so it is the
            // receiving side that has to judge the entry.
            client(1)->SetLocalPlayerProperties({{"PlayerInfo", json}});
        });
        game.Frames(20);
        ASSERT_NE(masterCopy(), nullptr);
        EXPECT_EQ(masterCopy()->GetPlayerCount(), 3);
        ASSERT_NE(Entry(masterCopy(), actor1), nullptr);
        ASSERT_NE(Entry(masterCopy(), actor2), nullptr);
        EXPECT_EQ(Entry(masterCopy(), actor2)->PlayerName, name2);
        EXPECT_NE(Entry(masterCopy(), actor1)->PlayerName, "Boss");
        EXPECT_FALSE(Entry(masterCopy(), actor1)->IsMasterClient);
        // The forged name has 40 characters. Only the length is checked, so the test passes
        // whether the entry is dropped whole or its name is cut to 16.
        EXPECT_LE(Entry(masterCopy(), actor1)->PlayerName.size(), 16u);
    }

    // A ready request that names another actor than its sender is ignored.
    game.As(1, [&] {
        // The request carries the player id and actor number of client 2 but is raised by client
        // 1, so content and sender disagree. It goes to the master alone, which is why only the
        // master's copy is looked at.
        NetworkMatch::SetPlayerReadyData forged(game.peers[2]->playerId, actor2, true);
        client(1)->RaiseEvent(RavoDuzazMatchController::SetPlayerReadyEventCode, forged.Serialize(),
                              Korvel::Platform::Rooms::ReceiverGroup::MasterClient);
    });
    game.Frames(20);
    EXPECT_FALSE(Entry(masterCopy(), actor2)->IsReady);

    // A room record that does not read leaves every copy as it was, and raises nothing.
    int updates = 0;
    // Subscribed after the earlier cases have settled, so the count covers just the two bad
    // records that follow.
    game.As(2, [&] { game.Room(2)->RoomInfoUpdated.Subscribe(&updates, [&updates] { ++updates; }); });
    // Client 0 is the room's master, so the sender gives no ground for refusal here and the
    // unreadable text has to.
    game.As(0, [&] { client(0)->SetRoomProperties({{"RavoDuzazRoomProperty", true}, {"RoomInfo", "{not json"}}); });
    game.Frames(20);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(game.Room(2)->GetPlayerAmount(), 3);
    game.As(0, [&] {
        // This text is valid JSON, unlike the one before, so it must be turned down for the type
        // it names.
        client(0)->SetRoomProperties({{"RavoDuzazRoomProperty", true},
                                      {"RoomInfo", R"({"$type":"Korvel.Hushling.Other, HushlingGame"})"}});
    });
    game.Frames(20);
    EXPECT_EQ(updates, 0) << "a record of another type is no room record";
    EXPECT_EQ(game.Room(2)->GetPlayerAmount(), 3);
    game.As(2, [&] { game.Room(2)->RoomInfoUpdated.Unsubscribe(&updates); });

    // An end report before the match has started fails, and MatchEnded stays silent.
    std::vector<std::string> failed;
    int ended = 0;
    game.As(1, [&] {
        game.Room(1)->MatchEndFailed.Subscribe(&failed, [&failed](const std::string& code) { failed.push_back(code); });
        game.Room(1)->MatchEnded.Subscribe(&ended, [&ended](const auto&) { ++ended; });
        game.Room(1)->EndMatch(NetworkBackend::ScoreForValidation{});
    });
    game.Frames(5);
    EXPECT_EQ(failed, std::vector<std::string>{"9999999"});
    EXPECT_EQ(ended, 0);
    game.As(1, [&] {
        game.Room(1)->MatchEndFailed.Unsubscribe(&failed);
        game.Room(1)->MatchEnded.Unsubscribe(&ended);
    });
}

// The master's app paused during the countdown reopens the room with everybody not ready: the others stop
// counting with StartMatchFailed(MasterClientUnavailable), and a new player may join again.
TEST(RoomRules, APausedMasterCancelsTheCountdownAndReopensTheRoom) {
    LobbyGame game(4, 4, 5.0f);
    const std::string code = game.PrivateRoom({0, 1, 2});
    game.ReadyAll({0, 1, 2});
    game.As(0, [&] { game.Room(0)->SetMatchReadyToStart(true); });
    // Waiting for a first countdown value on all three makes sure that the join below meets a room
    // already counting, and that the pause interrupts a countdown that is running everywhere.
    ASSERT_TRUE(game.RunUntil([&] { return game.All({0, 1, 2}, [&](int i) { return !game.peers[i]->countdown.empty(); }); }, 3));

    // Closed while it counts down.
    game.Do(3, [&](LobbyController& lobby) { lobby.JoinRoom(code); });
    ASSERT_TRUE(game.RunUntil([&] { return !game.peers[3]->joinFinished.empty(); }, 10));
    EXPECT_FALSE(game.peers[3]->joinFinished.back().first) << "a room that counts down takes nobody";

    game.As(0, [&] { game.MatchOf(0)->HandleApplicationPause(true); });
    ASSERT_TRUE(game.RunUntil([&] { return game.peers[1]->countdownCancelled && game.peers[2]->countdownCancelled; }, 3));
    for (int i : {1, 2}) {
        // Comparing the whole list also proves that the failure was raised exactly once.
        EXPECT_EQ(game.peers[i]->startFailures, std::vector<ResultFailureCause>{ResultFailureCause::MasterClientUnavailable});
        EXPECT_FALSE(game.Room(i)->IsAllPlayersReady());
    }
    // At sixty frames a second this is six seconds, longer than the five second countdown, so a
    // countdown that had gone on unseen would have started its match by now.
    game.Frames(6 * 60);
    for (int i : {0, 1, 2})
        EXPECT_TRUE(game.peers[i]->stages.empty()) << "no match starts";

    game.As(0, [&] { game.MatchOf(0)->HandleApplicationPause(false); });
    game.peers[3]->joinFinished.clear();
    game.Do(3, [&](LobbyController& lobby) { lobby.JoinRoom(code); });
    ASSERT_TRUE(game.RunUntil([&] { return game.InRoom(3); }, 10)) << "the room is open again";
}

// A player whose join reached the room just before the host pressed start comes into the record during the
// countdown: every client stops counting without StartMatchFailed, and the room waits again with everybody not
// ready.
TEST(RoomRules, AJoinerDuringTheCountdownCancelsItQuietly) {
    LobbyGame game(4, 4, 5.0f);
    const std::string code = game.PrivateRoom({0, 1, 2});
    game.ReadyAll({0, 1, 2});
    // Client 3 connects ahead of time, so that the join itself is the only step left when the race
    // with the host's start is set up.
    game.As(3, [&] { game.MatchOf(3)->ConnectToServer(); });
    ASSERT_TRUE(game.RunUntil([&] {
        return game.MatchOf(3)->CurrentConnectStatus() == RavoDuzazMatchController::ConnectStatus::ServerConnected;
    }, 5));
    game.As(3, [&] { Korvel::Platform::Rooms::RoomNetwork::Of(*game.peers[3]->runtime).Client()->JoinRoom(code); });
    // One frame lets the join go out ahead of the start. With more frames the joiner could be in
    // the record before the countdown begins, and with none the start could close the room first.
    game.Frames(1);
    game.As(0, [&] { game.Room(0)->SetMatchReadyToStart(true); });
    ASSERT_TRUE(game.RunUntil([&] {
        return game.All({0, 1, 2}, [&](int i) { return game.peers[i]->countdownCancelled; });
    }, 3)) << "the countdown stops on every client";
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        // Shows that the countdown had really begun, so the cancellation is not that of a start
        // that never happened.
        EXPECT_FALSE(game.peers[i]->countdown.empty());
        EXPECT_TRUE(game.peers[i]->startFailures.empty()) << "quietly";
    }
    ASSERT_TRUE(game.RunUntil([&] { return game.All([&](int i) { return game.Room(i)->GetPlayerAmount() == 4; }); }, 3));
    game.Frames(6 * 60);
    for (int i = 0; i < game.Count(); ++i) {
        EXPECT_TRUE(game.peers[i]->stages.empty()) << "no match starts";
        EXPECT_FALSE(game.Room(i)->IsAllPlayersReady());
        EXPECT_FALSE(game.MatchOf(i)->CurrentRoomInfo()->isMatchReadyToStart);
    }
}

// A host that presses ready the moment its room exists stays ready: the late echo of its own "PlayerInfo" does
// not undo it, nor does a joiner's entry.
TEST(RoomRules, AHostReadyAtOnceStaysReady) {
    LobbyGame game(2, 2);
    game.Do(0, [](LobbyController& lobby) {
        lobby.SetPrivateRoom(true);
        lobby.CreateRoom();
    });
    ASSERT_TRUE(game.RunUntil([&] { return game.InRoom(0) && !game.Room(0)->GetRoomId().empty(); }, 20));
    game.As(0, [&] { game.Room(0)->SetReadyToStart(true); });
    // These frames give the echo of the host's own entry time to come back after the ready flag
    // was set.
    game.Frames(30);
    EXPECT_TRUE(game.Room(0)->IsLocalPlayerReady());
    const std::string code = game.Room(0)->GetRoomId();
    game.Do(1, [&](LobbyController& lobby) { lobby.JoinRoom(code); });
    ASSERT_TRUE(game.RunUntil([&] { return game.Room(1)->GetPlayerAmount() == 2; }, 20));
    game.Frames(30);
    for (int i : {0, 1}) {
        // Both copies are searched with client 0's actor number, so each round looks at the same
        // player as a different client sees it.
        const auto* host = Entry(game.MatchOf(i)->CurrentRoomInfo(),
                                 Korvel::Platform::Rooms::RoomNetwork::Of(*game.peers[0]->runtime).Client()->LocalActorNumber());
        ASSERT_NE(host, nullptr) << i;
        EXPECT_TRUE(host->IsReady) << "client " << i << "'s copy";
    }
}

// Too few unpaused players for the game data's minimum: the draw fails with PlayersNotEnough and "2000213".
TEST(RoomRules, TheSeekerDrawNeedsEnoughUnpausedPlayers) {
    // With a minimum of 3 and three players in the room, one pause leaves 3 - 1 = 2 who can be
    // drawn, one too few.
    LobbyGame game(3, 4, 3.0f, [](nlohmann::ordered_json& info) { info["min_player_per_room"] = 3; });
    game.PrivateRoom({0, 1, 2});
    game.As(2, [&] { game.MatchOf(2)->HandleApplicationPause(true); });
    // The draw runs on the master's knowledge, so the test waits until the pause has reached
    // client 0. Before that, all three would still count.
    ASSERT_TRUE(game.RunUntil([&] {
        const auto* pause = game.MatchOf(0)->CurrentPauseInfo();
        return pause != nullptr && pause->PausedPlayerIds.size() == 1;
    }, 3));
    std::vector<NetworkMatch::RoomOperationResult> results;
    game.As(0, [&] {
        game.MatchOf(0)->OnStartMatchResult.Subscribe(&results, [&results](const auto& r) { results.push_back(r); });
        game.MatchOf(0)->SelectSeeker();
        // Unsubscribing right after the call means that the result has to be raised within
        // SelectSeeker itself, not in a later frame.
        game.MatchOf(0)->OnStartMatchResult.Unsubscribe(&results);
    });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].FailureCause, ResultFailureCause::PlayersNotEnough);
    EXPECT_EQ(results[0].ErrorCode, "2000213");
    EXPECT_EQ(game.peers[0]->errors.back(), "2000213");
    EXPECT_FALSE(game.MatchOf(0)->CurrentRoomInfo()->IsSeekerSelected);
}

}  // namespace
}  // namespace LobbyTest
