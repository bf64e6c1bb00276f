// The record as a delimited file and back: every text survives the round trip in both modes, the
// heading line says the separator, and a row that is not a record names its line.
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "platform/Exception.h"
#include "reports/ReportWriter.h"
#include "store/RecordFile.h"

namespace kelvane {
namespace {

using namespace store_test;

// A RecordSet is built from Records, so each NewRecord gets its position plus one as id: the first
// is 1, the twelfth 12. The ten columns of the file hold no id, which is why the tests compare
// what is read with the NewRecords they started from.
std::vector<Record> Numbered(const std::vector<NewRecord>& records) {
    std::vector<Record> kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record record;
        // Assigning through the base reference fills the inherited fields only; the id belongs to
        // Record and is set separately.
        static_cast<NewRecord&>(record) = records[i];
        record.id = static_cast<std::int64_t>(i + 1);
        kept.push_back(record);
    }
    return kept;
}

TEST(RecordFile, EveryRecordAndEveryTextComesBackInBothModes) {
    std::vector<NewRecord> records{
        Note("Alpha", "plain", At(9)),
        Note("Alpha Site, North", "with, commas and \"quotes\"", At(9, 1)),
        Note("Bravo", "two\r\nlines and a\nbare line feed", At(9, 2)),
        Note("Bravo", "a\ttab", At(9, 3)),
        Note("Bravo", "\"starts with a quote", At(9, 4)),
        Note("Charlie", "  blanks around  ", At(9, 5)),
        Note("D\xe9lta", "bytes above 127: \xe9\xff", At(9, 6)),
        OverdueAck("Echo", 0, At(10)),
        OverdueAck("Echo", At(7, 30), At(10, 1)),
        CodeAck("Echo", 12, CodeKind::Trip, 15, At(8), At(10, 2)),
        Suspension("Foxtrot", At(11), 0, At(11)),
        Suspension("Foxtrot", At(11), At(9, 0, 30), At(11, 1)),
    };
    // The unit and the apostrophe in the author give the round trip a note that fills the Unit
    // column and an author that is not a plain word.
    records[0].unit = 4;
    records[0].author = "ann.o'neil";
    const RecordSet set(Numbered(records));
    for (const FieldSeparator separator : {FieldSeparator::Comma, FieldSeparator::Tab}) {
        // Read is never told whether a heading line is present. The same call has to return the
        // same records with and without one, which makes four combinations with the two
        // separators.
        for (const bool headings : {true, false}) {
            const std::string bytes = ReportFileBytes(RecordFile::Lines(set, separator, headings));
            // The last line is ended like the others, so a further row could be appended directly.
            // Taking the last two bytes needs a file of at least two, which twelve records
            // guarantee.
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
            EXPECT_EQ(RecordFile::Read(bytes, separator), records)
                << (separator == FieldSeparator::Tab ? "tab" : "comma") << (headings ? ", headings" : "");
        }
    }
}

TEST(RecordFile, TheLinesFollowTheReportsConventions) {
    std::vector<NewRecord> records{CodeAck("Alpha", 3, CodeKind::Alarm, 4, At(8), At(10)),
                                   Suspension("Bravo Site", At(11), 0, At(11))};
    const RecordSet set(Numbered(records));
    // In comma form a text holding a space or a comma is put in quotes and a single word is not:
    // "Bravo Site" is quoted, Alpha is bare. Columns that do not apply stay empty but keep their
    // separators, so the acknowledgement ends in two commas for From and Until, and the open
    // suspension ends in one for Until.
    EXPECT_EQ(
        RecordFile::Lines(set, FieldSeparator::Comma, true),
        (ReportLines{"Kind,Site,Unit,Code,Written,Author,Text,Seen,From,Until",
                     "acknowledgement,Alpha,3,\"alarm 4\",\"2006-11-17 10:00:00\",operator,\"known, engineer "
                     "booked\",\"2006-11-17 08:00:00\",,",
                     "suspension,\"Bravo Site\",,,\"2006-11-17 11:00:00\",operator,refit,,\"2006-11-17 "
                     "11:00:00\","}));
    // Without headings the first record is at index 0, so at(1) is the suspension. Spaces cause no
    // quoting when the separator is a tab, and the closing tab stands before the empty Until.
    EXPECT_EQ(RecordFile::Lines(set, FieldSeparator::Tab, false).at(1),
              "suspension\tBravo Site\t\t\t2006-11-17 11:00:00\toperator\trefit\t\t2006-11-17 11:00:00\t");
}

TEST(RecordFile, ARowThatIsNotARecordNamesItsLine) {
    const std::string heading = "Kind,Site,Unit,Code,Written,Author,Text,Seen,From,Until\r\n";
    const std::string good = "note,Alpha,,,2006-11-17 09:00,ann,fine,,,\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"too few fields", heading + good + "note,Alpha,,,2006-11-17 09:00,ann\r\n",
         "line 3: 6 fields where a record has 10"},
        {"unknown kind", heading + "memo,Alpha,,,2006-11-17 09:00,ann,x,,,\r\n",
         "line 2: the kind 'memo' is none of note, acknowledgement, suspension"},
        {"bad unit", good + "note,Alpha,three,,2006-11-17 09:00,ann,x,,,\r\n",
         "line 2: the unit 'three' is not a unit number"},
        {"bad code", good + good + "acknowledgement,Alpha,1,alarm 16,2006-11-17 09:00,ann,x,,,\r\n",
         "line 3: the code 'alarm 16' is not written 'alarm N' or 'trip N' (N from 0 to 15)"},
        {"bad time", heading + "note,Alpha,,,17/11/2006,ann,x,,,\r\n",
         "line 2: the time written '17/11/2006' is not a time written YYYY-MM-DD HH:MM:SS"},
        {"no author", heading + "note,Alpha,,,2006-11-17 09:00,,x,,,\r\n", "line 2: no author"},
        {"backwards suspension",
         heading + "suspension,Alpha,,,2006-11-17 09:00,ann,x,,2006-11-18 09:00,2006-11-17 09:00\r\n",
         "line 2: a suspension ends before it starts"},
        {"after a text spanning lines",
         heading + "note,Alpha,,,2006-11-17 09:00,ann,\"two\r\nlines\",,,\r\nnote\r\n",
         "line 4: 1 fields where a record has 10"},
        {"unclosed quote", heading + good + "note,Alpha,,,2006-11-17 09:00,ann,\"open,,,\r\n",
         "line 3: a quoted text is never closed"},
        {"text after a quote", heading + "note,Alpha,,,2006-11-17 09:00,ann,\"x\"y,,,\r\n",
         "line 2: text after a closing quote"},
    };
    for (const Case& c : cases) {
        try {
            // Read has to throw here. If it returns, ADD_FAILURE records the case by its name and
            // the loop goes on, so one failing case does not hide the others.
            RecordFile::Read(c.bytes, FieldSeparator::Comma);
            ADD_FAILURE() << c.what << ": read";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
}

TEST(RecordFile, TheHeadingLineSaysTheSeparator) {
    // The heading is tab separated while the caller asks for Comma, and the heading wins. The
    // comma inside "Alpha, North" would split the site into two fields if the argument were
    // followed.
    const std::string tabFile =
        "Kind\tSite\tUnit\tCode\tWritten\tAuthor\tText\tSeen\tFrom\tUntil\r\nnote\tAlpha, "
        "North\t\t\t2006-11-17 "
        "09:00\tann\tx\t\t\t\r\n";
    const std::vector<NewRecord> read = RecordFile::Read(tabFile, FieldSeparator::Comma);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].site, "Alpha, North");
    // Input with no rows, whether no bytes at all or blank lines only, gives an empty list and no
    // exception.
    EXPECT_TRUE(RecordFile::Read("", FieldSeparator::Comma).empty());
    EXPECT_TRUE(RecordFile::Read("\r\n\r\n", FieldSeparator::Tab).empty());
}

}  // namespace
}  // namespace kelvane
