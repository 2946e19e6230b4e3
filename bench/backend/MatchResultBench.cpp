// The cost of settling a match's result: four players' score reports of one match, through the router on an
// in-memory database, the first two held, the third settling the match and crediting the three, the fourth
// credited at once.
//   BM_MatchEnd  manual time per match (the four Match/end requests only; the match is started outside it), and
//                cpu_us_per_match: the same span in this thread's CPU time, which a loaded machine inflates less
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/BackendRequest.h"
#include "services/backend/BackendSettings.h"
#include "services/backend/Endpoints.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/Router.h"
#include "services/backend/TokenStore.h"

namespace {

using namespace Korvel::Services::Backend;

// Reads a clock that advances only while the calling thread is running, so the difference of two
// readings leaves out time spent waiting for a core. Work done on another thread would not show up
// in it.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
using Json = nlohmann::json;

// Percent-encodes one form name or value. Letters, digits, '-', '_' and '.' pass through; any
// other byte becomes '%' and two hex digits, so an '&' or '=' inside a JSON report cannot be taken
// for a form separator.
std::string Encode(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned because std::isalnum is undefined for negative values other
    // than EOF, and a negative c would also give a negative index into kHex.
    for (const unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High four bits first: '{' is 0x7B, so indexes 7 and 11 give "%7B".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// A backend ready to play: four registered players in one room. Members are destroyed in reverse
// order, so the router and the context go before the stores they were built on; keep the
// declaration order.
struct Backend {
    BackendSettings settings;
    std::unique_ptr<BackendDatabase> database;
    std::unique_ptr<GameCatalogue> catalogue;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<BackendContext> context;
    std::unique_ptr<Router> router;
    std::string token;
    std::vector<std::string> players;
    std::string room;

    Backend() {
        std::string error;
        database = BackendDatabase::Open("", error);
        catalogue = GameCatalogue::Load(settings, error);
        if (database == nullptr || catalogue == nullptr) {
            std::fprintf(stderr, "backend did not open: %s\n", error.c_str());
            std::exit(1);
        }
        // The clock callback reads settings through this, so a Backend must stay at the address
        // where it was constructed.
        tokens = std::make_unique<TokenStore>(*database, [this] { return UnixSeconds(settings); },
                                              settings.tokenLifetimeSeconds);
        context.reset(new BackendContext{settings, *database, *tokens, *catalogue});
        SeedRandom(*context);
        DigestSecrets(*context);
        router = std::make_unique<Router>(*context);
        RegisterEndpoints(*router, *context);
        // This has to be the first post: Dispatch puts token into the header of each request, and
        // it is still empty for this one. A reply without a token ends the setup, since converting
        // a JSON null to std::string throws.
        token = Post("/api/auth/create-token",
                     {{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", "LOCAL_DEPLOYKEY"}})["Data"]["Token"];
        for (int i = 0; i < 4; ++i) {
            // The later calls use the id from the reply, not the "bench-0" style id that was sent.
            players.push_back(Post("/api/Player/register", {{"Id", "bench-" + std::to_string(i)}, {"ConnectionId", "c"}})
                                  ["Data"]["Id"]);
        }
        room = Post("/api/Room/create", {{"PlayerId", players[0]}, {"Password", "pw"}, {"MapId", "stage1"},
                                         {"CharacterId", "character_default"}})["Data"]["Id"];
        // Player 0 created the room, so joining starts at player 1.
        for (int i = 1; i < 4; ++i) {
            Post("/api/Room/join", {{"PlayerId", players[i]}, {"Id", room}, {"Password", "pw"}});
        }
    }

    // Hands the request to the router directly, with no socket between. Fields {a, 1} and {b, 2}
    // become the body "a=1&b=2"; the separator is left out while the body is empty.
    BackendReply Dispatch(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        BackendRequest request;
        request.method = "POST";
        request.path = path;
        request.headers = {{"Authorization", "Bearer " + token},
                           {"Content-Type", "application/x-www-form-urlencoded"}};
        for (const auto& [name, value] : fields) {
            request.body.append(request.body.empty() ? "" : "&").append(Encode(name)).append("=").append(Encode(value));
        }
        return router->Dispatch(request);
    }

    // For setup calls, whose cost does not matter: the body goes through text to become a Json the
    // caller can index and keep. The timed loop calls Dispatch instead, to leave this extra dump
    // and parse out of the measurement.
    Json Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        return Json::parse(Dispatch(path, fields).body.dump());
    }
};

// Time ran out: player 1 caught, player 2 came back, player 3 free; the seeker lost.
Json Table(const std::vector<std::string>& players) {
    // Integer division: a score of 145 gives 10 + 14 = 24 gold.
    const auto node = [](const std::string& id, int score, bool win) {
        return Json{{"PlayerId", id}, {"PlayerName", id}, {"Score", score}, {"IsPlayerWin", win},
                    {"Gold", 10 + score / 10}};
    };
    return {{"BestScoreId", players[2]},
            {"SeekerNode", node(players[0], 30, false)},
            {"HiderNodeList", {node(players[2], 145, true), node(players[3], 120, true), node(players[1], 40, false)}}};
}

void BM_MatchEnd(benchmark::State& state) {
    Backend backend;
    const Json table = Table(backend.players);
    int match = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        // A new match for each iteration, since the four reports settle it. The counter makes the
        // third field different each time: "t0", "t1" and so on.
        const std::string matchId = backend.Post("/api/Match/start", {{"PlayerId", backend.players[0]},
                                                                      {"RoomId", backend.room},
                                                                      {"RavoduzazId", "t" + std::to_string(match++)}})
                                        ["Data"]["Id"];
        std::vector<std::string> data;
        // All four reports are built and serialized before the clocks start, so the span holds
        // only the requests.
        for (int sender = 0; sender < 4; ++sender) {
            Json report = table;
            // Table lists the hiders as players 2, 3, 1, so sender 1 reads entry 2, sender 2 entry
            // 0 and sender 3 entry 1. A change of order there must be repeated here.
            const Json& own = sender == 0 ? table["SeekerNode"] : table["HiderNodeList"][sender == 1 ? 2 : sender - 2];
            report["SenderId"] = backend.players[sender];
            report["MatchId"] = matchId;
            report["Score"] = own["Score"];
            // 0 reports a win and 1 a loss, taken from the sender's own node so that the report
            // agrees with its table.
            report["Result"] = own["IsPlayerWin"].get<bool>() ? 0 : 1;
            report["equippedBoosterId"] = "";
            data.push_back(report.dump());
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        bool accepted = true;
        for (int sender = 0; sender < 4; ++sender) {
            const BackendReply reply =
                backend.Dispatch("/api/Match/end", {{"PlayerId", backend.players[sender]}, {"Data", data[sender]}});
            // A held reply counts as accepted without a look at its body. The loop runs on after a
            // refusal, and the check waits until both clocks have been read.
            accepted = accepted && (reply.held != nullptr || reply.body["IsSuccess"] == true);
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        if (!accepted) {
            state.SkipWithError("a report was refused");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    // Total CPU seconds spread over the matches: 0.002 s over 10 iterations gives 200. The lower
    // bound of 1 keeps the division defined.
    state.counters["cpu_us_per_match"] = cpuSeconds * 1e6 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
// Manual time makes the benchmark use SetIterationTime; otherwise starting the match and building
// the reports would count too.
BENCHMARK(BM_MatchEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
