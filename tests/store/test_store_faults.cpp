// Faults of the record file, each on a real SQLite file: another writer holding it past the busy
// timeout, a read-only file or folder, a file that is not a database or is damaged, a database of a
// newer program, a full disk; and the migrations from every earlier schema version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "StoreTestSupport.h"
#include "store/RecordStore.h"
#include "store/Sqlite.h"

namespace kelvane {
namespace {

using namespace store_test;
namespace fs = std::filesystem;

// Puts a record file on disk into a chosen state, opens a RecordStore on it and checks both what
// the store reports and what is left in the file. FileWithRecords supplies the starting file for
// the tests that need one with records; the others build theirs with a store or a plain SQLite
// connection. Connections used for preparation are closed before the store under test opens,
// except in the busy test, where the second connection has to stay open. Where a change must be
// refused or an opening must fail, the tests compare the file's bytes or count the records
// afterwards.
class StoreFaultTest : public StoreTest {
protected:
    // A record file with a few records in it, closed again.
    std::string FileWithRecords(const std::string& name, int count = 3) {
        const std::string path = PathOf(name);
        std::vector<NewRecord> records;
        // The names repeat after seven, so sites are shared once count passes 7: with 400 records
        // Site0 gets 58 notes and Site1 to Site6 get 57 each.
        for (int i = 0; i < count; ++i)
            records.push_back(Note("Site" + std::to_string(i % 7), "note " + std::to_string(i), At(9) + i));
        RecordStore store(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns a string.
        EXPECT_TRUE(store.Import(records).Ok());
        return path;
    }
};

TEST_F(StoreFaultTest, AnotherWriterPastTheBusyTimeoutRefusesTheChangeWhichCanBeMadeLater) {
    const std::string path = FileWithRecords("records.sqlite");
    RecordStore::Options options;
    // Keeps the wait short, and is the 0.2 s that the expected message names.
    options.busyTimeoutMs = 200;
    RecordStore store(path, options);
    const NewRecord pending = Note("Alpha", "engineer booked", At(12));
    {
        // Another program's connection in the middle of a change.
        sqlite::Database other(path, sqlite::Database::Mode::ReadWrite);
        sqlite::Transaction holding(other);
        // Changes no value, but it is still a write, so SQLite holds the write lock for this
        // connection until the transaction ends. Nothing commits it; the lock goes with the
        // closing brace, and the retry below depends on that.
        other.Exec("UPDATE site SET name = name");

        const ChangeResult refused = store.Add(pending);
        EXPECT_EQ(refused.error.kind, StoreError::Kind::Busy);
        // With a start position of 0, rfind can match only at index 0, so this tests that the
        // message begins with the text. What follows the bracket is left open.
        EXPECT_EQ(
            refused.error.message.rfind(
                "The record file " + path + " is being changed by someone else and stayed locked for 0.2 s (",
                0),
            0u)
            << refused.error.message;
        EXPECT_NE(refused.error.message.find("the change was not saved. Try again."), std::string::npos);
        EXPECT_EQ(store.Count(), 3);  // reading goes on while the other writes
    }
    // The caller kept the change; offered again, it is taken.
    const ChangeResult retried = store.Add(pending);
    // ASSERT, since the next line takes element 0 of the history, which would be empty had the
    // change failed.
    ASSERT_TRUE(retried.Ok()) << retried.error.message;
    // Added as "Alpha" and looked up as "alpha": site lookup ignores case. The file held only
    // Site0 to Site2 before, so the note is the first in this history.
    EXPECT_EQ(store.History("alpha").at(0).text, "engineer booked");
}

TEST_F(StoreFaultTest, AReadOnlyFileOrFolderShowsTheRecordsAndRefusesChangesSayingSoOnce) {
    struct Case {
        const char* what;
        fs::perms file;
        fs::perms folder;
        const char* reason;  // the start of what is said once on opening
    };
    // In the second case the file itself stays writable, but SQLite has to create its journal
    // beside it, which the folder forbids. The folder keeps its execute bits, without which the
    // file could not even be reached for reading.
    const Case cases[] = {
        {"read-only file", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
         fs::perms::all, "is read-only: records are shown, changes are not saved."},
        {"read-only folder", fs::perms::all,
         fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
             fs::perms::others_read | fs::perms::others_exec,
         "cannot be written ("},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir_ / c.what;
        fs::create_directories(folder);
        const std::string path = (folder / "records.sqlite").string();
        {
            RecordStore store(path);
            ASSERT_TRUE(store.Add(Note("Alpha", "kept", At(9))).Ok());
        }
        const std::string before = FileBytes(path);
        fs::permissions(path, c.file);
        fs::permissions(folder, c.folder);
        // Permission bits do not hold back root, so the checks need an ordinary user. They return
        // a text naming the first failed check, and an empty one when all passed.
        const std::string failure = AsOrdinaryUser([&]() -> std::string {
            RecordStore store(path);
            if (store.Writable()) return "opened writable";
            if (store.ReadOnlyReason().find(c.reason) == std::string::npos)
                return "said: " + store.ReadOnlyReason();
            if (store.Read().All().size() != 1) return "records not shown";
            const ChangeResult refused = store.Add(Note("Alpha", "refused", At(10)));
            if (refused.error.kind != StoreError::Kind::ReadOnly) return "change not refused as read-only";
            // Each refusal repeats the very text given on opening, so the caller has one reason to
            // show.
            if (refused.error.message != store.ReadOnlyReason())
                return "refused with: " + refused.error.message;
            return {};
        });
        EXPECT_EQ(failure, "") << c.what;
        // Removing a file needs write permission on its folder, so without this the test folder
        // could not be cleared by an ordinary user.
        fs::permissions(folder, fs::perms::all);
        EXPECT_EQ(FileBytes(path), before) << c.what;
        EXPECT_FALSE(fs::exists(path + "-journal")) << c.what;
    }
}

TEST_F(StoreFaultTest, AFileThatIsNotARecordIsReportedAndLeftAsItIs) {
    // A valid record file to damage: enough records for several pages.
    const std::string good = FileWithRecords("good.sqlite", 400);
    const std::string goodBytes = FileBytes(good);
    // Guards damaged(), which does not check its range: the furthest byte overwritten below is 6 *
    // 4096 - 1, well inside eight pages.
    ASSERT_GT(goodBytes.size(), 8u * 4096);
    auto damaged = [&](std::size_t at, std::size_t length) {
        std::string bytes = goodBytes;
        // The value varies with i (0xA5, then 0xA4, and so on), so the damaged stretch is not a
        // run of one byte.
        for (std::size_t i = 0; i < length; ++i) bytes[at + i] = static_cast<char>(0xA5 ^ i);
        return bytes;
    };
    const std::string foreign = PathOf("foreign.sqlite");
    {
        // A sound SQLite database with a table of its own, so only its content can tell the store
        // that it is not a record file.
        sqlite::Database db(foreign, sqlite::Database::Mode::ReadWriteCreate);
        db.Exec("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL)");
    }
    struct Case {
        const char* what;
        std::string bytes;  // empty: the foreign database above
        const char* message;
    };
    // The first 16 bytes hold the signature by which SQLite knows its files, so damaging them
    // gives the same error as plain text. Damage from 5 * 4096 on leaves the header intact, and
    // opening must still find it.
    const Case cases[] = {
        {"text", "Site,Note\r\nAlpha,line changed\r\n",
         "is not a database or is damaged (file is not a database)"},
        {"a damaged header", damaged(0, 16), "is not a database or is damaged (file is not a database)"},
        {"a damaged page", damaged(5 * 4096, 4096), "is damaged ("},
        {"a database of something else", {}, "is a database, but not a record file of Kelvane"},
    };
    for (const Case& c : cases) {
        std::string path = foreign;
        if (!c.bytes.empty()) {
            path = PathOf(std::string(c.what) + ".sqlite");
            WriteFile(path, c.bytes);
        }
        const std::string before = FileBytes(path);
        try {
            RecordStore store(path);
            // Reached only if the constructor did not throw; a store must not come into being over
            // such a file.
            ADD_FAILURE() << c.what << ": opened";
        } catch (const StoreOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what;
        }
        EXPECT_EQ(FileBytes(path), before) << c.what << ": the file was changed";
        EXPECT_FALSE(fs::exists(path + "-journal")) << c.what;
    }
}

TEST_F(StoreFaultTest, ADatabaseOfANewerProgramOpensReadOnly) {
    const std::string path = FileWithRecords("records.sqlite");
    {
        sqlite::Database db(path, sqlite::Database::Mode::ReadWrite);
        // The added column stands for a change this program knows nothing of; reading must get
        // along with it, as the count of 3 below shows.
        db.Exec("ALTER TABLE record ADD COLUMN colour TEXT; PRAGMA user_version = 3");
    }
    const std::string before = FileBytes(path);
    RecordStore store(path);
    EXPECT_FALSE(store.Writable());
    EXPECT_EQ(store.FileVersion(), 3);
    EXPECT_EQ(store.ReadOnlyReason(), "The record file " + path +
                                          " was written by a newer Kelvane (schema version 3): records are "
                                          "shown, changes are not saved.");
    EXPECT_EQ(store.Read().All().size(), 3u);
    const ChangeResult refused = store.Add(Note("Alpha", "refused", At(10)));
    EXPECT_EQ(refused.error.kind, StoreError::Kind::ReadOnly);
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(StoreFaultTest, AFullDiskRollsTheWholeChangeBack) {
    const std::string path = FileWithRecords("records.sqlite");
    // Measured on a connection that closes when the lambda returns, before the limited store opens
    // the file.
    const std::int64_t pages = [&] {
        sqlite::Database db(path, sqlite::Database::Mode::ReadOnly);
        return db.QueryInt("PRAGMA page_count");
    }();
    RecordStore::Options options;
    options.maxPageCount = pages + 2;  // room for a little, not for an import of many
    RecordStore store(path, options);
    std::vector<NewRecord> many;
    // The texts alone come to 2000 * 200 = 400,000 bytes, far beyond two more pages, and each
    // record also brings a new site.
    for (int i = 0; i < 2000; ++i)
        many.push_back(Note("Site" + std::to_string(i), std::string(200, 'x'), At(10) + i));
    const ImportResult full = store.Import(many);
    EXPECT_EQ(full.error.kind, StoreError::Kind::Full);
    EXPECT_NE(full.error.message.find("is full (the disk or its size limit)"), std::string::npos)
        << full.error.message;
    // The import is all or nothing: even records that would have fitted are not kept, so the count
    // stays at 3.
    EXPECT_EQ(full.added, 0);
    EXPECT_EQ(store.Count(), 3);
    // The file is whole, and a small change still fits.
    EXPECT_TRUE(store.Add(Note("Alpha", "small", At(11))).Ok());
    // Opened with default options, so without the page limit, to see that the file itself holds
    // the 3 records and the small one.
    RecordStore again(path);
    EXPECT_EQ(again.Count(), 4);
}

// The schema as version 1 wrote it: sites, notes, acknowledgements of overdue sites, suspensions.
constexpr const char* kWrittenByVersion1 = R"sql(
CREATE TABLE site (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, name TEXT NOT NULL);
CREATE TABLE record (
    id INTEGER PRIMARY KEY, site_id INTEGER NOT NULL REFERENCES site (id),
    kind TEXT NOT NULL CHECK (kind IN ('note', 'acknowledgement', 'suspension')),
    text TEXT NOT NULL, written TEXT NOT NULL, author TEXT NOT NULL, seen TEXT, from_time TEXT,
    until_time TEXT, removed INTEGER NOT NULL DEFAULT 0 CHECK (removed IN (0, 1)));
CREATE INDEX record_by_site ON record (site_id, written);
CREATE TABLE record_change (
    id INTEGER PRIMARY KEY, record_id INTEGER NOT NULL REFERENCES record (id) ON DELETE CASCADE,
    action TEXT NOT NULL CHECK (action IN ('add', 'end', 'remove')), previous_until TEXT);
CREATE INDEX record_change_by_record ON record_change (record_id);
INSERT INTO site VALUES (1, 'alpha', 'Alpha'), (2, 'bravo', 'Bravo');
INSERT INTO record (site_id, kind, text, written, author, seen, from_time, until_time) VALUES
    (1, 'note', 'line changed', '2006-11-17 09:00:00', 'ann', NULL, NULL, NULL),
    (1, 'acknowledgement', 'known', '2006-11-17 10:00:00', 'ann', '2006-11-16 08:00:00', NULL, NULL),
    (2, 'suspension', 'refit', '2006-11-17 11:00:00', 'bob', NULL, '2006-11-17 11:00:00', NULL);
INSERT INTO record_change (record_id, action) VALUES (1, 'add'), (2, 'add'), (3, 'add');
PRAGMA user_version = 1;
)sql";

TEST_F(StoreFaultTest, EveryEarlierVersionIsBroughtUpToDateKeepingItsRecords) {
    struct Case {
        const char* what;
        const char* sql;  // what the earlier program left; null: no file at all
        std::size_t records;
    };
    const Case cases[] = {
        {"no file", nullptr, 0},
        {"an empty file (version 0)", "", 0},
        {"version 1", kWrittenByVersion1, 3},
    };
    for (const Case& c : cases) {
        const std::string path = PathOf(std::string(c.what) + ".sqlite");
        if (c.sql != nullptr) {
            // Creates a file of zero bytes, which SQLite takes as an empty database with
            // user_version 0. The version 1 script then runs in it; the empty case leaves it as it
            // is.
            WriteFile(path, "");
            sqlite::Database db(path, sqlite::Database::Mode::ReadWrite);
            if (c.sql[0] != '\0') db.Exec(c.sql);
        }
        {
            RecordStore store(path);
            EXPECT_TRUE(store.Writable()) << c.what << ": " << store.ReadOnlyReason();
            // The store tells the version it found, not the one it writes: 0 for a missing or
            // empty file, 1 for the script's. The current version shows only on reopening, below.
            EXPECT_EQ(store.FileVersion(), c.sql == nullptr || c.sql[0] == '\0' ? 0 : 1) << c.what;
            const RecordSet records = store.Read();
            ASSERT_EQ(records.All().size(), c.records) << c.what;
            if (c.records > 0) {
                // The acknowledgement is found by its seen time, 08:00 on 16 November, not by the
                // time it was written, 10:00 on the 17th.
                EXPECT_EQ(
                    records
                        .OverdueAcknowledgement("ALPHA", EncodeDate(2006, 11, 16) + EncodeTime(8, 0, 0, 0))
                        ->author,
                    "ann");
                // This suspension has no until_time, so it is open-ended and still holds at a time
                // after its start.
                EXPECT_NE(records.SuspensionAt("bravo", At(12)), nullptr) << c.what;
                // Version 1 had no column for a unit, so its records must come out as belonging to
                // none.
                EXPECT_EQ(records.All()[0].unit, kNoUnit) << c.what;
            }
            // What version 2 added works in the brought-up file, and version 1's changes undo.
            const ChangeResult code = store.Add(CodeAck("Alpha", 3, CodeKind::Trip, 2, At(7), At(12)));
            ASSERT_TRUE(code.Ok()) << c.what << ": " << code.error.message;
            if (c.records > 0) {
                // Takes back the adding of the first note, through the record_change row that
                // version 1 wrote.
                EXPECT_TRUE(store.Undo(1).Ok()) << c.what;
            }
        }
        RecordStore reopened(path);
        EXPECT_EQ(reopened.FileVersion(), RecordStore::kSchemaVersion) << c.what;
        EXPECT_EQ(reopened.Read().CodeAcknowledgement("alpha", 3, CodeKind::Trip, 2, At(7))->unit, 3)
            << c.what;
        // From nothing, the code acknowledgement makes 1. From version 1, 3 records plus that one
        // less the undone note make 3 again.
        EXPECT_EQ(reopened.Count(), static_cast<std::int64_t>(c.records == 0 ? 1 : c.records)) << c.what;
    }
}

TEST_F(StoreFaultTest, AnEarlierVersionThatCannotBeWrittenIsReadAsItIs) {
    const std::string path = PathOf("old.sqlite");
    {
        WriteFile(path, "");
        sqlite::Database db(path, sqlite::Database::Mode::ReadWrite);
        db.Exec(kWrittenByVersion1);
    }
    ::chmod(path.c_str(), 0444);
    const std::string failure = AsOrdinaryUser([&]() -> std::string {
        RecordStore store(path);
        if (store.Writable()) return "opened writable";
        // Still 1, since the file could not be brought up to date; the reads below therefore work
        // on the old schema directly.
        if (store.FileVersion() != 1) return "version " + std::to_string(store.FileVersion());
        const RecordSet records = store.Read();
        if (records.All().size() != 3) return "records not read";
        // The note and the acknowledgement; the third record is a suspension of Bravo.
        if (records.History("alpha").size() != 2) return "history not read";
        return {};
    });
    EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace kelvane
