#pragma once

// The operator's record as values: notes, acknowledgements and suspensions of sites, and the rules
// that say what they mean at a moment. Nothing here touches the database; RecordStore reads and
// writes these values, and the views and the command line ask a RecordSet.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DateTime.h"

namespace kelvane {

enum class RecordKind { Note, Acknowledgement, Suspension };

// What an acknowledgement is of: an overdue site (None), or an alarm or trip code at a unit.
enum class CodeKind { None, Alarm, Trip };

// The unit of a record that is about the whole site.
inline constexpr std::int32_t kNoUnit = -1;

// A record as the user makes it: kept by the caller until the store has taken it, so a change the
// store refused (the file busy, read-only, full) can be offered again unchanged.
struct NewRecord {
    RecordKind kind = RecordKind::Note;
    std::string site;                    // the site's name as shown; the record follows it case-folded
    std::int32_t unit = kNoUnit;         // a unit of the site (a note or a code), or kNoUnit
    CodeKind codeKind = CodeKind::None;  // an acknowledgement of a code: alarm or trip
    int code = -1;                       // ... and the code's number, 0 to 15
    std::string text;                    // the note, the acknowledgement's comment, the suspension's reason
    TDateTime written = 0;               // local time written, to the second
    std::string author;                  // the operating system's name of the user who wrote it
    // An acknowledgement: the latest success of the site (overdue) or the latest report of the code
    // when it was acknowledged, 0 for none; anything later is new and ends it.
    TDateTime seen = 0;
    TDateTime from = 0;   // a suspension: its first moment
    TDateTime until = 0;  // a suspension: the moment it ends (excluded); 0 while open

    friend bool operator==(const NewRecord&, const NewRecord&) = default;
};

// A record kept in the store.
struct Record : NewRecord {
    std::int64_t id = 0;  // the store's number of the record
};

// A note on a site (unit kNoUnit) or a unit of it, written now by the current user.
NewRecord MakeNote(std::string site, std::int32_t unit, std::string text);
// An acknowledgement of an overdue site, whose latest success (0 for none) is lastSuccess.
NewRecord MakeOverdueAcknowledgement(std::string site, TDateTime lastSuccess, std::string comment);
// An acknowledgement of an alarm or trip code at a unit, last reported at lastReport.
NewRecord MakeCodeAcknowledgement(std::string site, std::int32_t unit, CodeKind kind, int code,
                                  TDateTime lastReport, std::string comment);
// A suspension of a site from a moment until another (0: until ended).
NewRecord MakeSuspension(std::string site, TDateTime from, TDateTime until, std::string reason);

// Why a record cannot be kept ("a suspension ends before it starts", ...); empty when it can.
std::string RecordProblem(const NewRecord& record);

// True while an acknowledgement holds: nothing newer than what it saw (a success of the site, a
// report of the code) has happened; latest is that latest success or report now, 0 for none.
bool AcknowledgementHolds(const NewRecord& acknowledgement, TDateTime latest);
// True when a suspension covers a moment: from it on, and before its end when it has one.
bool SuspensionCovers(const NewRecord& suspension, TDateTime moment);

// The records of a store at one reading, grouped by site for the questions the views ask.
class RecordSet {
public:
    RecordSet() = default;
    explicit RecordSet(std::vector<Record> records);

    // Every record, oldest first (by time written, then by number).
    const std::vector<Record>& All() const { return records_; }
    bool Empty() const { return records_.empty(); }

    // A site's records, newest first.
    std::vector<const Record*> History(std::string_view site) const;
    // The newest note on a site or any of its units; null for none.
    const Record* LatestNote(std::string_view site) const;
    // The suspension of a site that covers a moment (the latest written, when several do); null.
    const Record* SuspensionAt(std::string_view site, TDateTime moment) const;
    // The acknowledgement of a site's being overdue that still holds, given its latest success.
    const Record* OverdueAcknowledgement(std::string_view site, TDateTime latestSuccess) const;
    // The acknowledgement of a code at a unit that still holds, given the code's latest report.
    const Record* CodeAcknowledgement(std::string_view site, std::int32_t unit, CodeKind kind, int code,
                                      TDateTime latestReport) const;

private:
    // The indexes in records_ of a site's records, oldest first; empty for a site without records.
    const std::vector<std::size_t>& Of(std::string_view site) const;

    std::vector<Record> records_;
    std::unordered_map<std::string, std::vector<std::size_t>> bySite_;  // by the folded name
};

// Times in the record's texts: "YYYY-MM-DD HH:MM:SS", local time as the logs write it.
std::string RecordTimeText(TDateTime time);
// Reads such a text (seconds may be left out); false when it is not one.
bool ParseRecordTime(std::string_view text, TDateTime& time);

// "note", "acknowledgement", "suspension".
const char* RecordKindText(RecordKind kind);
bool RecordKindFromText(std::string_view text, RecordKind& kind);
// "alarm 3", "trip 12"; empty for CodeKind::None.
std::string RecordCodeText(CodeKind kind, int code);
// Reads such a text; an empty text is CodeKind::None.
bool RecordCodeFromText(std::string_view text, CodeKind& kind, int& code);

}  // namespace kelvane
