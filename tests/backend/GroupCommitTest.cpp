// Requests answered in batches of one transaction: every answer leaves only once what it wrote is committed, a
// request sees what the earlier ones of its batch wrote, one that fails takes back only its own writes, and a batch
// that SQLite ends under it answers none of its writers as a success. Reads that need no ordering (the health
// answer) do not wait for the writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/AnsweringQueue.h"
#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "tests/backend/BackendTestSupport.h"

namespace Korvel::Services::Backend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file database in a folder of its own, with a one-column table the batch's requests write.
class BatchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("hushling-batch-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        std::string error;
        database = BackendDatabase::Open(folder.string(), error);
        ASSERT_NE(database, nullptr) << error;
        ASSERT_TRUE(database->Execute("CREATE TABLE notes (text TEXT NOT NULL)"));
    }
    void TearDown() override {
        database.reset();
        fs::remove_all(folder);
    }

    // The notes as another connection sees them: only what is committed.
    std::vector<std::string> Committed() {
        std::vector<std::string> notes;
        const std::shared_ptr<BackendDatabase> reader = database->LeaseReader();
        EXPECT_NE(reader, nullptr);
        Statement select(*reader, "SELECT text FROM notes ORDER BY rowid");
        while (select.Step())
            notes.push_back(select.ColumnText(0));
        return notes;
    }
    bool Insert(const std::string& text) {
        Statement insert(*database, "INSERT INTO notes (text) VALUES (?1)");
        return insert.Bind(1, text).Run();
    }

    // Each request's path says what it does: "/write/X" inserts X; "/abandon/X" inserts X in a Transaction it
    // does not commit; "/read" answers the notes it sees; "/lose" ends the open transaction as SQLite does on an
    // I/O error; "/push/X" inserts X and hands "pushed X" to AfterCommit.
    BackendReply Answer(BackendRequest& request) {
        const std::string& path = request.path;
        const auto argument = [&](std::string_view prefix) { return path.substr(prefix.size()); };
        bool ok = true;
        std::string seen;
        if (path.rfind("/write/", 0) == 0) {
            ok = Insert(argument("/write/"));
        } else if (path.rfind("/abandon/", 0) == 0) {
            Transaction transaction(*database);
            ok = transaction.Began() && Insert(argument("/abandon/"));
        } else if (path == "/read") {
            Statement select(*database, "SELECT text FROM notes ORDER BY rowid");
            while (select.Step())
                seen += select.ColumnText(0) + ",";
        } else if (path == "/lose") {
            database->Execute("ROLLBACK");
        } else if (path.rfind("/push/", 0) == 0) {
            const std::string text = argument("/push/");
            ok = Insert(text);
            database->AfterCommit([this, text] { afterCommit.push_back({"pushed " + text, Committed()}); });
        }
        return ok ? Envelope::Success(path, seen, 0) : Envelope::Failure(500, path, ErrorCodes::kDefault, "store", 0);
    }

    struct Delivered {
        std::string path;
        bool success = false;
        std::string data;
        std::vector<std::string> committedThen;  // what another connection saw when the answer left
    };

    std::vector<Delivered> RunBatch(const std::vector<std::string>& paths) {
        std::vector<Delivered> delivered;
        std::vector<QueuedRequest> batch;
        for (const std::string& path : paths) {
            BackendRequest request;
            request.path = path;
            batch.push_back({request, [this, &delivered, path](BackendReply reply) {
                                 delivered.push_back({path, reply.status == 200,
                                                      reply.status == 200 ? reply.body.dump() : "", Committed()});
                             }});
        }
        AnswerBatch(
            *database, batch, [this](BackendRequest& request) { return Answer(request); },
            [] { return Envelope::Failure(500, "", ErrorCodes::kDefault, "lost", 0); });
        return delivered;
    }

    fs::path folder;
    std::unique_ptr<BackendDatabase> database;
    struct AfterCommitRun {
        std::string what;
        std::vector<std::string> committedThen;
    };
    std::vector<AfterCommitRun> afterCommit;
};

TEST_F(BatchFixture, AnswersInOrderOnlyAfterTheCommitAndAFailedRequestTakesBackOnlyItsOwnWrites) {
    const std::vector<Delivered> delivered = RunBatch({"/write/a", "/abandon/b", "/read", "/write/c"});
    ASSERT_EQ(delivered.size(), 4u);
    const std::vector<std::string> order = {"/write/a", "/abandon/b", "/read", "/write/c"};
    const std::vector<std::string> all = {"a", "c"};
    for (size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(delivered[i].path, order[i]);
        EXPECT_TRUE(delivered[i].success) << delivered[i].path;
        EXPECT_EQ(delivered[i].committedThen, all) << delivered[i].path << " was answered before the commit";
    }
    EXPECT_NE(delivered[2].data.find("a,"), std::string::npos) << "a later request sees the earlier one's write";
    EXPECT_EQ(delivered[2].data.find("b,"), std::string::npos) << "an abandoned transaction was kept";
    EXPECT_FALSE(database->InTransaction());
}

TEST_F(BatchFixture, ABatchEndedUnderItAnswersItsWritersAsFailedAndTheRestGoOnInAFreshOne) {
    const std::vector<Delivered> delivered = RunBatch({"/write/a", "/push/p", "/lose", "/write/c", "/push/q"});
    ASSERT_EQ(delivered.size(), 5u);
    EXPECT_FALSE(delivered[0].success);  // its write went with the batch
    EXPECT_FALSE(delivered[1].success);
    EXPECT_FALSE(delivered[2].success);
    EXPECT_TRUE(delivered[3].success);
    EXPECT_TRUE(delivered[4].success);
    EXPECT_EQ(Committed(), (std::vector<std::string>{"c", "q"}));
    // What was to follow the lost commit never runs; what follows the fresh batch runs once it is committed.
    ASSERT_EQ(afterCommit.size(), 1u);
    EXPECT_EQ(afterCommit[0].what, "pushed q");
    EXPECT_EQ(afterCommit[0].committedThen, (std::vector<std::string>{"c", "q"}));
}

TEST_F(BatchFixture, WithoutABatchEachRequestCommitsAsItGoesAndAfterCommitWorkRunsAtOnce) {
    ASSERT_TRUE(database->Execute("BEGIN"));  // a batch cannot begin inside an open transaction
    ASSERT_FALSE(database->BeginBatch());
    ASSERT_TRUE(database->Execute("COMMIT"));
    ASSERT_TRUE(Insert("x"));
    database->AfterCommit([this] { afterCommit.push_back({"now", Committed()}); });
    ASSERT_EQ(afterCommit.size(), 1u);
    EXPECT_EQ(afterCommit[0].committedThen, (std::vector<std::string>{"x"}));
}

std::string CreateTokenBytes() {
    const std::string form =
        std::string("Credential=Peekaroo&Username=Peekaroo&Password=") + Testing::BackendHarness::kPassword;
    return "POST /api/auth/create-token HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
}

TEST(AnsweringStrand, TheHealthAnswerOfAFileDatabaseDoesNotWaitForTheWriterWhileWritesDo) {
    const fs::path folder = fs::temp_directory_path() / ("hushling-health-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    {
        Testing::BackendHarness backend([&](BackendSettings& settings) {
            settings.dataFolder = folder.string();
            settings.ioThreads = 2;
        });
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> busy;
        std::thread writer([&] {
            backend.Server().RunOnServerThread([&](BackendContext&) {
                busy.set_value();
                released.wait_for(5s);
            });
        });
        busy.get_future().wait();
        auto write = std::async(std::launch::async, [&] { return Testing::RawExchange(backend.Port(), CreateTokenBytes()); });
        const Testing::RawAnswer health =
            Testing::RawExchange(backend.Port(), "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(health.status, 200);
        EXPECT_NE(health.body.find("\"Status\":\"Ok\""), std::string::npos);
        EXPECT_EQ(write.wait_for(100ms), std::future_status::timeout) << "a write was answered beside the writer";
        release.set_value();
        writer.join();
        EXPECT_EQ(write.get().status, 200);
        EXPECT_EQ(backend.TokenRows(), 1);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace Korvel::Services::Backend
