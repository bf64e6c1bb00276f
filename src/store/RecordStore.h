#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Exception.h"
#include "store/Records.h"
#include "store/Sqlite.h"

namespace kelvane {

// Why the store refused a change; None when it took it. The message is for the user as it stands.
struct StoreError {
    enum class Kind {
        None,
        Busy,      // another writer held the file past the busy timeout: try again later
        ReadOnly,  // the file or its folder cannot be written, or a newer program made it
        Full,      // the disk or the file's size limit is full
        Invalid,   // the change itself cannot be kept (a record with no site, a change undone already)
        Failed,    // any other failure of the file
    };
    Kind kind = Kind::None;
    std::string message;

    explicit operator bool() const { return kind != Kind::None; }
};

// What a change did: the number of the change (for Undo) or the reason it was refused, in which case
// nothing of it was written.
struct ChangeResult {
    std::int64_t change = 0;
    StoreError error;

    bool Ok() const { return !error; }
};

// What an import did: the records added and those already present, or the reason it added none.
struct ImportResult {
    int added = 0;
    int present = 0;
    StoreError error;

    bool Ok() const { return !error; }
};

// A file that cannot be used as a record at all: not a database, damaged, a database of something
// else, or not there when it had to be. The file is left exactly as it was.
class StoreOpenError : public Exception {
public:
    using Exception::Exception;
};

// The operator's record in one SQLite file, shared by any number of windows and commands, on one
// machine or on a network drive: a rollback journal (never WAL, which needs shared memory that
// network file systems do not give) and a busy timeout, so writers take turns. Every change is one
// transaction; every read reads the file again, so another connection's changes show at the next
// read. The schema carries its version in PRAGMA user_version and is brought up to date on open.
class RecordStore {
public:
    // The schema version this program writes.
    static constexpr int kSchemaVersion = 2;

    struct Options {
        int busyTimeoutMs = 5000;       // how long a change waits for another writer
        std::int64_t maxPageCount = 0;  // the most pages the file may grow to; 0 for SQLite's limit
        bool create = true;             // create the file when it is missing (else StoreOpenError)
    };

    // Opens the file, creating it if allowed, and brings its schema up to date when it can be
    // written. A file that cannot be written, or that a newer program made, opens read-only
    // (ReadOnlyReason says why). Throws StoreOpenError for a file that cannot be used.
    explicit RecordStore(const std::string& path);
    RecordStore(const std::string& path, const Options& options);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    const std::string& Path() const { return path_; }
    // True when changes can be made.
    bool Writable() const { return readOnlyReason_.empty(); }
    // Why changes are refused, said once when the file is opened; empty when they are not.
    const std::string& ReadOnlyReason() const { return readOnlyReason_; }
    // The schema version of the file as found when opened.
    int FileVersion() const { return fileVersion_; }

    // Every record, read now. Throws Exception when the file cannot be read.
    RecordSet Read();
    // A site's records, newest first, read now.
    std::vector<Record> History(const std::string& site);
    // How many records there are.
    std::int64_t Count();
    // True when the file may hold what the last Read did not see: a change made through this store,
    // or one committed by another connection since. Cheap (no records are read), so a window can ask
    // it on every tick and read again only when it says so.
    bool Changed();

    // Adds a record.
    ChangeResult Add(const NewRecord& record);
    // Ends a suspension at a moment (it covers nothing from then on).
    ChangeResult EndSuspension(std::int64_t record, TDateTime until);
    // Takes a record out of the record.
    ChangeResult Remove(std::int64_t record);
    // Undoes a change: an added record goes, an ended suspension runs again, a removed record
    // comes back. The change is forgotten, so it cannot be undone twice.
    ChangeResult Undo(std::int64_t change);
    // Adds records in one transaction: all of them or, with any refused, none. Records equal to one
    // already kept (every field but the number) are counted as present and not added again.
    ImportResult Import(const std::vector<NewRecord>& records);

private:
    void Open(const Options& options);
    void CheckUsable();
    void Migrate(int from);
    void ProbeWrite();
    StoreError Refusal(const Exception& failure) const;
    std::int64_t SiteId(const std::string& site);
    std::int64_t Insert(const NewRecord& record);
    std::int64_t Journal(std::int64_t record, const char* action, const std::string& previousUntil);
    bool Present(const NewRecord& record);
    template <typename Change>
    ChangeResult Write(Change&& change);
    std::string SelectRecords() const;
    // A statement prepared once for this connection, reset and ready to bind.
    sqlite::Statement& Cached(const std::string& sql);

    std::string path_;
    std::unique_ptr<sqlite::Database> db_;
    std::unordered_map<std::string, sqlite::Statement> statements_;  // goes before db_
    std::string readOnlyReason_;
    int fileVersion_ = 0;    // as found on opening
    int schemaVersion_ = 0;  // as it is now
    int busyTimeoutMs_ = 0;
    std::int64_t dataVersion_ = -1;  // the file's data_version at the last Read; -1 before one
    bool changedHere_ = true;        // a change was made through this store since the last Read
};

}  // namespace kelvane
