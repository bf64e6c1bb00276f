/*
 * Keeps the operator's records in an SQLite file. Opening checks the file, tries whether it can be
 * written and brings an older schema up to date; a file that can only be read stays open, with the
 * reason in readOnlyReason_. Changes run as functions inside the transaction of Write, where an
 * exception undoes the whole change and comes back as a StoreError. Adding, ending and removing
 * each leave a row in record_change, from which Undo works. schemaVersion_ decides which columns
 * are read, while dataVersion_ and changedHere_ tell Changed whether the last Read is out of date.
 */
#include "store/RecordStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>

#include "model/SiteName.h"
#include "store/RecordSchema.h"

namespace kelvane {

namespace {

// The step from version n to n + 1 is kMigrations[n].
constexpr const char* kMigrations[RecordStore::kSchemaVersion] = {record_schema::kVersion1,
                                                                  record_schema::kVersion2};

// A change the store will not make, whatever the file.
class InvalidChange : public Exception {
public:
    using Exception::Exception;
};

// CodeKind::None would come out as "alarm" here, so BindFields binds NULL for it without calling
// this.
const char* CodeKindText(CodeKind kind) { return kind == CodeKind::Trip ? "trip" : "alarm"; }

// Binds a time, or NULL for 0.
void BindTime(sqlite::Statement& statement, int index, TDateTime time) {
    if (time == 0) {
        statement.BindNull(index);
    } else {
        statement.Bind(index, RecordTimeText(time));
    }
}

// Binds a record's fields but its site to ?2 to ?11, in the order of the record table's columns from
// kind to code: what an added record is written with and what an equal one is found by. A field that
// the record's kind does not use is NULL.
void BindFields(sqlite::Statement& statement, const NewRecord& record) {
    statement.Bind(2, RecordKindText(record.kind)).Bind(3, record.text);
    BindTime(statement, 4, record.written);
    statement.Bind(5, record.author);
    // A value the kind does not use, such as a seen time on a note, is dropped for Insert and
    // Present alike. Were it dropped in only one of them, an imported record would not be found
    // again at the next import.
    BindTime(statement, 6, record.kind == RecordKind::Acknowledgement ? record.seen : 0);
    BindTime(statement, 7, record.kind == RecordKind::Suspension ? record.from : 0);
    BindTime(statement, 8, record.kind == RecordKind::Suspension ? record.until : 0);
    if (record.unit == kNoUnit) {
        statement.BindNull(9);
    } else {
        statement.Bind(9, record.unit);
    }
    if (record.codeKind == CodeKind::None) {
        statement.BindNull(10).BindNull(11);
    } else {
        statement.Bind(10, CodeKindText(record.codeKind)).Bind(11, record.code);
    }
}

// The reverse of BindTime: NULL comes back as 0.
TDateTime TimeColumn(const sqlite::Statement& statement, int column) {
    TDateTime time = 0;
    if (!statement.IsNull(column)) ParseRecordTime(statement.Text(column), time);
    return time;
}

// A record from a row of SelectRecords().
Record RecordOf(const sqlite::Statement& row) {
    // The column numbers follow the order in SelectRecords, so both change together. A version 1
    // file gives NULL in columns 9 to 11, which reads as a record with no unit and no code.
    Record record;
    record.id = row.Int(0);
    record.site = row.Text(1);
    RecordKindFromText(row.Text(2), record.kind);
    record.text = row.Text(3);
    record.written = TimeColumn(row, 4);
    record.author = row.Text(5);
    record.seen = TimeColumn(row, 6);
    record.from = TimeColumn(row, 7);
    record.until = TimeColumn(row, 8);
    record.unit = row.IsNull(9) ? kNoUnit : static_cast<std::int32_t>(row.Int(9));
    if (!row.IsNull(10)) {
        record.codeKind = row.Text(10) == "trip" ? CodeKind::Trip : CodeKind::Alarm;
        record.code = static_cast<int>(row.Int(11));
    }
    return record;
}

}  // namespace

RecordStore::RecordStore(const std::string& path) : RecordStore(path, Options{}) {}

RecordStore::RecordStore(const std::string& path, const Options& options) : path_(path) { Open(options); }

RecordStore::~RecordStore() {
    // SQLite wants the prepared statements of a connection finalized before it closes, so the
    // cache is emptied first.
    statements_.clear();
    db_.reset();
}

// The order of the steps matters. CheckUsable only reads, so a foreign file is refused before
// anything is written to it. Then come the cases that leave the store open for reading only, each
// returning early with readOnlyReason_ set. Migration is last, since it needs a file that is known
// to take writes. StoreOpenError is thrown when the file cannot be used at all or cannot be
// brought up to date.
void RecordStore::Open(const Options& options) {
    busyTimeoutMs_ = options.busyTimeoutMs;
    try {
        db_ =
            std::make_unique<sqlite::Database>(path_, options.create ? sqlite::Database::Mode::ReadWriteCreate
                                                                     : sqlite::Database::Mode::ReadWrite);
    } catch (const sqlite::Error& e) {
        throw StoreOpenError("Cannot open the record file " + path_ + ": " + e.what());
    }
    db_->SetBusyTimeout(busyTimeoutMs_);
    CheckUsable();
    // Room for the pages of a record of a few hundred thousand records (16 MiB), so that reading it
    // again goes to the file only for the pages another connection changed.
    db_->Exec("PRAGMA cache_size = -16384");

    // A newer file can still be shown, because SelectRecords only asks whether the version is at
    // least 2. Writing is refused, as a later schema may have rules that are not known here.
    if (fileVersion_ > kSchemaVersion) {
        readOnlyReason_ = "The record file " + path_ + " was written by a newer Kelvane (schema version " +
                          std::to_string(fileVersion_) + "): records are shown, changes are not saved.";
        return;
    }
    if (db_->ReadOnly()) {
        readOnlyReason_ =
            "The record file " + path_ + " is read-only: records are shown, changes are not saved.";
        return;
    }
    ProbeWrite();
    // A version 1 file that cannot be written is not migrated; it is read without unit and code.
    if (!Writable()) return;
    try {
        db_->Exec("PRAGMA foreign_keys = ON");
        // A rollback journal beside the file: WAL's shared memory does not work across a network drive.
        db_->QueryText("PRAGMA journal_mode = DELETE");
        // At 0 the limit of SQLite itself stays. A change that would pass the limit set here fails
        // with SQLITE_FULL, which Refusal reports as Full.
        if (options.maxPageCount > 0)
            db_->QueryInt("PRAGMA max_page_count = " + std::to_string(options.maxPageCount));
        if (fileVersion_ < kSchemaVersion) Migrate(fileVersion_);
    } catch (const sqlite::Error& e) {
        throw StoreOpenError("Cannot bring the record file " + path_ + " up to date: " + e.what());
    }
}

void RecordStore::CheckUsable() {
    // Nothing is written before these reads have shown the file to be a record of ours.
    try {
        // SQLite looks at a file's header when it first reads, not when it opens it, so a file
        // that is no database usually shows up here.
        fileVersion_ = static_cast<int>(db_->QueryInt("PRAGMA user_version"));
        schemaVersion_ = fileVersion_;
        const std::int64_t tables = db_->QueryInt("SELECT count(*) FROM sqlite_master");
        // quick_check goes through the whole file but skips comparing indexes with their tables,
        // which makes it faster than integrity_check. It answers "ok" when it finds nothing wrong.
        const std::string check = db_->QueryText("PRAGMA quick_check");
        if (check != "ok") throw StoreOpenError("The record file " + path_ + " is damaged (" + check + ").");
        // user_version is 0 until somebody sets it. With no tables that means a new file, which
        // Open then migrates; with tables it is the database of another program.
        if (fileVersion_ == 0 && tables > 0) {
            throw StoreOpenError("The file " + path_ +
                                 " is a database, but not a record file of Kelvane; it was left as it is.");
        }
    } catch (const sqlite::Error& e) {
        const int primary = e.Primary();
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
            throw StoreOpenError("The record file " + path_ + " is not a database or is damaged (" +
                                 e.what() + "); it was left as it is.");
        }
        throw StoreOpenError("Cannot read the record file " + path_ + ": " + e.what());
    }
}

void RecordStore::ProbeWrite() {
    // A file that may be written can still sit in a folder that may not: the journal goes beside it.
    // A write that is rolled back finds out, as the user's next change would.
    db_->SetBusyTimeout(0);
    // The timeout of 0 keeps a lock held by someone else from delaying the opening. The block ends
    // without a Commit, so the probe table never stays in the file.
    try {
        sqlite::Transaction probe(*db_);
        db_->Exec("CREATE TABLE kelvane_probe (x)");
    } catch (const sqlite::Error& e) {
        const int primary = e.Primary();
        // A lock says nothing about permission. The store stays writable in that case, and the
        // steps that follow wait for the lock with the usual timeout.
        if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
            readOnlyReason_ = "The record file " + path_ + " cannot be written (" + e.what() +
                              "): records are shown, changes are not saved.";
        }
    }
    // Reached after a failed probe too, as the catch does not throw again; without it later
    // changes would give up on a lock at once.
    db_->SetBusyTimeout(busyTimeoutMs_);
}

void RecordStore::Migrate(int from) {
    // The steps and the new version number share one transaction, so a failure midway leaves the
    // file at its old version rather than between two.
    sqlite::Transaction transaction(*db_);
    // Another program may have brought the file up to date while this one waited for the lock.
    int version = static_cast<int>(db_->QueryInt("PRAGMA user_version"));
    if (version != from && version >= kSchemaVersion) {
        schemaVersion_ = version;
        return;
    }
    // A new file starts at 0 and runs kMigrations[0], then kMigrations[1]. A version 1 file runs
    // only kMigrations[1], which adds the unit and code columns.
    for (; version < kSchemaVersion; ++version) db_->Exec(kMigrations[version]);
    db_->Exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    transaction.Commit();
    schemaVersion_ = kSchemaVersion;
}

// Prepares each SQL text once and hands out the same statement from then on. Reset readies it for
// another run wherever the last one stopped. Callers bind all parameters anew, and must not step
// through one text while another use of the same text is still going on.
sqlite::Statement& RecordStore::Cached(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) found = statements_.emplace(sql, db_->Prepare(sql)).first;
    found->second.Reset();
    return found->second;
}

std::string RecordStore::SelectRecords() const {
    // A file of version 1 (opened read-only) has no unit or code columns yet.
    const char* unitColumns = schemaVersion_ >= 2 ? "r.unit, r.code_kind, r.code" : "NULL, NULL, NULL";
    return std::string(
               "SELECT r.id, s.name, r.kind, r.text, r.written, r.author, r.seen, r.from_time, "
               "r.until_time, ") +
           unitColumns + " FROM record r JOIN site s ON s.id = r.site_id WHERE r.removed = 0";
}

RecordSet RecordStore::Read() {
    std::vector<Record> records;
    if (schemaVersion_ == 0) return RecordSet();  // a new file that could not be written: nothing in it
    // One read transaction, so the version noted is the one of the records read.
    sqlite::Transaction reading(*db_, sqlite::Transaction::Kind::Deferred);
    // In the order they were kept, which SQLite reads without sorting; RecordSet orders them by time.
    sqlite::Statement statement = db_->Prepare(SelectRecords() + " ORDER BY r.id");
    while (statement.Step()) records.push_back(RecordOf(statement));
    dataVersion_ = db_->QueryInt("PRAGMA data_version");
    reading.Commit();
    // Cleared only after the read has succeeded; if it throws, Changed goes on reporting the
    // change.
    changedHere_ = false;
    return RecordSet(std::move(records));
}

bool RecordStore::Changed() {
    // data_version moves with every commit of another connection, never with this one's own.
    return changedHere_ || db_->QueryInt("PRAGMA data_version") != dataVersion_;
}

std::vector<Record> RecordStore::History(const std::string& site) {
    std::vector<Record> records;
    if (schemaVersion_ == 0) return records;
    // Sorting the text of written gives time order, because YYYY-MM-DD HH:MM:SS sorts as it reads.
    // Records of the same second come with the higher id first. The site is matched by its folded
    // name, so the case it is given in does not matter.
    sqlite::Statement statement =
        db_->Prepare(SelectRecords() + " AND s.key = ?1 ORDER BY r.written DESC, r.id DESC");
    statement.Bind(1, FoldedSiteName(site));
    while (statement.Step()) records.push_back(RecordOf(statement));
    return records;
}

std::int64_t RecordStore::Count() {
    if (schemaVersion_ == 0) return 0;
    return db_->QueryInt("SELECT count(*) FROM record WHERE removed = 0");
}

StoreError RecordStore::Refusal(const Exception& failure) const {
    // What is not an SQLite error was thrown by the store's own checks, such as InvalidChange, and
    // its message is passed on as it is. SQLite errors are sorted by primary code, so that the
    // caller can tell a lock, where trying again helps, from a full or read-only file.
    const auto* error = dynamic_cast<const sqlite::Error*>(&failure);
    if (error == nullptr) return {StoreError::Kind::Invalid, failure.Message()};
    const std::string reason = std::string(" (") + error->what() + "): the change was not saved.";
    switch (error->Primary()) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: {
            char waited[32];
            // Dividing by 1000.0 keeps the fraction: 1500 ms is shown as 1.5.
            std::snprintf(waited, sizeof waited, "%.1f", busyTimeoutMs_ / 1000.0);
            return {StoreError::Kind::Busy, "The record file " + path_ +
                                                " is being changed by someone else and stayed locked for " +
                                                waited + " s" + reason + " Try again."};
        }
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return {StoreError::Kind::ReadOnly, "The record file " + path_ + " cannot be written" + reason};
        case SQLITE_FULL:
            return {StoreError::Kind::Full,
                    "The record file " + path_ + " is full (the disk or its size limit)" + reason};
        case SQLITE_CONSTRAINT:
            return {StoreError::Kind::Invalid, "The record file " + path_ + " refused the change" + reason};
        default:
            return {StoreError::Kind::Failed, "The record file " + path_ + " failed" + reason};
    }
}

// Runs change in one transaction and returns the id it gives, or id 0 with an error. A change
// reports failure by throwing an Exception, which skips Commit and so undoes all its steps: a site
// added by SiteId goes again when the record after it is refused.
template <typename Change>
ChangeResult RecordStore::Write(Change&& change) {
    if (!Writable()) return {0, {StoreError::Kind::ReadOnly, readOnlyReason_}};
    try {
        sqlite::Transaction transaction(*db_);
        const std::int64_t id = change();
        transaction.Commit();
        // Set only after Commit, so a refused change does not cause another read.
        changedHere_ = true;
        return {id, {}};
    } catch (const Exception& e) {
        return {0, Refusal(e)};
    }
}

// Returns the id of the site, adding it when its folded name is new. Spellings with the same
// folded name share one row, which keeps the name it was first given. As this may write, it
// belongs inside Write.
std::int64_t RecordStore::SiteId(const std::string& site) {
    const std::string key = FoldedSiteName(site);
    sqlite::Statement& find = Cached("SELECT id FROM site WHERE key = ?1");
    find.Bind(1, key);
    if (find.Step()) {
        const std::int64_t id = find.Int(0);
        // The id is copied first, since Reset drops the row. Without Reset this cached SELECT
        // would stay unfinished and hold its read open beyond the commit.
        find.Reset();
        return id;
    }
    sqlite::Statement& insert = Cached("INSERT INTO site (key, name) VALUES (?1, ?2)");
    insert.Bind(1, key).Bind(2, site);
    insert.Step();
    return db_->LastInsertId();
}

std::int64_t RecordStore::Insert(const NewRecord& record) {
    const std::string problem = RecordProblem(record);
    if (!problem.empty()) throw InvalidChange("The record was not kept: " + problem + ".");
    const std::int64_t site = SiteId(record.site);
    sqlite::Statement& insert = Cached(
        "INSERT INTO record (site_id, kind, text, written, author, seen, from_time, until_time, unit, "
        "code_kind, code) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    insert.Bind(1, site);
    BindFields(insert, record);
    insert.Step();
    // Taken before Journal runs, as its insert changes what LastInsertId returns.
    const std::int64_t id = db_->LastInsertId();
    Journal(id, "add", {});
    return id;
}

// Notes a change for Undo and returns the id of the new row. An empty previousUntil is stored as
// NULL, meaning that the suspension had no end before.
std::int64_t RecordStore::Journal(std::int64_t record, const char* action, const std::string& previousUntil) {
    sqlite::Statement& insert =
        Cached("INSERT INTO record_change (record_id, action, previous_until) VALUES (?1, ?2, ?3)");
    insert.Bind(1, record).Bind(2, action);
    if (previousUntil.empty()) {
        insert.BindNull(3);
    } else {
        insert.Bind(3, previousUntil);
    }
    insert.Step();
    return db_->LastInsertId();
}

bool RecordStore::Present(const NewRecord& record) {
    // IS treats two NULLs as equal, where = would never match them; the columns compared with =
    // are NOT NULL in the schema. Removed records do not count, so importing one adds it anew.
    sqlite::Statement& find = Cached(
        "SELECT 1 FROM record r JOIN site s ON s.id = r.site_id WHERE s.key = ?1 AND r.kind = ?2 AND "
        "r.text = ?3 AND r.written = ?4 AND r.author = ?5 AND r.seen IS ?6 AND r.from_time IS ?7 AND "
        "r.until_time IS ?8 AND r.unit IS ?9 AND r.code_kind IS ?10 AND r.code IS ?11 AND r.removed = 0");
    find.Bind(1, FoldedSiteName(record.site));
    BindFields(find, record);
    const bool present = find.Step();
    find.Reset();
    return present;
}

ChangeResult RecordStore::Add(const NewRecord& record) {
    return Write([&] { return Insert(record); });
}

ChangeResult RecordStore::EndSuspension(std::int64_t record, TDateTime until) {
    return Write([&] {
        sqlite::Statement find =
            db_->Prepare("SELECT kind, from_time, until_time FROM record WHERE id = ?1 AND removed = 0");
        find.Bind(1, record);
        // The kind is checked as well, because the id of a note would find a row but no suspension
        // to end.
        if (!find.Step() || find.Text(0) != "suspension")
            throw InvalidChange("There is no such suspension in the record (removed elsewhere?).");
        TDateTime from = 0;
        ParseRecordTime(find.Text(1), from);
        // The end itself is excluded from a suspension, so an end equal to the start would leave
        // nothing: from 08:00, an end at 08:00 is refused and 08:01 is accepted.
        if (until <= from) throw InvalidChange("A suspension cannot end before it starts.");
        // Kept as the stored text, so that Undo can put back exactly what was there.
        const std::string previous = find.IsNull(2) ? std::string() : find.Text(2);
        find.Reset();
        sqlite::Statement update = db_->Prepare("UPDATE record SET until_time = ?1 WHERE id = ?2");
        update.Bind(1, RecordTimeText(until)).Bind(2, record);
        update.Step();
        return Journal(record, "end", previous);
    });
}

ChangeResult RecordStore::Remove(std::int64_t record) {
    return Write([&] {
        // The row is only marked, which lets Undo bring it back. Because of removed = 0 a second
        // removal changes no row, and the count below stops it before Journal notes it.
        sqlite::Statement update =
            db_->Prepare("UPDATE record SET removed = 1 WHERE id = ?1 AND removed = 0");
        update.Bind(1, record);
        update.Step();
        if (db_->Changes() == 0) throw InvalidChange("There is no such record (removed elsewhere?).");
        return Journal(record, "remove", {});
    });
}

ChangeResult RecordStore::Undo(std::int64_t change) {
    return Write([&] {
        sqlite::Statement find =
            db_->Prepare("SELECT record_id, action, previous_until FROM record_change WHERE id = ?1");
        find.Bind(1, change);
        if (!find.Step())
            throw InvalidChange("That change is no longer in the record: it was undone already.");
        // Everything needed from the row is copied before Reset, after which it can no longer be
        // read.
        const std::int64_t record = find.Int(0);
        const std::string action = find.Text(1);
        const bool hadEnd = !find.IsNull(2);
        const std::string previous = hadEnd ? find.Text(2) : std::string();
        find.Reset();
        if (action == "add") {
            // The record goes, and its later changes with it (ON DELETE CASCADE).
            db_->Prepare("DELETE FROM record WHERE id = ?1").Bind(1, record).Step();
            return change;
        }
        // Puts back the end that stood before this change: if an end of 10:00 was moved to 12:00,
        // undoing the move gives 10:00 again, and undoing a first end leaves the suspension open.
        if (action == "end") {
            sqlite::Statement update = db_->Prepare("UPDATE record SET until_time = ?1 WHERE id = ?2");
            if (hadEnd) {
                update.Bind(1, previous);
            } else {
                update.BindNull(1);
            }
            update.Bind(2, record).Step();
        } else {
            // Only 'remove' is left here, as the CHECK on action allows just three values.
            db_->Prepare("UPDATE record SET removed = 0 WHERE id = ?1").Bind(1, record).Step();
        }
        // Undo writes no row of its own to record_change, so an undo cannot itself be undone.
        db_->Prepare("DELETE FROM record_change WHERE id = ?1").Bind(1, change).Step();
        return change;
    });
}

ImportResult RecordStore::Import(const std::vector<NewRecord>& records) {
    ImportResult result;
    // Counted outside result and copied only after a commit, so a failed import does not report
    // records that were rolled back.
    int added = 0;
    int present = 0;
    const ChangeResult written = Write([&] {
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Insert makes the same check, but only here is the place in the list known. It is
            // counted from 1, so the record at index 4 is named "Record 5".
            const std::string problem = RecordProblem(records[i]);
            if (!problem.empty())
                throw InvalidChange("Record " + std::to_string(i + 1) + ": " + problem +
                                    "; nothing was imported.");
            // Rows inserted earlier in this transaction are seen too, so a list that holds a
            // record twice adds it once and counts it once as present.
            if (Present(records[i])) {
                ++present;
            } else {
                Insert(records[i]);
                ++added;
            }
        }
        // An import has no single id to give; only the error of written is used below.
        return std::int64_t{0};
    });
    result.error = written.error;
    if (written.Ok()) {
        result.added = added;
        result.present = present;
    }
    return result;
}

}  // namespace kelvane
