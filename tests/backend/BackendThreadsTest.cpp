// The backend serving on several I/O threads with its database on one answering strand: concurrent connections
// all get their answers and every commit lands; the log is copied into a file database off the commit path and
// nothing is lost over a restart; expired tokens go on a timer; served requests are logged at debug level only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/TokenStore.h"
#include "tests/backend/BackendTestSupport.h"

namespace Korvel::Services::Backend {
namespace {

using namespace std::chrono_literals;
using Testing::BackendHarness;
using Testing::ParseBody;
using Testing::RawExchange;

// Content-Length is taken from the built form, so it stays right if the password changes.
// "Connection: close" matters because RawExchange reads until the server closes; on a kept
// connection it would wait out its 2 s bound.
std::string CreateTokenBytes() {
    const std::string form = std::string("Credential=Peekaroo&Username=Peekaroo&Password=") + BackendHarness::kPassword;
    return "POST /api/auth/create-token HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
}

// 24 clients send 5 requests each, so 120 tokens are expected. They are counted twice: the set
// holds the distinct tokens the clients received, and TokenRows the rows stored. A token handed
// out twice would shrink the set, and a lost write would lower the row count.
TEST(BackendThreads, ConcurrentConnectionsOnSeveralIoThreadsAllGetTheirAnswersAndEveryWriteLands) {
    BackendHarness backend([](BackendSettings& settings) { settings.ioThreads = 4; });
    constexpr int kClients = 24;
    constexpr int kEach = 5;
    std::mutex mutex;
    std::set<std::string> tokens;
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            for (int n = 0; n < kEach; ++n) {
                const Testing::RawAnswer answer = RawExchange(backend.Port(), CreateTokenBytes());
                const auto body = ParseBody(answer.body);
                // The object check comes before the lookup because ParseBody gives a discarded
                // value for a body that is not JSON, which cannot be indexed by key.
                if (answer.status != 200 || !body.is_object() || !body["Data"].is_object()) {
                    ++failures;
                    continue;
                }
                // The lock is taken only after the answer has arrived, so the exchanges overlap
                // and just the inserts into the shared set take turns.
                std::lock_guard lock(mutex);
                tokens.insert(body["Data"]["Token"].get<std::string>());
            }
        });
    }
    // Joining first lets the checks below read the set without the lock, and keeps the captured
    // locals alive for as long as a client uses them.
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(tokens.size(), static_cast<size_t>(kClients * kEach));
    EXPECT_EQ(backend.TokenRows(), kClients * kEach);
}

// Expiry follows the harness clock, which moves only when told to, while the purge is awaited in
// real time.
TEST(BackendThreads, ExpiredTokensAreDeletedOnTheTimerAndLiveOnesKept) {
    BackendHarness backend([](BackendSettings& settings) { settings.tokenPurgeSeconds = 0.05; });
    ASSERT_FALSE(backend.IssueToken().empty());
    // The first token is now exactly 3600 s old, so the test also fixes the boundary: a token
    // whose age equals the lifetime counts as expired. The second is issued after the move and has
    // its whole lifetime left.
    backend.AdvanceClock(BackendHarness::kTokenLifetime);
    const std::string live = backend.IssueToken();
    ASSERT_FALSE(live.empty());
    // The purge runs on its own timer, so the row count is polled until it drops to 1, for at most
    // 3 s, instead of trusting one fixed sleep.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (backend.TokenRows() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(backend.TokenRows(), 1);
    // A count of 1 does not tell which token survived; verifying the later one does.
    const auto verified = backend.Call(backend.Get("/api/auth/verify-token-player", live));
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->statusCode, 200);
}

TEST(BackendThreads, ServedRequestsAreLoggedAtDebugLevelAndRefusalsAlways) {
    BackendHarness backend([](BackendSettings& settings) { settings.logLevel = BackendLogLevel::Info; });
    const auto health = backend.Call(backend.Get("/health"));
    ASSERT_TRUE(health);
    EXPECT_EQ(health->statusCode, 200);
    const auto unknown = backend.Call(backend.Get("/api/Player/nothing_here"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->statusCode, 404);
    // The refusal line also proves that the log is being captured, without which the absence of
    // the health line would mean nothing.
    bool servedLogged = false;
    bool refusalLogged = false;
    for (const std::string& line : backend.LogLines()) {
        servedLogged = servedLogged || line.find("/health -> 200") != std::string::npos;
        refusalLogged = refusalLogged || line.find("nothing_here -> 404") != std::string::npos;
    }
    EXPECT_FALSE(servedLogged);
    EXPECT_TRUE(refusalLogged);
}

TEST(BackendThreads, AFileDatabaseCopiesItsLogOffTheCommitPathAndLosesNothingOverARestart) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hushling-threads-" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart, but ids get reused, so rows left by an earlier run
    // are cleared before counting.
    std::filesystem::remove_all(folder);
    BackendSettings settings;
    settings.dataFolder = folder.string();
    constexpr int kTokens = 3000;  // several times the log length at which it is copied into the database
    {
        // This server is destroyed at the end of the block, before the second one opens the same
        // folder, so the rows counted later must have come from disk.
        BackendServer server(settings);
        ASSERT_TRUE(server.Start());
        // A failed ASSERT_TRUE leaves only the lambda: issuing stops, the test goes on, and the
        // final count falls short as well.
        server.RunOnServerThread([&](BackendContext& context) {
            for (int i = 0; i < kTokens; ++i)
                ASSERT_TRUE(context.tokens.Issue());
        });
    }
    BackendServer server(settings);
    ASSERT_TRUE(server.Start());
    // -1 tells a query that gave no row apart from an empty table, which would give 0.
    int64_t rows = -1;
    server.RunOnServerThread([&](BackendContext& context) {
        Statement count(context.database, "SELECT COUNT(*) FROM api_tokens");
        rows = count.Step() ? count.ColumnInt(0) : -1;
    });
    EXPECT_EQ(rows, kTokens);
    // The server is stopped first so that its database files are no longer in use when the folder
    // is deleted.
    server.Stop();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Korvel::Services::Backend
