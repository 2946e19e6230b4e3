/*
 * Holds the SQL that builds the database, one script per version, and runs the scripts a given
 * database still lacks. The version stored in the database is compared with the length of the
 * list, and the difference decides what runs. Each script is joined with its version number into
 * one transaction, so tables and version move together. Position in the list is the only link
 * between a script and its version, so the order must stay as it is. The first failure ends the
 * run and reaches the caller as text.
 */
#include "services/backend/BackendSchema.h"

#include "services/backend/BackendDatabase.h"

namespace Korvel::Services::Backend::BackendSchema {

// The list is built once, on the first call, and lives until the program ends, so the returned
// reference and the views in it, which point at string literals, stay valid. Migrate takes both
// the scripts and the target version from here, so appending an entry raises the target by itself.
const std::vector<std::string_view>& Migrations() {
    // Adjacent literals join into one script and a comma outside the quotes ends it, so a comma
    // left out between two entries would merge two versions into one. Each script must end with a
    // semicolon, because Migrate appends further statements directly behind it. A NOT NULL column
    // added to an existing table needs a default, as in the fourth script, or SQLite refuses it.
    static const std::vector<std::string_view> kMigrations = {
        // 1: API tokens. Only the SHA-256 of a token is kept, so the database never holds a usable token.
        "CREATE TABLE api_tokens ("
        "  token_hash TEXT PRIMARY KEY NOT NULL,"
        "  issued_at INTEGER NOT NULL,"
        "  expires_at INTEGER NOT NULL"
        ");"
        "CREATE INDEX api_tokens_expiry ON api_tokens (expires_at);",
        // 2: players and what they own, rooms, matches, score reports and the match queue. Amounts can never go
        // below zero, so a spending bug fails its transaction instead of storing a debt.
        "CREATE TABLE players ("
        "  id TEXT PRIMARY KEY NOT NULL,"
        "  name TEXT NOT NULL,"
        "  master_level INTEGER NOT NULL DEFAULT 1,"
        "  match_win INTEGER NOT NULL DEFAULT 0,"
        "  match_lose INTEGER NOT NULL DEFAULT 0,"
        "  connection_id TEXT NOT NULL DEFAULT '',"
        "  created_at INTEGER NOT NULL"
        ");"
        "CREATE TABLE wallets ("
        "  player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,"
        "  currency TEXT NOT NULL,"
        "  amount INTEGER NOT NULL CHECK (amount >= 0),"
        "  PRIMARY KEY (player_id, currency)"
        ");"
        "CREATE TABLE inventory ("
        "  player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,"
        "  item_id TEXT NOT NULL,"
        "  type INTEGER NOT NULL,"
        "  amount INTEGER NOT NULL CHECK (amount >= 0),"
        "  PRIMARY KEY (player_id, item_id)"
        ");"
        "CREATE TABLE presets ("
        "  player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,"
        "  preset TEXT NOT NULL,"
        "  socket INTEGER NOT NULL,"
        "  item_id TEXT NOT NULL,"
        "  PRIMARY KEY (player_id, preset, socket)"
        ");"
        "CREATE TABLE favourites ("
        "  player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,"
        "  list TEXT NOT NULL,"
        "  position INTEGER NOT NULL,"
        "  item_id TEXT NOT NULL,"
        "  PRIMARY KEY (player_id, list, position)"
        ");"
        "CREATE TABLE tutorials ("
        "  player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,"
        "  group_id TEXT NOT NULL,"
        "  position INTEGER NOT NULL,"
        "  checkpoint TEXT NOT NULL,"
        "  PRIMARY KEY (player_id, group_id, checkpoint)"
        ");"
        "CREATE TABLE social_logins ("
        "  social TEXT NOT NULL,"
        "  social_id TEXT NOT NULL,"
        "  player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,"
        "  PRIMARY KEY (social, social_id)"
        ");"
        "CREATE INDEX social_logins_player ON social_logins (player_id);"
        "CREATE TABLE rooms ("
        "  id TEXT PRIMARY KEY NOT NULL,"
        "  created_at INTEGER NOT NULL,"
        "  host_player_id TEXT NOT NULL,"
        "  host_name TEXT NOT NULL,"
        "  character_id TEXT NOT NULL,"
        "  map_id TEXT NOT NULL,"
        "  password TEXT NOT NULL,"
        "  master_level INTEGER NOT NULL,"
        "  is_match_started INTEGER NOT NULL DEFAULT 0"
        ");"
        "CREATE TABLE participants ("
        "  room_id TEXT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,"
        "  player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,"
        "  joined INTEGER NOT NULL,"
        "  PRIMARY KEY (room_id, player_id)"
        ");"
        "CREATE TABLE matches ("
        "  id TEXT PRIMARY KEY NOT NULL,"
        "  room_id TEXT NOT NULL,"
        "  teamfight_id TEXT NOT NULL,"
        "  started_by TEXT NOT NULL,"
        "  created_at INTEGER NOT NULL"
        ");"
        "CREATE INDEX matches_room ON matches (room_id, teamfight_id);"
        "CREATE TABLE match_participants ("
        "  match_id TEXT NOT NULL REFERENCES matches (id) ON DELETE CASCADE,"
        "  player_id TEXT NOT NULL,"
        "  rerolls INTEGER NOT NULL DEFAULT 0,"
        "  PRIMARY KEY (match_id, player_id)"
        ");"
        "CREATE TABLE reports ("
        "  match_id TEXT NOT NULL REFERENCES matches (id) ON DELETE CASCADE,"
        "  player_id TEXT NOT NULL,"
        "  data TEXT NOT NULL,"
        "  received_at INTEGER NOT NULL,"
        "  PRIMARY KEY (match_id, player_id)"
        ");"
        "CREATE TABLE match_queue ("
        "  player_id TEXT PRIMARY KEY NOT NULL REFERENCES players (id) ON DELETE CASCADE,"
        "  map_id TEXT NOT NULL,"
        "  queued_at INTEGER NOT NULL,"
        "  sequence INTEGER NOT NULL"
        ");",
        // 3: the hosted-account service: its signing key, its users with their linked provider accounts, the
        // provider tokens it signed and the users' sessions (by SHA-256 only, like the API tokens).
        "CREATE TABLE account_keys ("
        "  id INTEGER PRIMARY KEY CHECK (id = 1),"
        "  signing_key TEXT NOT NULL"
        ");"
        "CREATE TABLE account_users ("
        "  uid TEXT PRIMARY KEY NOT NULL,"
        "  email TEXT NOT NULL,"
        "  display_name TEXT NOT NULL,"
        "  created_at INTEGER NOT NULL"
        ");"
        "CREATE TABLE account_providers ("
        "  uid TEXT NOT NULL REFERENCES account_users (uid) ON DELETE CASCADE,"
        "  provider TEXT NOT NULL,"
        "  subject TEXT NOT NULL,"
        "  email TEXT NOT NULL,"
        "  position INTEGER NOT NULL,"
        "  PRIMARY KEY (uid, provider),"
        "  UNIQUE (provider, subject)"
        ");"
        "CREATE TABLE account_provider_tokens ("
        "  token_id TEXT PRIMARY KEY NOT NULL,"
        "  provider TEXT NOT NULL,"
        "  subject TEXT NOT NULL,"
        "  issued_at INTEGER NOT NULL,"
        "  expires_at INTEGER NOT NULL"
        ");"
        "CREATE INDEX account_provider_tokens_subject ON account_provider_tokens (provider, subject);"
        "CREATE TABLE account_sessions ("
        "  session_hash TEXT PRIMARY KEY NOT NULL,"
        "  uid TEXT NOT NULL REFERENCES account_users (uid) ON DELETE CASCADE,"
        "  expires_at INTEGER NOT NULL"
        ");",
        // 4: what a match's score reports settled. A report row is written only for an accepted report, with the
        // gold it credited and the master level its answer carried (the answer's table is the match's), so that a
        // repeat gets the same answer and credits nothing. A match whose reports never agreed in time is closed
        // unsettled (an empty table).
        "ALTER TABLE reports ADD COLUMN gold INTEGER NOT NULL DEFAULT 0;"
        "ALTER TABLE reports ADD COLUMN won INTEGER NOT NULL DEFAULT 0;"
        "ALTER TABLE reports ADD COLUMN master_level INTEGER;"
        "CREATE TABLE match_results ("
        "  match_id TEXT PRIMARY KEY NOT NULL REFERENCES matches (id) ON DELETE CASCADE,"
        "  settled INTEGER NOT NULL,"
        "  result_table TEXT NOT NULL,"
        "  decided_at INTEGER NOT NULL"
        ");",
    };
    return kMigrations;
}

// Returns true also when there is nothing to do. Migrations committed before a failure stay, so a
// later call goes on from the version reached: if 3 commits and 4 fails, the next call tries only
// 4.
bool Migrate(BackendDatabase& database, std::string& error) {
    const int current = database.SchemaVersion();
    const int target = static_cast<int>(Migrations().size());
    // Must come before the loop: a version of -1 would start it at 0 and index the list at -1.
    if (current < 0) {
        error = "cannot read the schema version";
        return false;
    }
    // No script leads downwards, so a higher version cannot be handled. Equal versions pass and
    // skip the loop.
    if (current > target) {
        error = "the database has schema version " + std::to_string(current) + ", newer than this program's " +
                std::to_string(target);
        return false;
    }
    // The script for a version sits at that version minus one. With four scripts, a new database
    // at version 0 runs indexes 0 to 3, and one at version 2 runs indexes 2 and 3.
    for (int version = current + 1; version <= target; ++version) {
        const std::string script = "BEGIN IMMEDIATE;" + std::string(Migrations()[version - 1]) +
                                   "PRAGMA user_version = " + std::to_string(version) + ";COMMIT;";
        if (!database.Execute(script, &error)) {
            // A script that stops midway can leave its transaction open, and later statements on
            // the connection would run inside it. No error string is passed, so the failed
            // script's message is kept for the line below. The result is ignored: if BEGIN itself
            // failed, there is nothing to roll back.
            database.Execute("ROLLBACK;");
            error = "schema migration " + std::to_string(version) + " failed: " + error;
            return false;
        }
    }
    return true;
}

}  // namespace Korvel::Services::Backend::BackendSchema
