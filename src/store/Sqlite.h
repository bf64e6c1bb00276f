#pragma once

// A thin owner of SQLite's handles: a database connection, a prepared statement and a transaction,
// each released by its destructor; every failure thrown as sqlite::Error with SQLite's result code
// and message. Nothing more: no mapping of rows to objects.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Exception.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kelvane::sqlite {

// A failure reported by SQLite: its extended result code and its message.
class Error : public Exception {
public:
    Error(int code, const std::string& message) : Exception(message), code_(code) {}

    int Code() const { return code_; }
    // The primary result code (SQLITE_BUSY, SQLITE_FULL, ...), without the extended bits.
    int Primary() const { return code_ & 0xff; }

private:
    int code_;
};

class Statement;

// One connection to a database file.
class Database {
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

    // Opens the file; throws Error when SQLite cannot (a missing file without ReadWriteCreate, a
    // folder that does not exist). A file that is not a database opens; its first read fails.
    Database(const std::string& path, Mode mode);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one or more statements that return no rows of interest.
    void Exec(const std::string& sql);
    // A statement ready for binding and stepping.
    Statement Prepare(std::string_view sql);
    // The first column of the first row of a query, as an integer (0 when there is no row).
    std::int64_t QueryInt(const std::string& sql);
    // The first column of the first row of a query, as text (empty when there is no row).
    std::string QueryText(const std::string& sql);

    // Milliseconds a statement waits for another connection's lock before failing with SQLITE_BUSY.
    void SetBusyTimeout(int milliseconds);
    // True when the connection can only read the file (the file is read-only, or opened so).
    bool ReadOnly() const;
    // True outside a transaction.
    bool AutoCommit() const;
    std::int64_t LastInsertId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;

    // Throws the connection's last error for a result code that is not a success.
    void Check(int code) const;
    // Throws Error with the connection's message for a failed result code.
    [[noreturn]] void Fail(int code) const;

private:
    friend class Transaction;
    sqlite3* Handle() const { return db_; }

    sqlite3* db_ = nullptr;
};

// A prepared statement; parameters count from 1, columns from 0.
class Statement {
public:
    Statement(Database& db, sqlite3_stmt* statement) : db_(&db), statement_(statement) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Statement& Bind(int index, std::string_view text);
    Statement& BindNull(int index);

    // Runs the statement to its next row: true with a row to read, false when done.
    bool Step();
    // Makes the statement ready to run again; the bindings stay.
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    std::string Text(int column) const;

private:
    Database* db_;
    sqlite3_stmt* statement_;
};

// A transaction that rolls back when it goes out of scope without Commit.
class Transaction {
public:
    // Immediate takes the write lock at once (waiting the busy timeout), so two writers never
    // deadlock halfway through; Deferred takes locks as statements need them.
    enum class Kind { Deferred, Immediate };

    explicit Transaction(Database& db, Kind kind = Kind::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace kelvane::sqlite
