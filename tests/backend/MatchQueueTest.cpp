// The match queue: idempotent per player, grouped by the game data's room sizes and wait, handed to the push seam.
#include <gtest/gtest.h>

#include "tests/backend/ApiTestSupport.h"

namespace Korvel::Services::Backend::Testing {
namespace {

// A backend whose game data allows rooms of `maxPlayers`.
ApiClient QueueBackend(int maxPlayers) {
    return ApiClient([maxPlayers](BackendSettings& settings) {
        settings.gameDataText = GameDataWith([maxPlayers](nlohmann::json& document) {
            document["game_info"]["max_player_per_room"] = maxPlayers;
            document["game_info"]["min_player_per_room"] = 2;
            document["game_info"]["default_matchmaking_wait_time"] = 10;
        });
    });
}

ApiAnswer Queue(ApiClient& api, const std::string& player, const std::string& map = "stage1") {
    return api.Get("/api/Room/queue", {{"PlayerId", player}, {"MapId", map}});
}

TEST(MatchQueue, TenPlayersFillARoomOfTenInQueueOrder) {
    ApiClient api = QueueBackend(10);
    std::vector<std::string> players;
    for (int i = 0; i < 10; ++i) {
        players.push_back(api.RegisterGuest("queued-" + std::to_string(i)));
    }
    for (int i = 0; i < 9; ++i) {
        const ApiAnswer answer = Queue(api, players[i]);
        ASSERT_TRUE(answer.Succeeded()) << answer.body.dump();
        EXPECT_EQ(answer.Data(), i);  // players ahead
    }
    // A repeated GET keeps the place and adds nobody.
    const int64_t before = api.Changes();
    EXPECT_EQ(Queue(api, players[3]).Data(), 3);
    EXPECT_EQ(api.Changes(), before);
    EXPECT_TRUE(api.Push().groups.empty());

    EXPECT_EQ(Queue(api, players[9]).Data(), 9);
    ASSERT_EQ(api.Push().groups.size(), 1U);
    const MatchGroup& group = api.Push().groups[0];
    EXPECT_EQ(group.playerIds, players);
    EXPECT_EQ(group.mapId, "stage1");
    EXPECT_EQ(group.connectionIds.front(), "conn-queued-0");
    EXPECT_EQ(group.roomId.size(), 6U);

    const ApiAnswer room = api.Post("/api/Room/join", {{"PlayerId", players[4]}, {"Id", group.roomId}, {"Password", ""}});
    ASSERT_TRUE(room.Succeeded()) << room.body.dump();
    EXPECT_EQ(room.Data()["HostPlayerId"], players[0]);
    EXPECT_EQ(room.Data()["Participants"].size(), 10U);

    // The grouped players left the queue: queuing again starts afresh.
    EXPECT_EQ(Queue(api, players[0]).Data(), 0);
}

TEST(MatchQueue, AfterTheWaitTheSweepGroupsWhoeverWaitsIfThereAreEnough) {
    ApiClient api = QueueBackend(8);
    const std::string a = api.RegisterGuest("a");
    const std::string b = api.RegisterGuest("b");
    const std::string c = api.RegisterGuest("c");
    Queue(api, a);
    Queue(api, c, "stage2");  // alone on its map
    api.AdvanceClock(5);
    Queue(api, b);
    api.Sweep();
    EXPECT_TRUE(api.Push().groups.empty());  // nobody has waited 10 s yet

    api.AdvanceClock(5);
    api.Sweep();
    ASSERT_EQ(api.Push().groups.size(), 1U);
    EXPECT_EQ(api.Push().groups[0].playerIds, (std::vector<std::string>{a, b}));

    api.AdvanceClock(60);
    api.Sweep();
    EXPECT_EQ(api.Push().groups.size(), 1U);  // one player is no group
}

TEST(MatchQueue, QueuingForAnotherMapMovesTheEntryWithoutLosingItsPlace) {
    ApiClient api = QueueBackend(2);
    const std::string a = api.RegisterGuest("a");
    const std::string b = api.RegisterGuest("b");
    Queue(api, a, "stage1");
    Queue(api, a, "stage2");
    EXPECT_TRUE(api.Push().groups.empty());
    EXPECT_EQ(Queue(api, b, "stage2").Data(), 1);
    ASSERT_EQ(api.Push().groups.size(), 1U);
    EXPECT_EQ(api.Push().groups[0].playerIds, (std::vector<std::string>{a, b}));
    EXPECT_EQ(api.Push().groups[0].mapId, "stage2");
}

}  // namespace
}  // namespace Korvel::Services::Backend::Testing
