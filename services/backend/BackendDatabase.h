#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Korvel::Services::Backend {

// The backend's SQLite connection. A file database in a data folder runs in WAL mode, its commits appended to the
// log without waiting for the disk; a thread of its own, on a connection of its own, copies the log into the
// database (the step that waits for the disk) once the log has grown, so no commit waits for it. The in-memory one
// lives and dies with this object. Opening applies the schema migrations (BackendSchema). One thread at a time:
// the server uses it only from its answering strand.
class BackendDatabase {
public:
    // `dataFolder` empty: in memory. On failure returns null and says why in `error`.
    static std::unique_ptr<BackendDatabase> Open(const std::string& dataFolder, std::string& error);
    ~BackendDatabase();
    BackendDatabase(const BackendDatabase&) = delete;
    BackendDatabase& operator=(const BackendDatabase&) = delete;

    // Runs statements without results; false (and the reason in `error` when given) on failure.
    bool Execute(std::string_view sql, std::string* error = nullptr);
    // The schema version the migrations have brought the database to.
    int SchemaVersion();
    // The journal mode in force ("wal" for file databases, "memory" in memory).
    std::string JournalMode();
    // Rows inserted, updated or deleted since the connection opened; a fixed value means nothing was written.
    int64_t TotalChanges() const;

    sqlite3* Handle() const { return db; }
    static constexpr std::string_view kFileName = "backend.sqlite3";

private:
    friend class Statement;
    explicit BackendDatabase(sqlite3* db);
    // Prepared statements are kept by their text and reused: preparing costs more than most queries here.
    using StatementPool = std::vector<sqlite3_stmt*>;
    // A statement for `sql` and the pool it goes back to (a stable address).
    sqlite3_stmt* Acquire(std::string_view sql, StatementPool*& pool);
    void Release(StatementPool& pool, sqlite3_stmt* statement);

    struct Checkpointer;

    sqlite3* db;
    std::map<std::string, StatementPool, std::less<>> idleStatements;
    std::unique_ptr<Checkpointer> checkpointer;  // file databases only; stopped before `db` closes
};

// One write transaction (BEGIN IMMEDIATE): rolled back unless Commit succeeds, so a request's writes land whole
// or not at all.
class Transaction {
public:
    explicit Transaction(BackendDatabase& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Began() const { return began; }
    bool Commit();

private:
    BackendDatabase& database;
    bool began = false;
    bool done = false;
};

// A deferred transaction around a request's reads (and the odd small write), so its many statements share one
// snapshot and one lock instead of taking one each. Commits when it ends.
class ReadScope {
public:
    explicit ReadScope(BackendDatabase& database) : database(database), began(database.Execute("BEGIN")) {}
    ~ReadScope() {
        if (began && !database.Execute("COMMIT")) {
            database.Execute("ROLLBACK");
        }
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    BackendDatabase& database;
    bool began;
};

// One prepared statement; finalised with the object. Bind indices start at 1, column indices at 0.
class Statement {
public:
    Statement(BackendDatabase& database, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Valid() const { return statement != nullptr; }
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    Statement& BindNull(int index);
    // Steps a statement without results: true when it ran to the end.
    bool Run();
    // Advances: true while a row is available; false when done or failed (see Failed).
    bool Step();
    bool Failed() const { return failed; }
    std::string ColumnText(int index) const;
    int64_t ColumnInt(int index) const;
    bool ColumnIsNull(int index) const;

private:
    BackendDatabase* database = nullptr;
    std::vector<sqlite3_stmt*>* pool = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool failed = false;
};

}  // namespace Korvel::Services::Backend
