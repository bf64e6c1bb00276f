// The rules of the record as values: when an acknowledgement holds, when a suspension covers a
// moment, what a RecordSet answers, which records cannot be kept, and the texts of times and codes.
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "store/Records.h"

namespace kelvane {
namespace {

using namespace store_test;

// The tests choose the id themselves, so an answer of a RecordSet can be recognised by its number.
// The record is taken by value and moved into the base part of the result.
Record Kept(NewRecord record, std::int64_t id) {
    Record kept;
    static_cast<NewRecord&>(kept) = std::move(record);
    kept.id = id;
    return kept;
}

TEST(AcknowledgementRule, HoldsUntilSomethingNewerThanWhatItSaw) {
    struct Case {
        const char* what;
        TDateTime seen;
        TDateTime latest;
        bool holds;
    };
    // A TDateTime counts days, so 1.0 / 86400 is one second and 0.3 / 86400 is three tenths of
    // one. A latest time of a whole second after the one seen ends the acknowledgement. A seen
    // time of 0 means the site had never connected, which holds only while the latest is 0 too.
    const Case cases[] = {
        {"nothing new since", At(9), At(9), true},
        {"the same second, read back from its text", At(9) + 0.3 / 86400, At(9), true},
        {"a success or report one second later", At(9), At(9) + 1.0 / 86400, false},
        {"a day later", At(9), At(9, 0, 18), false},
        {"never connected, still never", 0, 0, true},
        {"never connected, then a success", 0, At(9), false},
    };
    for (const Case& c : cases) {
        // The acknowledgement is written at 12:00, later than several of the latest times that end
        // it. The rule therefore compares with what was seen and not with when it was written:
        // seen 09:00, latest 09:00:01 does not hold.
        const NewRecord ack = OverdueAck("Alpha", c.seen, At(12));
        EXPECT_EQ(AcknowledgementHolds(ack, c.latest), c.holds) << c.what;
    }
}

TEST(SuspensionRule, CoversFromItsStartToBeforeItsEnd) {
    struct Case {
        const char* what;
        TDateTime until;
        TDateTime moment;
        bool covers;
    };
    // The start belongs to the suspension and the end does not, so one that starts at the very
    // moment another ends does not overlap it. An until of 0 never ends, but the start still
    // applies.
    const Case cases[] = {
        {"before the start", At(12, 0, 20), At(7), false},
        {"at the start", At(12, 0, 20), At(8), true},
        {"inside", At(12, 0, 20), At(0, 0, 19), true},
        {"at the end", At(12, 0, 20), At(12, 0, 20), false},
        {"open, long after", 0, At(8, 0, 30), true},
        {"open, before the start", 0, At(7), false},
    };
    for (const Case& c : cases) {
        const NewRecord suspension = Suspension("Bravo", At(8), c.until, At(8));
        EXPECT_EQ(SuspensionCovers(suspension, c.moment), c.covers) << c.what;
    }
}

TEST(RecordSetQuestions, AnswerBySiteNameCaseFoldedAndNewestFirst) {
    // The ids deliberately do not follow the written times. Alpha's records 1, 2, 3 and 4 are
    // written at 09:00, 11:00, 10:00 and 10:30, so newest first is 2, 4, 3, 1, which neither the
    // order of the list nor that of the ids would give.
    std::vector<Record> records{
        Kept(Note("Alpha", "line changed", At(9)), 1),
        Kept(Note("ALPHA", "engineer on site", At(11)), 2),
        Kept(OverdueAck("alpha", At(6), At(10)), 3),
        Kept(CodeAck("Alpha", 3, CodeKind::Alarm, 4, At(7), At(10, 30)), 4),
        Kept(Suspension("Bravo", At(8), At(12, 0, 20), At(8)), 5),
        Kept(Suspension("Bravo", At(9, 0, 21), 0, At(9, 0, 21)), 6),
    };
    const RecordSet set(records);

    const std::vector<const Record*> history = set.History("aLpHa");
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0]->id, 2);
    EXPECT_EQ(history[1]->id, 4);
    EXPECT_EQ(history[2]->id, 3);
    EXPECT_EQ(history[3]->id, 1);
    EXPECT_TRUE(set.History("Charlie").empty());

    // The pointer is null when a site has no note, as for Bravo below, so it is checked with
    // ASSERT before it is followed.
    ASSERT_NE(set.LatestNote("alpha"), nullptr);
    EXPECT_EQ(set.LatestNote("alpha")->text, "engineer on site");
    EXPECT_EQ(set.LatestNote("Bravo"), nullptr);

    // Bravo has two suspensions with a gap between them: the first ends on the 20th at 12:00 and
    // the second starts on the 21st at 09:00. A moment at 13:00 on the 20th therefore finds
    // neither.
    EXPECT_EQ(set.SuspensionAt("bravo", At(10))->id, 5);
    EXPECT_EQ(set.SuspensionAt("bravo", At(13, 0, 20)), nullptr);
    EXPECT_EQ(set.SuspensionAt("bravo", At(9, 0, 25))->id, 6);
    EXPECT_EQ(set.SuspensionAt("alpha", At(10)), nullptr);

    // The last argument is the latest success now known. The acknowledgement saw 06:00, so it
    // answers for 06:00 and no longer for 13:00.
    EXPECT_EQ(set.OverdueAcknowledgement("Alpha", At(6))->id, 3);
    EXPECT_EQ(set.OverdueAcknowledgement("Alpha", At(13)), nullptr);
    // The acknowledgement of a code is of that code at that unit only.
    EXPECT_EQ(set.CodeAcknowledgement("Alpha", 3, CodeKind::Alarm, 4, At(7))->id, 4);
    EXPECT_EQ(set.CodeAcknowledgement("Alpha", 3, CodeKind::Alarm, 4, At(14)), nullptr);
    // This and the next two questions each change one thing, the kind, the unit or the code, and
    // keep the time at which the acknowledgement holds. A null answer can then only come from that
    // difference.
    EXPECT_EQ(set.CodeAcknowledgement("Alpha", 3, CodeKind::Trip, 4, At(7)), nullptr);
    EXPECT_EQ(set.CodeAcknowledgement("Alpha", 2, CodeKind::Alarm, 4, At(7)), nullptr);
    EXPECT_EQ(set.CodeAcknowledgement("Alpha", 3, CodeKind::Alarm, 5, At(7)), nullptr);
    // An acknowledgement of a code does not acknowledge the site's being overdue.
    EXPECT_EQ(RecordSet({records[3]}).OverdueAcknowledgement("Alpha", At(7)), nullptr);
}

TEST(RecordProblems, RecordsThatCannotBeKeptSayWhy) {
    struct Case {
        const char* what;
        std::function<void(NewRecord&)> spoil;
        const char* problem;
    };
    const Case cases[] = {
        {"no site", [](NewRecord& r) { r.site.clear(); }, "no site named"},
        {"no time", [](NewRecord& r) { r.written = 0; }, "no time written"},
        {"no author", [](NewRecord& r) { r.author.clear(); }, "no author"},
        {"empty note", [](NewRecord& r) { r.text.clear(); }, "a note with no text"},
        {"code without unit",
         [](NewRecord& r) {
             // The record is replaced by a complete acknowledgement of a code before its unit is
             // taken away, so the missing unit is the only thing wrong with it.
             r = CodeAck("Alpha", 1, CodeKind::Trip, 2, At(7), At(9));
             r.unit = kNoUnit;
         },
         "an acknowledgement of a code names no unit"},
        {"code 16", [](NewRecord& r) { r = CodeAck("Alpha", 1, CodeKind::Trip, 16, At(7), At(9)); },
         "a code outside 0 to 15"},
        {"suspension backwards", [](NewRecord& r) { r = Suspension("Alpha", At(9), At(8), At(9)); },
         "a suspension ends before it starts"},
        {"suspension of a unit",
         [](NewRecord& r) {
             // The suspension is valid until the unit is set: it has a start and no end, so the
             // rule about its dates cannot be what refuses it.
             r = Suspension("Alpha", At(9), 0, At(9));
             r.unit = 2;
         },
         "a suspension names a unit"},
    };
    for (const Case& c : cases) {
        // Each case spoils a new record that could be kept, so no fault carries over from the case
        // before.
        NewRecord record = Note("Alpha", "text", At(9));
        c.spoil(record);
        EXPECT_EQ(RecordProblem(record), c.problem) << c.what;
    }
    // An empty text means that the record can be kept. These two show that the unspoiled note and
    // an open suspension pass.
    EXPECT_EQ(RecordProblem(Note("Alpha", "text", At(9))), "");
    EXPECT_EQ(RecordProblem(Suspension("Alpha", At(9), 0, At(9))), "");
}

TEST(RecordTexts, TimesAndCodesReadBackAsWritten) {
    EXPECT_EQ(RecordTimeText(At(9, 5)), "2006-11-17 09:05:00");
    // Times are rounded to the nearest second, not cut off, and the carry goes all the way up:
    // 23:59:59.700 on the 17th becomes midnight of the 18th.
    EXPECT_EQ(RecordTimeText(EncodeDate(2006, 11, 17) + EncodeTime(23, 59, 59, 700)), "2006-11-18 00:00:00");
    // A time of 0 is no time and has an empty text, though the parser below does not accept an
    // empty text as a time.
    EXPECT_EQ(RecordTimeText(0), "");
    TDateTime time = 0;
    ASSERT_TRUE(ParseRecordTime("2006-11-17 09:05:07", time));
    EXPECT_EQ(RecordTimeText(time), "2006-11-17 09:05:07");
    // A T may stand in place of the space, and missing seconds count as 00, so this comes back in
    // the one form that is written.
    ASSERT_TRUE(ParseRecordTime("2006-11-17T09:05", time));
    EXPECT_EQ(RecordTimeText(time), "2006-11-17 09:05:00");
    // The date must exist, the hour must be below 24 and nothing may follow the time. A date alone
    // is refused as well, so midnight has to be written out.
    for (const char* bad : {"", "2006-11-17", "2006-02-30 10:00", "2006-11-17 24:00", "17/11/2006 10:00",
                            "2006-11-17 10:00:61", "2006-11-17 10:0x"}) {
        EXPECT_FALSE(ParseRecordTime(bad, time)) << bad;
    }

    CodeKind kind = CodeKind::None;
    int code = 0;
    EXPECT_EQ(RecordCodeText(CodeKind::Trip, 12), "trip 12");
    ASSERT_TRUE(RecordCodeFromText("alarm 3", kind, code));
    EXPECT_EQ(kind, CodeKind::Alarm);
    EXPECT_EQ(code, 3);
    // No code is a valid answer and not a failure. The kind still holds Alarm from the call above,
    // so this also shows that it is set back to None.
    ASSERT_TRUE(RecordCodeFromText("", kind, code));
    EXPECT_EQ(kind, CodeKind::None);
    // The number must be there, lie from 0 to 15 and end the text, and the word before it must be
    // alarm or trip.
    for (const char* bad : {"alarm", "alarm 16", "trip -1", "alarm 3x", "fault 2"}) {
        EXPECT_FALSE(RecordCodeFromText(bad, kind, code)) << bad;
    }
}

}  // namespace
}  // namespace kelvane
