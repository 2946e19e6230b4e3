#include "services/backend/BackendSchema.h"

#include "services/backend/BackendDatabase.h"

namespace Korvel::Services::Backend::BackendSchema {

const std::vector<std::string_view>& Migrations() {
    static const std::vector<std::string_view> kMigrations = {
        // 1: API tokens. Only the SHA-256 of a token is kept, so the database never holds a usable token.
        "CREATE TABLE api_tokens ("
        "  token_hash TEXT PRIMARY KEY NOT NULL,"
        "  issued_at INTEGER NOT NULL,"
        "  expires_at INTEGER NOT NULL"
        ");"
        "CREATE INDEX api_tokens_expiry ON api_tokens (expires_at);",
    };
    return kMigrations;
}

bool Migrate(BackendDatabase& database, std::string& error) {
    const int current = database.SchemaVersion();
    const int target = static_cast<int>(Migrations().size());
    if (current < 0) {
        error = "cannot read the schema version";
        return false;
    }
    if (current > target) {
        error = "the database has schema version " + std::to_string(current) + ", newer than this program's " +
                std::to_string(target);
        return false;
    }
    for (int version = current + 1; version <= target; ++version) {
        const std::string script = "BEGIN IMMEDIATE;" + std::string(Migrations()[version - 1]) +
                                   "PRAGMA user_version = " + std::to_string(version) + ";COMMIT;";
        if (!database.Execute(script, &error)) {
            database.Execute("ROLLBACK;");
            error = "schema migration " + std::to_string(version) + " failed: " + error;
            return false;
        }
    }
    return true;
}

}  // namespace Korvel::Services::Backend::BackendSchema
