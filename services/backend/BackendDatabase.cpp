#include "services/backend/BackendDatabase.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "services/backend/BackendSchema.h"

namespace Korvel::Services::Backend {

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
    if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
        error = "cannot open the database " + path + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory");
        sqlite3_close(handle);
        return nullptr;
    }
    std::unique_ptr<BackendDatabase> database(new BackendDatabase(handle));
    sqlite3_busy_timeout(handle, 2000);
    // The server is the database's only user, so it holds the file's lock for its whole run: without that, every
    // statement of every request takes and drops file locks, which costs more than most of the queries.
    const char* pragmas = dataFolder.empty() ? "PRAGMA foreign_keys = ON;"
                                             : "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL;"
                                               "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;";
    if (!database->Execute(pragmas, &error) || !BackendSchema::Migrate(*database, error)) {
        return nullptr;
    }
    return database;
}

BackendDatabase::~BackendDatabase() {
    for (auto& [sql, statements] : idleStatements) {
        for (sqlite3_stmt* statement : statements) {
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
}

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
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

void BackendDatabase::Release(StatementPool& pool, sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (pool.size() < 4) {
        pool.push_back(statement);
    } else {
        sqlite3_finalize(statement);
    }
}

Transaction::Transaction(BackendDatabase& database) : database(database) {
    began = database.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (began && !done) {
        database.Execute("ROLLBACK");
    }
}

bool Transaction::Commit() {
    if (!began || done) {
        return false;
    }
    done = database.Execute("COMMIT");
    return done;
}

bool BackendDatabase::Execute(std::string_view sql, std::string* error) {
    char* message = nullptr;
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
    return false;
}

std::string Statement::ColumnText(int index) const {
    const unsigned char* text = sqlite3_column_text(statement, index);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

int64_t Statement::ColumnInt(int index) const {
    return sqlite3_column_int64(statement, index);
}

}  // namespace Korvel::Services::Backend
