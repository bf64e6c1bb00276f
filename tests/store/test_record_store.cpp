// The store on real SQLite files: each kind of record kept and read back, a site's history, ending
// a suspension, removing, undoing each kind of change, and two connections on one file.
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "store/RecordStore.h"
#include "store/Sqlite.h"

namespace kelvane {
namespace {

using namespace store_test;

// The derived class adds no members; it gives these tests a suite name of their own on the shared
// fixture.
class RecordStoreTest : public StoreTest {};

TEST_F(RecordStoreTest, EveryKindOfRecordComesBackAsWritten) {
    const std::vector<NewRecord> written{
        Note("Alpha", "line changed on the 12th", At(9)),
        [] {
            // A unit has to be set after Note has built the record, so a lambda called on the spot
            // does it inside the initializer list.
            NewRecord unitNote = Note("Alpha", "sensor replaced", At(9, 30));
            unitNote.unit = 3;
            return unitNote;
        }(),
        OverdueAck("Bravo", At(6), At(10)),
        OverdueAck("Charlie", 0, At(10, 5)),  // never connected
        CodeAck("Alpha", 3, CodeKind::Alarm, 4, At(7), At(10, 30)),
        CodeAck("Alpha", 3, CodeKind::Trip, 15, At(7), At(10, 31)),
        Suspension("Bravo", At(8), At(12, 0, 24), At(11)),
        Suspension("Delta", At(8), 0, At(11, 1)),
    };
    const std::string path = PathOf("records.sqlite");
    {
        // This store is destroyed at the end of the block. The one opened afterwards on the same
        // path can therefore answer only from what reached the file.
        RecordStore store(path);
        for (const NewRecord& record : written) {
            const ChangeResult result = store.Add(record);
            ASSERT_TRUE(result.Ok()) << result.error.message;
        }
    }
    RecordStore store(path);
    EXPECT_EQ(store.FileVersion(), RecordStore::kSchemaVersion);
    const RecordSet read = store.Read();
    ASSERT_EQ(read.All().size(), written.size());
    // Comparing the NewRecord part leaves the id out, since the store assigns it. The written
    // times rise down the list, so matching index by index also checks that Read returns the
    // records in that order.
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(static_cast<const NewRecord&>(read.All()[i]), written[i]) << "record " << i;
    }
}

TEST_F(RecordStoreTest, ASiteIsItsNameCaseFoldedWhateverTheLogCalledIt) {
    RecordStore store(PathOf("records.sqlite"));
    ASSERT_TRUE(store.Add(Note("Alpha", "first", At(9))).Ok());
    ASSERT_TRUE(store.Add(Note("ALPHA", "second", At(10))).Ok());
    // Folding case must not turn into matching a prefix: the lookup of "alpha" below finds two
    // records, not three.
    ASSERT_TRUE(store.Add(Note("Alphabet", "another site", At(11))).Ok());
    const std::vector<Record> history = store.History("alpha");
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].text, "second");  // newest first
    EXPECT_EQ(history[1].text, "first");
    EXPECT_EQ(history[0].site, "Alpha");  // shown with the name it was first written with
}

TEST_F(RecordStoreTest, EachChangeIsUndoneOnceAndOnlyItself) {
    RecordStore store(PathOf("records.sqlite"));
    // This record is never undone. It is there to show, through the count at the end, that undoing
    // the changes of the other record leaves it alone.
    const ChangeResult kept = store.Add(Note("Alpha", "kept", At(8)));
    const ChangeResult added = store.Add(Suspension("Bravo", At(9), 0, At(9)));
    ASSERT_TRUE(kept.Ok() && added.Ok());
    // A ChangeResult is used here for its change, which Undo takes. EndSuspension and Remove take
    // the record's id instead, which is read from the history.
    const std::int64_t suspension = store.History("Bravo").at(0).id;

    // Ending the suspension, then undoing that: open again.
    const ChangeResult ended = store.EndSuspension(suspension, At(12));
    ASSERT_TRUE(ended.Ok()) << ended.error.message;
    EXPECT_EQ(store.History("Bravo").at(0).until, At(12));
    ASSERT_TRUE(store.Undo(ended.change).Ok());
    // An until of 0 means the suspension has no end, so the undo has to restore 0 and not merely
    // some earlier time.
    EXPECT_EQ(store.History("Bravo").at(0).until, 0);

    // Removing, then undoing that: back.
    const ChangeResult removed = store.Remove(suspension);
    ASSERT_TRUE(removed.Ok());
    EXPECT_TRUE(store.History("Bravo").empty());
    // The restored record must still answer to its older change: added.change is undone next,
    // after the record has been ended, reopened, removed and brought back.
    ASSERT_TRUE(store.Undo(removed.change).Ok());
    EXPECT_EQ(store.History("Bravo").size(), 1u);

    // Undoing the addition: the record goes; the other stays.
    ASSERT_TRUE(store.Undo(added.change).Ok());
    EXPECT_TRUE(store.History("Bravo").empty());
    EXPECT_EQ(store.Count(), 1);

    // Undoing the same change again is reported in the result as Invalid, with a message for the
    // operator, and is not thrown.
    const ChangeResult twice = store.Undo(added.change);
    EXPECT_EQ(twice.error.kind, StoreError::Kind::Invalid);
    EXPECT_EQ(twice.error.message, "That change is no longer in the record: it was undone already.");
}

TEST_F(RecordStoreTest, ChangesThatCannotBeMadeAreRefusedWithNothingWritten) {
    RecordStore store(PathOf("records.sqlite"));
    const ChangeResult note = store.Add(Note("Alpha", "kept", At(8)));
    ASSERT_TRUE(note.Ok());
    const std::int64_t noteId = store.History("Alpha").at(0).id;
    struct Case {
        const char* what;
        ChangeResult result;
        const char* message;
    };
    // The store calls run while this array is being initialised, in the order written, so all
    // three refusals have happened before the loop looks at the first. The id noteId + 100 belongs
    // to no record because only one was added.
    const Case cases[] = {
        {"a note with no text", store.Add(Note("Alpha", "", At(9))),
         "The record was not kept: a note with no text."},
        {"ending a note", store.EndSuspension(noteId, At(9)),
         "There is no such suspension in the record (removed elsewhere?)."},
        {"removing what is not there", store.Remove(noteId + 100),
         "There is no such record (removed elsewhere?)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.error.kind, StoreError::Kind::Invalid) << c.what;
        EXPECT_EQ(c.result.error.message, c.message) << c.what;
    }
    // One count after all the cases is enough: any refused change that had added or removed a
    // record would make it differ from 1.
    EXPECT_EQ(store.Count(), 1);
}

TEST_F(RecordStoreTest, TwoConnectionsSeeEachOthersChangesOnTheirNextRead) {
    const std::string path = PathOf("shared.sqlite");
    RecordStore first(path);
    RecordStore second(path);
    // Reading while the file is still empty matters: the next read through this connection must
    // fetch the new note and not repeat the earlier answer.
    EXPECT_TRUE(second.Read().Empty());
    ASSERT_TRUE(first.Add(Note("Alpha", "from the first", At(9))).Ok());
    ASSERT_EQ(second.Read().All().size(), 1u);
    const ChangeResult fromSecond = second.Add(Suspension("Alpha", At(9), 0, At(10)));
    // The change made by the second connection is later undone by the first, so the value in
    // fromSecond.change has to mean the same to both.
    ASSERT_TRUE(fromSecond.Ok());
    EXPECT_NE(first.Read().SuspensionAt("alpha", At(11)), nullptr);
    // An undo from the other connection is seen too.
    ASSERT_TRUE(first.Undo(fromSecond.change).Ok());
    EXPECT_EQ(second.Read().SuspensionAt("alpha", At(11)), nullptr);
}

TEST_F(RecordStoreTest, ChangedSaysWhenAReadWouldSeeSomethingNew) {
    const std::string path = PathOf("shared.sqlite");
    RecordStore first(path);
    RecordStore second(path);
    EXPECT_TRUE(first.Changed());  // never read
    // Both connections read before either is expected to answer false, because each one measures
    // change from its own last Read. A read by the first does not settle the second.
    first.Read();
    second.Read();
    EXPECT_FALSE(first.Changed());
    ASSERT_TRUE(first.Add(Note("Alpha", "here", At(9))).Ok());
    EXPECT_TRUE(first.Changed());   // its own change
    EXPECT_TRUE(second.Changed());  // the other's
    first.Read();
    second.Read();
    EXPECT_FALSE(first.Changed());
    EXPECT_FALSE(second.Changed());
    // A refused change changes nothing.
    EXPECT_FALSE(first.Add(Note("Alpha", "", At(9))).Ok());
    EXPECT_FALSE(first.Changed());
    EXPECT_FALSE(second.Changed());
}

TEST_F(RecordStoreTest, TheFileKeepsARollbackJournalAndForeignKeys) {
    // The store creates the file and is closed again at once, so the checks below look at the file
    // through plain connections, without the store's own settings.
    const std::string path = PathOf("records.sqlite");
    { RecordStore store(path); }
    sqlite::Database db(path, sqlite::Database::Mode::ReadOnly);
    // In SQLite "delete" is the rollback journal that is removed when a transaction ends; a file
    // in write-ahead mode would answer "wal".
    EXPECT_EQ(db.QueryText("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(db.QueryInt("PRAGMA user_version"), RecordStore::kSchemaVersion);
    // The schema table lists tables and indexes alike, so a count of 0 means nothing of this name
    // stays behind in a new file.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM sqlite_master WHERE name = 'kelvane_probe'"), 0);
    // A record of a site that is not there is refused by the file itself.
    sqlite::Database writer(path, sqlite::Database::Mode::ReadWrite);
    writer.Exec("PRAGMA foreign_keys = ON");
    EXPECT_THROW(writer.Exec("INSERT INTO record (site_id, kind, text, written, author) "
                             "VALUES (99, 'note', 'x', '2006-11-17 09:00:00', 'me')"),
                 sqlite::Error);
}

}  // namespace
}  // namespace kelvane
