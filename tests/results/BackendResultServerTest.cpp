// Held score-report answers on the real server: a waiting report holds no thread, and its answer leaves when its
// match settles or its settle window passes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/backend/BackendTestSupport.h"
#include "tests/results/BackendResultSupport.h"

namespace Korvel::Services::Backend::Testing {
namespace {

using namespace std::chrono_literals;
using Platform::Http::FormField;
using Platform::Http::HttpClient;
using Platform::Http::HttpRequest;
using Platform::Http::HttpResponse;

// Sets up a match over real HTTP so the tests can hold one report open while other calls go on.
// One bearer token serves every player; the form's player id tells the server who is calling.
class ServedMatch {
public:
    ServedMatch()
        : harness([](BackendSettings& settings) {
              settings.queueSweepSeconds = 0.05;
              settings.idleTimeoutSeconds = 5.0;
          }) {
        token = harness.IssueToken();
    }

    // Builds the request without sending it. Call waits for its answer, so a report that is
    // expected to be held is sent through the test's own HttpClient instead.
    HttpRequest Request(const std::string& path, std::vector<FormField> form) const {
        HttpRequest request = harness.Post(path, std::move(form));
        request.headers.push_back({"Authorization", "Bearer " + token});
        return request;
    }

    Json Call(const std::string& path, std::vector<FormField> form) {
        const std::optional<HttpResponse> response = harness.Call(Request(path, std::move(form)));
        // No response gives a null Json and a body that is not JSON gives a discarded value, so
        // parsing itself does not throw.
        return response ? Json::parse(response->body, nullptr, false) : Json();
    }

    // A started match of `count` new players; their ids.
    std::vector<std::string> StartMatch(int count, std::string& matchId) {
        // `count` must be at least 1, since ids[0] creates the room and starts the match. `next`
        // carries on between calls, so two players register as served-0 and served-1 and a later
        // match begins at served-2. The ids kept are the ones the server returns.
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(Call("/api/Player/register", {{"Id", "served-" + std::to_string(next++)},
                                                        {"ConnectionId", "c"}})["Data"]["Id"]);
        }
        const std::string room = Call("/api/Room/create", {{"PlayerId", ids[0]},
                                                          {"Password", "pw"},
                                                          {"MapId", "stage1"},
                                                          {"CharacterId", "character_default"}})["Data"]["Id"];
        for (int i = 1; i < count; ++i) {
            Call("/api/Room/join", {{"PlayerId", ids[i]}, {"Id", room}, {"Password", "pw"}});
        }
        matchId = Call("/api/Match/start", {{"PlayerId", ids[0]}, {"RoomId", room}, {"RavoduzazId", "t"}})["Data"]["Id"];
        return ids;
    }

    // The sender must be the seeker or the first hider listed, because any sender who is not the
    // seeker gets the score and result of HiderNodeList[0]. With three players, ids[1] and ids[2]
    // tie on 120, and the stable sort in Table keeps ids[1] first, so ids[1] can report.
    static std::string Report(const std::string& sender, const std::string& matchId, const Json& table) {
        Json report = {{"SenderId", sender}, {"MatchId", matchId}, {"equippedBoosterId", ""}};
        const Json& own = table["SeekerNode"]["PlayerId"] == sender ? table["SeekerNode"] : table["HiderNodeList"][0];
        report["Score"] = own["Score"];
        // A win is sent as 0 and a loss as 1, the reverse of the usual reading of a flag.
        report["Result"] = own["IsPlayerWin"].get<bool>() ? 0 : 1;
        for (const auto& [key, value] : table.items()) {
            report[key] = value;
        }
        return report.dump();
    }

    BackendHarness harness;
    std::string token;
    int next = 0;
};

// Pumps `client` until `done` or `limit`.
void Pump(HttpClient& client, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // A steady clock keeps the limit right if the system time changes. `done` is tested before
    // each slice of at most 10ms, so an answer ends the wait early.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        client.WaitForActivity(10ms);
        client.Poll();
    }
}

TEST(BackendMatchEndServer, AWaitingReportIsAnsweredWhenItsMatchSettlesAndHoldsNoThread) {
    ServedMatch served;
    std::string matchId;
    const std::vector<std::string> ids = served.StartMatch(2, matchId);
    const Json table = Table(Node(ids[0], 30, false, 13), {Node(ids[1], 120, true, 22)});

    HttpClient waiting;
    std::optional<HttpResponse> held;
    waiting.Send(served.Request("/api/Match/end", {{"PlayerId", ids[0]}, {"Data", served.Report(ids[0], matchId, table)}}),
                 [&](const HttpResponse& response) { held = response; });
    // Here the full 300ms is meant to run out: the proof is that nothing arrives.
    Pump(waiting, [&] { return held.has_value(); }, 300ms);
    EXPECT_FALSE(held.has_value()) << "one report of two waits";
    // The server goes on answering meanwhile, on every thread.
    EXPECT_EQ(served.Call("/api/Player/get", {})["IsSuccess"], false);
    const std::optional<HttpResponse> health = served.harness.Call(served.harness.Get("/health"));
    ASSERT_TRUE(health.has_value());
    EXPECT_EQ(health->statusCode, 200);

    // The second player sends the same table, so both reports agree and the match can settle. Only
    // then is the first client pumped again for its held answer.
    const Json second =
        served.Call("/api/Match/end", {{"PlayerId", ids[1]}, {"Data", served.Report(ids[1], matchId, table)}});
    EXPECT_EQ(second["IsSuccess"], true) << second.dump();
    Pump(waiting, [&] { return held.has_value(); }, 2000ms);
    ASSERT_TRUE(held.has_value());
    const Json answer = Json::parse(held->body, nullptr, false);
    EXPECT_EQ(answer["IsSuccess"], true) << held->body;
    EXPECT_EQ(answer["Data"]["HiderNodeList"], table["HiderNodeList"]);
}

// Only one of three players reports, and nobody sends anything afterwards, so the refusal has to
// come from the server's own sweep and not from another request.
TEST(BackendMatchEndServer, TheServersSweepRefusesAReportItsPlayersNeverConfirm) {
    ServedMatch served;
    std::string matchId;
    const std::vector<std::string> ids = served.StartMatch(3, matchId);
    const Json table = Table(Node(ids[0], 30, false, 13), {Node(ids[1], 120, true, 22), Node(ids[2], 120, true, 22)});

    HttpClient waiting;
    std::optional<HttpResponse> held;
    waiting.Send(served.Request("/api/Match/end", {{"PlayerId", ids[1]}, {"Data", served.Report(ids[1], matchId, table)}}),
                 [&](const HttpResponse& response) { held = response; });
    Pump(waiting, [&] { return held.has_value(); }, 200ms);
    EXPECT_FALSE(held.has_value());
    // Moves the harness clock instead of sleeping through the settle window. The 200ms pump before
    // it shows that the report was still held until then.
    served.harness.AdvanceClock(5);
    Pump(waiting, [&] { return held.has_value(); }, 2000ms);
    ASSERT_TRUE(held.has_value());
    const Json answer = Json::parse(held->body, nullptr, false);
    EXPECT_EQ(answer["IsSuccess"], false);
    EXPECT_EQ(answer["ErrorCode"], "2000301");
    EXPECT_EQ(answer["Data"]["ValidationMessages"].size(), 1u);
}

TEST(BackendMatchEndServer, StoppingTheServerWithAReportWaitingEndsCleanly) {
    ServedMatch served;
    std::string matchId;
    const std::vector<std::string> ids = served.StartMatch(2, matchId);
    const Json table = Table(Node(ids[0], 30, false, 13), {Node(ids[1], 120, true, 22)});
    HttpClient waiting;
    std::optional<HttpResponse> held;
    waiting.Send(served.Request("/api/Match/end", {{"PlayerId", ids[0]}, {"Data", served.Report(ids[0], matchId, table)}}),
                 [&](const HttpResponse& response) { held = response; });
    Pump(waiting, [&] { return held.has_value(); }, 200ms);
    // Asserted, not just expected: if the answer had already come, stopping the server would prove
    // nothing about a waiting report.
    ASSERT_FALSE(held.has_value());
    served.harness.Server().Stop();
    // The client notices the closed connection only while it is pumped, so the wait goes on after
    // Stop returns.
    Pump(waiting, [&] { return held.has_value(); }, 2000ms);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->statusCode, 0) << "the connection ends unanswered";
}

}  // namespace
}  // namespace Korvel::Services::Backend::Testing
