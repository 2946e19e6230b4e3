#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
// the server uses it only from its answering strand, where requests that write are answered in batches, each batch
// one transaction (BeginBatch, EndBatch). A file database also lends read-only connections of its own
// (LeaseReader) to reads that need no ordering with the writes in flight, on any thread.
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
    // Whether a transaction is open on this connection (a batch, a Transaction, a ReadScope).
    bool InTransaction() const;

    // A batch: one write transaction around many requests, so that they share one commit. Transactions opened
    // inside it are savepoints. False when it could not begin (the requests then commit one by one).
    bool BeginBatch();
    // Whether a batch was begun and SQLite has since ended its transaction under it (an I/O error, a full disk):
    // what the batch wrote so far is gone.
    bool BatchLost() const;
    // Commits the batch (rolls it back when `commit` is false or the commit fails); true when it committed. Runs
    // the work handed to AfterCommit during the batch when it committed, drops it otherwise. A lost batch ends
    // here too, as not committed.
    bool EndBatch(bool commit = true);
    // Runs `work` once what has been written so far is committed: at once outside a batch, after the batch's
    // commit inside one (never, when the batch does not commit). For what others may act on only once the data
    // is there (a push telling players of a room).
    void AfterCommit(std::function<void()> work);

    // A read-only connection to the same file, for a read that needs no ordering with the writes in flight: it
    // sees what is committed when it begins. Any thread; back to the pool when the last copy goes. Null in memory
    // use this connection, on its thread; null too when a file database's reader cannot be opened. The database outlives every lease.
    std::shared_ptr<BackendDatabase> LeaseReader();
    // Whether this is a file database, whose reads of RouteOrder::Anywhere go to readers.
    bool LendsReaders() const { return !path.empty(); }

    sqlite3* Handle() const { return db; }
    static constexpr std::string_view kFileName = "backend.sqlite3";

private:
    friend class Statement;
    explicit BackendDatabase(sqlite3* db);
    static std::unique_ptr<BackendDatabase> OpenReader(const std::string& path);
    // Prepared statements are kept by their text and reused: preparing costs more than most queries here.
    using StatementPool = std::vector<sqlite3_stmt*>;
    // A statement for `sql` and the pool it goes back to (a stable address).
    sqlite3_stmt* Acquire(std::string_view sql, StatementPool*& pool);
    void Release(StatementPool& pool, sqlite3_stmt* statement);

    struct Checkpointer;

    sqlite3* db;
    std::map<std::string, StatementPool, std::less<>> idleStatements;
    std::unique_ptr<Checkpointer> checkpointer;  // file databases only; stopped before `db` closes
    bool batchOpen = false;
    std::vector<std::function<void()>> afterBatch;
    std::string path;  // of a file database; empty in memory
    std::mutex readersMutex;
    std::vector<std::unique_ptr<BackendDatabase>> idleReaders;
};

// One write transaction (BEGIN IMMEDIATE): rolled back unless Commit succeeds, so a request's writes land whole
// or not at all. Inside a transaction already open (a batch) it is a savepoint: rolled back alone, and its
// commit is the batch's.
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
    bool savepoint = false;
};

// A deferred transaction around a request's reads (and the odd small write), so its many statements share one
// snapshot and one lock instead of taking one each. Commits when it ends. Inside a transaction already open (a
// batch) it does nothing: that one holds the snapshot.
class ReadScope {
public:
    explicit ReadScope(BackendDatabase& database)
        : database(database), began(!database.InTransaction() && database.Execute("BEGIN")) {}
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
