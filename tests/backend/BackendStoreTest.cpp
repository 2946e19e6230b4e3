/*
 * Checks the storage layer and its helpers: opening and migrating the database, issuing, verifying
 * and purging tokens, parsing the Authorization header, and the hash and comparison functions.
 * Most tests call these classes directly, with no HTTP involved; one starts a server to show that
 * tokens outlive it. Tests of persistence use an inner scope to destroy the first database or
 * server before opening the same folder again. The TempFolder is declared first, so it is removed
 * after its users are gone.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/BackendSchema.h"
#include "services/backend/BackendServer.h"
#include "services/backend/Secrets.h"
#include "services/backend/TokenStore.h"
#include "tests/backend/BackendTestSupport.h"

namespace Korvel::Services::Backend {
namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    // Only composes a path and creates nothing; the tests rely on opening the database to create
    // the folder, including the extra "nested" level. The random part keeps parallel runs apart.
    TempFolder() {
        path = std::filesystem::temp_directory_path() /
               ("hushling-backend-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                *Secrets::RandomHex(6));
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing, which matters in a destructor.
        // A folder that was never created is not an error.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string String() const { return path.string(); }

private:
    std::filesystem::path path;
};

TEST(BackendDatabase, FileDatabaseRunsInWalModeAtTheLatestSchemaAndMigratesOnce) {
    TempFolder folder;
    std::string error;
    {
        auto database = BackendDatabase::Open(folder.String() + "/nested", error);
        ASSERT_NE(database, nullptr) << error;
        EXPECT_EQ(database->JournalMode(), "wal");
        EXPECT_EQ(database->SchemaVersion(), static_cast<int>(BackendSchema::Migrations().size()));
        // A marker row: if it is still there after reopening, the table was not created anew.
        ASSERT_TRUE(database->Execute("INSERT INTO api_tokens VALUES ('h', 1, 2)", &error)) << error;
    }
    auto reopened = BackendDatabase::Open(folder.String() + "/nested", error);
    ASSERT_NE(reopened, nullptr) << error;
    Statement count(*reopened, "SELECT COUNT(*) FROM api_tokens");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.ColumnInt(0), 1);  // reopening kept the data and did not re-run migration 1
}

TEST(BackendDatabase, RefusesADatabaseNewerThanTheProgram) {
    TempFolder folder;
    std::string error;
    {
        auto database = BackendDatabase::Open(folder.String(), error);
        ASSERT_NE(database, nullptr);
        // SQLite keeps user_version in the database file, so the value survives the close at the
        // end of this scope. 99 stands above the number of migrations and so looks like a later
        // schema.
        ASSERT_TRUE(database->Execute("PRAGMA user_version = 99"));
    }
    EXPECT_EQ(BackendDatabase::Open(folder.String(), error), nullptr);
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST(BackendDatabase, InMemoryDatabaseIsMigratedToo) {
    std::string error;
    auto database = BackendDatabase::Open("", error);
    ASSERT_NE(database, nullptr) << error;
    EXPECT_EQ(database->SchemaVersion(), static_cast<int>(BackendSchema::Migrations().size()));
    // SQLite has no write-ahead log for an in-memory database and reports this mode, unlike the
    // "wal" of the file test.
    EXPECT_EQ(database->JournalMode(), "memory");
}

TEST(TokenStore, KeepsOnlyDigestsAndPurgesOnlyExpiredTokens) {
    std::string error;
    auto database = BackendDatabase::Open("", error);
    ASSERT_NE(database, nullptr);
    int64_t now = 1000;
    // The clock reads the local variable by reference, so assigning to it moves the store's time.
    TokenStore store(
        *database, [&] { return now; }, 60);
    const auto first = store.Issue();
    ASSERT_TRUE(first);
    // 1000 + 60: the issue time plus the lifetime.
    EXPECT_EQ(first->expiresAt, 1060);
    EXPECT_TRUE(store.Verify(first->token));
    Statement stored(*database, "SELECT token_hash FROM api_tokens");
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.ColumnText(0), Secrets::Sha256Hex(first->token));
    EXPECT_NE(stored.ColumnText(0), first->token);

    // Exactly the expiry second, so the token is already refused; 1059 would be the last valid
    // one. The second token, issued now, runs to 1120 and must survive the purge.
    now = 1060;
    EXPECT_FALSE(store.Verify(first->token));
    const auto second = store.Issue();
    ASSERT_TRUE(second);
    EXPECT_NE(second->token, first->token);
    // Prepares a fresh statement for each call, so it sees the current rows; -1 marks a failed
    // query.
    const auto rows = [&] {
        Statement count(*database, "SELECT COUNT(*) FROM api_tokens");
        return count.Step() ? count.ColumnInt(0) : -1;
    };
    EXPECT_EQ(rows(), 2) << "issuing leaves the purge to its timer";
    EXPECT_TRUE(store.PurgeExpired());
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(store.Verify(second->token));
    EXPECT_FALSE(store.Verify(""));
    EXPECT_FALSE(store.Verify(std::string(1000, 'a')));
}

TEST(TokenStore, TokensOfAFileDatabaseSurviveARestartOfTheServer) {
    TempFolder folder;
    BackendSettings settings;
    settings.dataFolder = folder.String();
    std::string token;
    {
        BackendServer server(settings);
        ASSERT_TRUE(server.Start());
        // The token is read after this scope, so the test depends on the task having finished when
        // the call returns.
        server.RunOnServerThread([&](BackendContext& context) { token = context.tokens.Issue()->token; });
    }
    BackendServer server(settings);
    ASSERT_TRUE(server.Start());
    // Starts false, so a task that never ran fails the test as well.
    bool valid = false;
    server.RunOnServerThread([&](BackendContext& context) { valid = context.tokens.Verify(token); });
    EXPECT_TRUE(valid);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.String()) / BackendDatabase::kFileName));
}

TEST(ParseBearerToken, AcceptsOnlyTheBearerSchemeWithAToken) {
    // The scheme matches in any case and spaces around the token are dropped, so "BEARER  abc "
    // gives "abc". A separator is required, which is why "Bearerabc" yields nothing.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Bearer abc", "abc"},    {"bearer abc", "abc"},       {"BEARER  abc ", "abc"}, {"Bearer ", std::nullopt},
        {"Bearer", std::nullopt}, {"Basic abc", std::nullopt}, {"", std::nullopt},      {"Bearerabc", std::nullopt},
    };
    for (const auto& [header, expected] : cases) {
        const auto token = ParseBearerToken(header);
        EXPECT_EQ(token.has_value(), expected.has_value()) << header;
        // Reads the values only when both exist; a mismatch in presence has already been reported
        // above.
        if (token && expected) {
            EXPECT_EQ(*token, *expected) << header;
        }
    }
}

TEST(Secrets, ConstantTimeEqualsComparesWholeValues) {
    EXPECT_TRUE(Secrets::ConstantTimeEquals("LOCAL_DEPLOYKEY", "LOCAL_DEPLOYKEY"));
    EXPECT_TRUE(Secrets::ConstantTimeEquals("", ""));
    // A strict prefix must not match, so length counts as well as content.
    EXPECT_FALSE(Secrets::ConstantTimeEquals("LOCAL_DEPLOYKEY", "LOCAL_DEPLOYKE"));
    EXPECT_FALSE(Secrets::ConstantTimeEquals("LOCAL_DEPLOYKEY", "local_deploykey"));
    EXPECT_FALSE(Secrets::ConstantTimeEquals("a", ""));
    // A known digest also pins the format: 64 lower-case hex characters, the form TokenStore keeps
    // in token_hash.
    EXPECT_EQ(Secrets::Sha256Hex("abc"), "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212");
}

}  // namespace
}  // namespace Korvel::Services::Backend
