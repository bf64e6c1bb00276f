/*
 * Wraps SQLite's C calls so that a failure becomes a thrown Error and handles are released by
 * destructors. A Database opens the connection; Prepare hands out a Statement to bind, step and
 * read, and a Transaction puts a run of such work between BEGIN and COMMIT or ROLLBACK. Failures
 * after opening go to Database::Fail, which takes the extended code and the message from the
 * connection. Statements and transactions refer back to their Database, so it has to outlive them
 * and stay at its address.
 */
#include "store/Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace kelvane::sqlite {

Database::Database(const std::string& path, Mode mode) {
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
        case Mode::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
        case Mode::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case Mode::ReadWriteCreate:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
    }
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        // A handle comes back for most failures too; its message says more than the code.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : code;
        // The message is copied before this, as its buffer belongs to the handle. The close
        // happens here because a constructor that throws gets no destructor call.
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(extended, message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
    // Statements and transactions are gone by now (they live in narrower scopes).
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        if (db_ != nullptr) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void Database::Exec(const std::string& sql) {
    Check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr));
}

Statement Database::Prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so the text needs no terminating zero. The null last argument drops
    // the tail: just the first statement is compiled.
    Check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr));
    return Statement(*this, statement);
}

std::int64_t Database::QueryInt(const std::string& sql) {
    Statement statement = Prepare(sql);
    // A NULL in the column also reads as 0, the same as no row.
    return statement.Step() ? statement.Int(0) : 0;
}

std::string Database::QueryText(const std::string& sql) {
    Statement statement = Prepare(sql);
    return statement.Step() ? statement.Text(0) : std::string();
}

void Database::SetBusyTimeout(int milliseconds) { Check(sqlite3_busy_timeout(db_, milliseconds)); }

bool Database::ReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

bool Database::AutoCommit() const { return sqlite3_get_autocommit(db_) != 0; }

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Database::Changes() const { return sqlite3_changes(db_); }

void Database::Check(int code) const {
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) Fail(code);
}

void Database::Fail(int code) const {
    // 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is 5, the same as SQLITE_BUSY, so a plain 5 is thrown as
    // the fuller 517.
    const int extended = sqlite3_extended_errcode(db_);
    // The connection's code is the one of the call that failed, unless the code given is another.
    throw Error((extended & 0xff) == (code & 0xff) ? extended : code, sqlite3_errmsg(db_));
}

Statement::~Statement() {
    if (statement_ != nullptr) sqlite3_finalize(statement_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (statement_ != nullptr) sqlite3_finalize(statement_);
        db_ = other.db_;
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

// Binding after a Step that returned needs a Reset first, or SQLite answers SQLITE_MISUSE and
// Check throws.
Statement& Statement::Bind(int index, std::int64_t value) {
    db_->Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view may end before Step.
Statement& Statement::Bind(int index, std::string_view text) {
    db_->Check(
        sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::BindNull(int index) {
    db_->Check(sqlite3_bind_null(statement_, index));
    return *this;
}

bool Statement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // The statement is left ready to run again, so a caller may retry it.
    sqlite3_reset(statement_);
    db_->Fail(code);
}

// The code returned here repeats the failure of the last Step, which has thrown it already, so it
// is dropped.
void Statement::Reset() { sqlite3_reset(statement_); }

bool Statement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    // Asked after sqlite3_column_text, which converts the value to UTF-8, so the size counts the
    // bytes of that form.
    const int size = sqlite3_column_bytes(statement_, column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

// When BEGIN fails, the constructor throws and no destructor runs, so a transaction already open
// on the connection is not rolled back from here.
Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    db_.Exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

// The rollback goes round Exec, which could throw out of a destructor; its result is ignored.
Transaction::~Transaction() {
    // SQLite may have rolled back already (after SQLITE_FULL, for one); a rollback then has nothing to do.
    if (open_ && !db_.AutoCommit()) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    // Cleared after COMMIT succeeds: on a throw, such as SQLITE_BUSY, the destructor still rolls
    // back.
    open_ = false;
}

}  // namespace kelvane::sqlite
