/*
 * Checks which analytics events each client sends on its way through a lobby, by driving lobby
 * operations through LobbyGame and then reading back the handler's list of sent events.
 * LobbyEvents copies one client's relevant events, Named narrows them to a single event and strips
 * its name, and the tests compare what remains, often by prefix so that trailing values stay open.
 * The lists are snapshots, so a test that goes on acting has to fetch them again to see later
 * events.
 */
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "tests/lobby/LobbyGame.h"

namespace LobbyTest {
namespace {

using Korvel::Hushling::EngineServicesHub::HushlingAnalyticsHandler;

// Client i's lobby and match-start events, in the order sent.
std::vector<std::string> LobbyEvents(LobbyGame& game, int i) {
    // Stays empty when the client has no handler, so that case surfaces in the callers' size
    // checks.
    std::vector<std::string> events;
    // The lookup has to run inside As, which makes client i's runtime the current one.
    game.As(i, [&] {
        if (auto* analytics = SharedContext::Get<HushlingAnalyticsHandler>())
            for (const auto& e : analytics->SentEvents())
                if (e.rfind("PreGameplay_", 0) == 0 || e.rfind("Gameplay_matchStart_", 0) == 0)
                    events.push_back(e);
    });
    return events;
}

// The events of `events` whose name is `name`, without the name.
std::vector<std::string> Named(const std::vector<std::string>& events, const std::string& name) {
    // The space appended to the name makes the match exact: "Gameplay_matchStart_RegularMatch"
    // does not also collect "Gameplay_matchStart_RegularMatchPlayer". For name "X" the event "X
    // a=1" yields "a=1"; an event with no space after its name is not found.
    std::vector<std::string> found;
    for (const auto& e : events)
        if (e.rfind(name + " ", 0) == 0)
            found.push_back(e.substr(name.size() + 1));
    return found;
}

// One event per line, streamed into failing assertions so that the whole sequence is visible and
// not just a wrong count.
std::string Joined(const std::vector<std::string>& events) {
    std::string text;
    for (const auto& e : events)
        text += e + "\n";
    return text;
}

// Quick matching: each queue answer starts matchmaking; the client whose join-or-create made the room reports a
// failed search and a room of its own, the other a success and a join; leaving before the start is an exit, and
// the last one out destroys the room.
TEST(LobbyAnalytics, QuickMatchJoinExitAndDestroy) {
    LobbyGame game(2, 2);
    game.QuickMatch({0, 1});
    const std::string room = game.Room(0)->GetRoomId();
    // Either client may end up as master, so the roles are read from the room; with two clients, 1
    // - creator is the other index.
    const int creator = game.Room(0)->IsRoomMaster() ? 0 : 1, joiner = 1 - creator;
    const auto made = LobbyEvents(game, creator), joined = LobbyEvents(game, joiner);
    for (const auto* events : {&made, &joined}) {
        // This has to be an ASSERT, since front() below needs an element.
        ASSERT_EQ(Named(*events, "PreGameplay_matchmaking_matchmakingStart").size(), 1u) << Joined(*events);
        EXPECT_NE(Named(*events, "PreGameplay_matchmaking_matchmakingStart").front().find("matchmakingPriority="),
                  std::string::npos);
    }
    EXPECT_EQ(Named(made, "PreGameplay_matchmaking_matchmakingFail").size(), 1u) << Joined(made);
    const auto created = Named(made, "PreGameplay_matchmaking_lobbyCreated");
    ASSERT_EQ(created.size(), 1u) << Joined(made);
    // rfind with position 0 is a "starts with" test: the room and its type are fixed, the
    // priority's value is left open.
    EXPECT_EQ(created.front().rfind("roomID=" + room + " roomType=public matchmakingPriority=", 0), 0u);
    EXPECT_TRUE(Named(made, "PreGameplay_matchmaking_matchmakingSuccess").empty());
    EXPECT_EQ(Named(joined, "PreGameplay_matchmaking_matchmakingSuccess").size(), 1u) << Joined(joined);
    // The count is the joiner's copy at its join: the master's record may not have reached it yet.
    const auto joins = Named(joined, "PreGameplay_matchmaking_joinLobby");
    ASSERT_EQ(joins.size(), 1u) << Joined(joined);
    EXPECT_EQ(joins.front().rfind("roomID=" + room + " roomType=public joinType=matchmaking playerCount=", 0), 0u)
        << joins.front();
    EXPECT_TRUE(Named(joined, "PreGameplay_matchmaking_lobbyCreated").empty());

    game.Do(joiner, [](LobbyController& lobby) { lobby.LeaveRoom(); });
    ASSERT_TRUE(game.RunUntil([&] { return game.peers[joiner]->leftRoom > 0; }, 15));
    // The creator's own copy of the room must drop to one player before it leaves too, or it might
    // not yet count as the last one out.
    ASSERT_TRUE(game.RunUntil([&] { return game.Room(creator)->GetPlayerAmount() == 1; }, 5));
    game.Do(creator, [](LobbyController& lobby) { lobby.LeaveRoom(); });
    ASSERT_TRUE(game.RunUntil([&] { return game.peers[creator]->leftRoom > 0; }, 15));
    // Fetched anew, because `made` and `joined` were copied before anyone left.
    const auto exits = Named(LobbyEvents(game, joiner), "PreGameplay_lobbyRoom_lobbyExit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits.front().rfind("roomID=" + room + " roomType=public roomMatchmakingPriority=", 0), 0u)
        << exits.front();
    EXPECT_NE(exits.front().find(" roomWaitingTime="), std::string::npos);
    EXPECT_TRUE(Named(LobbyEvents(game, joiner), "PreGameplay_lobbyRoom_lobbyDestroy").empty());
    EXPECT_EQ(Named(LobbyEvents(game, creator), "PreGameplay_lobbyRoom_lobbyDestroy").size(), 1u)
        << Joined(LobbyEvents(game, creator));
}

// A private room: its creation, the joins by code (private, manual), and the start: the master that started it
// reports the room's start and the match's, and every client its own role in the match.
TEST(LobbyAnalytics, PrivateRoomCreateJoinAndMatchStart) {
    LobbyGame game(3, 3, 1.0f);
    const std::string code = game.PrivateRoom({0, 1, 2});
    const auto created = Named(LobbyEvents(game, 0), "PreGameplay_lobbyRoom_lobbyCreate");
    ASSERT_EQ(created.size(), 1u) << Joined(LobbyEvents(game, 0));
    EXPECT_EQ(created.front().rfind("roomID=" + code + " roomType=private roomMatchmakingPriority=", 0), 0u);
    for (int i : {1, 2}) {
        const auto joins = Named(LobbyEvents(game, i), "PreGameplay_matchmaking_joinLobby");
        ASSERT_EQ(joins.size(), 1u) << Joined(LobbyEvents(game, i));
        // The count can be exact here because PrivateRoom lets the players in one at a time:
        // client 1 finds itself second (playerCount=2), client 2 third (playerCount=3).
        EXPECT_EQ(joins.front(), "roomID=" + code + " roomType=private joinType=manual playerCount=" +
                                     std::to_string(i + 1));
        EXPECT_TRUE(Named(LobbyEvents(game, i), "PreGameplay_matchmaking_matchmakingStart").empty());
    }
    game.ReadyAll({0, 1, 2});
    // Makes the match's random draws repeatable by answering the highest index, 2 for a count of
    // 3. It is installed on the master before the start is requested.
    game.As(0, [&] { game.MatchOf(0)->SetRandomSource([](int count) { return count - 1; }); });
    game.As(0, [&] { game.Room(0)->SetMatchReadyToStart(true); });
    // Each client must have seen MatchStarted itself, since the loop below reads every client's
    // own events.
    ASSERT_TRUE(game.RunUntil([&] { return game.All([&](int i) { return !game.peers[i]->stages.empty(); }); }, 20));
    game.Frames(2);
    int starters = 0, seekers = 0;
    for (int i = 0; i < game.Count(); ++i) {
        SCOPED_TRACE(i);
        const auto events = LobbyEvents(game, i);
        const std::string matchId = game.Room(i)->GetMatchId();
        const auto roomStarts = Named(events, "PreGameplay_lobbyRoom_matchStart");
        const auto matchStarts = Named(events, "Gameplay_matchStart_RegularMatch");
        // Both sizes are 0 on a client that did not start the match and 1 on the one that did.
        EXPECT_EQ(roomStarts.size(), matchStarts.size()) << Joined(events);
        if (!matchStarts.empty()) {
            ++starters;
            EXPECT_TRUE(game.Room(i)->IsRoomMaster());
            // Comparing whole vectors checks the number of events and their full text in one step.
            EXPECT_EQ(matchStarts, (std::vector<std::string>{"matchID=" + matchId + " playerCount=3"}));
            EXPECT_EQ(roomStarts.front().rfind("roomID=" + code + " roomType=private", 0), 0u) << roomStarts.front();
        }
        const auto players = Named(events, "Gameplay_matchStart_RegularMatchPlayer");
        ASSERT_EQ(players.size(), 1u) << Joined(events);
        EXPECT_EQ(players.front().rfind("matchID=" + matchId + " playerRole=", 0), 0u) << players.front();
        EXPECT_NE(players.front().find(" skinHatID="), std::string::npos);
        // The role is searched for as key and value together, so another field's text cannot pass
        // for it.
        const bool seeker = players.front().find("playerRole=seeker") != std::string::npos;
        EXPECT_TRUE(seeker || players.front().find("playerRole=hider") != std::string::npos) << players.front();
        seekers += seeker ? 1 : 0;
    }
    EXPECT_EQ(starters, 1) << "one client started the match";
    // With three players, one or two seekers pass: at least one is required by the game data, and
    // three would leave no hider.
    EXPECT_GE(seekers, 1) << "the seekers drawn report their role";
    EXPECT_LT(seekers, 3) << "and the hiders theirs";
}

}  // namespace
}  // namespace LobbyTest
