#include "services/backend/BackendDatabase.h"

#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "services/backend/BackendSchema.h"

namespace Korvel::Services::Backend {

namespace {
// Log frames (pages) after which the log is copied into the database: SQLite's own default.
constexpr int kCheckpointFrames = 1000;
}  // namespace

// Copies the write-ahead log into the database on its own thread and connection when a commit leaves the log at
// kCheckpointFrames or more. Passive: it never holds up the writer, and copies what no reader still needs.
struct BackendDatabase::Checkpointer {
    sqlite3* connection;
    std::mutex mutex;
    std::condition_variable wake;
    // A flag, not a count: ten requests made while a checkpoint runs lead to one more checkpoint,
    // not ten.
    bool due = false;
    bool stopping = false;
    // Declared last, so the mutex, the condition variable and the flags exist before Run starts to
    // use them.
    std::thread thread;

    explicit Checkpointer(sqlite3* connection) : connection(connection), thread([this] { Run(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        // The thread may be in the middle of a checkpoint, so the connection is closed only after
        // it has ended.
        thread.join();
        sqlite3_close(connection);
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    void Request() {
        {
            std::lock_guard lock(mutex);
            due = true;
        }
        wake.notify_one();
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return due || stopping; });
            // Checked before `due`, so a checkpoint still pending at shutdown is dropped rather
            // than waited for.
            if (stopping) {
                return;
            }
            due = false;
            // Request is called from within the writer's commit, so holding the mutex during the
            // copy would make that commit wait for the disk. The checkpoint's result is not
            // needed: a log that is still long makes a later commit ask again.
            lock.unlock();
            sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    // The writer's commit hook (it replaces SQLite's automatic checkpoint on the writer).
    static int OnCommit(void* self, sqlite3*, const char*, int frames) {
        // `frames` is the length of the whole log, not what this commit added, so small commits
        // reach the threshold together.
        if (frames >= kCheckpointFrames) {
            static_cast<Checkpointer*>(self)->Request();
        }
        return SQLITE_OK;
    }
};

std::unique_ptr<BackendDatabase> BackendDatabase::Open(const std::string& dataFolder, std::string& error) {
    std::string path = ":memory:";
    if (!dataFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dataFolder, ec);
        if (ec) {
            error = "cannot create the data folder " + dataFolder + ": " + ec.message();
            return nullptr;
        }
        path = (std::filesystem::path(dataFolder) / kFileName).string();
    }
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // SQLite can hand back a connection even when opening fails. It carries the error message and
    // still has to be closed; closing null does nothing.
    if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
        error = "cannot open the database " + path + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory");
        sqlite3_close(handle);
        return nullptr;
    }
    // The object owns the connection from here on, so the failure returns below close it through
    // the destructor.
    std::unique_ptr<BackendDatabase> database(new BackendDatabase(handle));
    sqlite3_busy_timeout(handle, 2000);
    // Normal locking, so that the checkpointer's connection can copy the log while the writer goes on. A commit
    // in WAL mode at NORMAL reaches the operating system before it is answered: a killed process loses none.
    const char* pragmas = dataFolder.empty() ? "PRAGMA foreign_keys = ON;"
                                             : "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                                               "PRAGMA foreign_keys = ON;";
    if (!database->Execute(pragmas, &error) || !BackendSchema::Migrate(*database, error)) {
        return nullptr;
    }
    if (!dataFolder.empty()) {
        sqlite3* second = nullptr;
        // Opened without the create flag, as the first connection has already made the file.
        if (sqlite3_open_v2(path.c_str(), &second, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error = "cannot open the database " + path + " for its checkpoints: " +
                    (second ? sqlite3_errmsg(second) : "out of memory");
            sqlite3_close(second);
            return nullptr;
        }
        sqlite3_busy_timeout(second, 2000);
        database->checkpointer = std::make_unique<Checkpointer>(second);
        sqlite3_wal_hook(handle, &Checkpointer::OnCommit, database->checkpointer.get());
        database->path = path;
    }
    return database;
}

std::unique_ptr<BackendDatabase> BackendDatabase::OpenReader(const std::string& path) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, 2000);
    return std::unique_ptr<BackendDatabase>(new BackendDatabase(handle));
}

std::shared_ptr<BackendDatabase> BackendDatabase::LeaseReader() {
    // Connections made by OpenReader have no path either, so a reader lends no readers.
    if (path.empty()) {
        return nullptr;
    }
    std::unique_ptr<BackendDatabase> reader;
    {
        std::lock_guard lock(readersMutex);
        if (!idleReaders.empty()) {
            reader = std::move(idleReaders.back());
            idleReaders.pop_back();
        }
    }
    // Opened outside the lock, so other threads can lease and return readers meanwhile. The pool
    // grows to the peak of simultaneous use: five leases held at once on a fresh database leave
    // five idle readers.
    if (reader == nullptr) {
        reader = OpenReader(path);
        if (reader == nullptr) {
            return nullptr;
        }
    }
    return std::shared_ptr<BackendDatabase>(reader.release(), [this](BackendDatabase* returned) {
        std::lock_guard lock(readersMutex);
        idleReaders.emplace_back(returned);
    });
}

bool BackendDatabase::InTransaction() const {
    // Autocommit is off between BEGIN and its end, and SQLite turns it back on when it rolls back
    // by itself. BatchLost relies on that to notice a vanished transaction.
    return sqlite3_get_autocommit(db) == 0;
}

bool BackendDatabase::BeginBatch() {
    if (batchOpen || InTransaction()) {
        return false;
    }
    // IMMEDIATE takes the write lock now, so a wait for another writer happens here and not at
    // some request's first write.
    batchOpen = Execute("BEGIN IMMEDIATE");
    return batchOpen;
}

bool BackendDatabase::BatchLost() const {
    return batchOpen && !InTransaction();
}

bool BackendDatabase::EndBatch(bool commit) {
    if (!batchOpen) {
        return false;
    }
    batchOpen = false;
    bool committed = false;
    if (InTransaction()) {
        committed = commit && Execute("COMMIT");
        // A failed COMMIT can leave the transaction open, and the next BeginBatch would then
        // refuse to start.
        if (!committed) {
            Execute("ROLLBACK");
        }
    }
    // Moved out before it is walked: a step may begin another batch and queue work of its own,
    // which must not change the vector being iterated. As batchOpen is already false, AfterCommit
    // called from a step otherwise runs its work at once.
    std::vector<std::function<void()>> work = std::move(afterBatch);
    afterBatch.clear();
    if (committed) {
        for (std::function<void()>& step : work) {
            step();
        }
    }
    return committed;
}

void BackendDatabase::AfterCommit(std::function<void()> work) {
    if (batchOpen) {
        afterBatch.push_back(std::move(work));
    } else {
        work();
    }
}

BackendDatabase::BackendDatabase(sqlite3* db) : db(db) {}

BackendDatabase::~BackendDatabase() {
    idleReaders.clear();
    if (checkpointer != nullptr) {
        // The hook holds a raw pointer to the checkpointer, so it is removed before that object
        // goes.
        sqlite3_wal_hook(db, nullptr, nullptr);
        checkpointer.reset();
    }
    // sqlite3_close refuses to close a connection that still has prepared statements. Each
    // Statement must be gone by now too, since those on loan are not in these pools.
    for (auto& [sql, statements] : idleStatements) {
        for (sqlite3_stmt* statement : statements) {
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
}

// A statement leaves its pool while in use, so two live Statements with the same text get separate
// handles, each with its own bindings and position.
sqlite3_stmt* BackendDatabase::Acquire(std::string_view sql, StatementPool*& pool) {
    auto found = idleStatements.find(sql);
    if (found == idleStatements.end()) {
        found = idleStatements.emplace(std::string(sql), StatementPool()).first;
    }
    pool = &found->second;
    if (!pool->empty()) {
        sqlite3_stmt* statement = pool->back();
        pool->pop_back();
        return statement;
    }
    sqlite3_stmt* statement = nullptr;
    // The length is passed because a string_view need not end in a null character.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

void BackendDatabase::Release(StatementPool& pool, sqlite3_stmt* statement) {
    // Resetting ends a query abandoned halfway, which would otherwise keep its read transaction
    // open while idle. Bindings survive a reset, so they are cleared separately and the next user
    // starts from nulls.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // At most four idle handles are kept for each text; a fifth one returned is finalised.
    if (pool.size() < 4) {
        pool.push_back(statement);
    } else {
        sqlite3_finalize(statement);
    }
}

namespace {

// One of a transaction's fixed statements, prepared once and kept: they run around every request that writes.
bool RunFixed(BackendDatabase& database, std::string_view sql) {
    Statement statement(database, sql);
    return statement.Valid() && statement.Run();
}

}  // namespace

Transaction::Transaction(BackendDatabase& database) : database(database) {
    savepoint = database.InTransaction();
    // Nested savepoints can share one name, as SQLite matches the most recent savepoint called
    // that.
    began = RunFixed(database, savepoint ? "SAVEPOINT request" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (began && !done) {
        // A savepoint is taken off the stack once rolled back to; one that SQLite already dropped with its whole
        // transaction fails both steps harmlessly.
        if (savepoint) {
            RunFixed(database, "ROLLBACK TO request");
            RunFixed(database, "RELEASE request");
        } else {
            RunFixed(database, "ROLLBACK");
        }
    }
}

bool Transaction::Commit() {
    if (!began || done) {
        return false;
    }
    // A failed commit leaves `done` false, so the destructor still rolls back.
    done = RunFixed(database, savepoint ? "RELEASE request" : "COMMIT");
    return done;
}

bool BackendDatabase::Execute(std::string_view sql, std::string* error) {
    char* message = nullptr;
    // sqlite3_exec takes no length, so the text is copied to get a terminating null.
    const std::string text(sql);
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        if (error != nullptr) {
            *error = message != nullptr ? message : "unknown database error";
        }
        sqlite3_free(message);
        return false;
    }
    return true;
}

int BackendDatabase::SchemaVersion() {
    Statement statement(*this, "PRAGMA user_version");
    return statement.Step() ? static_cast<int>(statement.ColumnInt(0)) : -1;
}

std::string BackendDatabase::JournalMode() {
    Statement statement(*this, "PRAGMA journal_mode");
    return statement.Step() ? statement.ColumnText(0) : std::string();
}

int64_t BackendDatabase::TotalChanges() const {
    return sqlite3_total_changes64(db);
}

Statement::Statement(BackendDatabase& database, std::string_view sql) : database(&database) {
    statement = database.Acquire(sql, pool);
    // Failure sticks: after a failed prepare or bind, Step refuses to run, so a chain of Bind
    // calls needs only one check at the end.
    failed = statement == nullptr;
}

Statement::~Statement() {
    if (statement != nullptr) {
        database->Release(*pool, statement);
    }
}

Statement& Statement::BindNull(int index) {
    if (statement == nullptr || sqlite3_bind_null(statement, index) != SQLITE_OK) {
        failed = true;
    }
    return *this;
}

bool Statement::Run() {
    while (Step()) {
    }
    return !failed;
}

bool Statement::ColumnIsNull(int index) const {
    return sqlite3_column_type(statement, index) == SQLITE_NULL;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may expire as soon as this returns.
    if (statement == nullptr || sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                                  SQLITE_TRANSIENT) != SQLITE_OK) {
        failed = true;
    }
    return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
    if (statement == nullptr || sqlite3_bind_int64(statement, index, value) != SQLITE_OK) {
        failed = true;
    }
    return *this;
}

bool Statement::Step() {
    if (statement == nullptr || failed) {
        return false;
    }
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code != SQLITE_DONE) {
        failed = true;
    }
    // Stepping again after SQLITE_DONE would start the statement over, so a caller's loop must
    // stop at the first false.
    return false;
}

// A null column reads as an empty string here and as 0 in ColumnInt; ColumnIsNull tells these
// apart from stored values.
std::string Statement::ColumnText(int index) const {
    const unsigned char* text = sqlite3_column_text(statement, index);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

int64_t Statement::ColumnInt(int index) const {
    return sqlite3_column_int64(statement, index);
}

}  // namespace Korvel::Services::Backend
