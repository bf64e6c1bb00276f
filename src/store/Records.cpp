/*
 * Makes the operator's records, checks them, answers questions about a site from them and turns
 * their fields into text and back. The Make functions stamp time and author through Written and
 * check nothing; RecordProblem judges the finished record. RecordSet sorts its records once and
 * keeps each site's positions under its folded name, so its queries walk those positions backwards
 * and stop at the newest match. Whether a match still counts is left to AcknowledgementHolds and
 * SuspensionCovers, which work on plain values.
 */
#include "store/Records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "model/SiteName.h"
#include "platform/UserName.h"

namespace kelvane {

namespace {

// Times are kept to the second; two times closer than half a second are the same moment.
constexpr double kHalfSecond = 0.5 / 86400.0;

// Fields not set here keep their defaults (kNoUnit, CodeKind::None, code -1, times 0), and
// RecordProblem relies on these to tell that a field does not apply to the kind.
NewRecord Written(RecordKind kind, std::string site, std::string text) {
    NewRecord record;
    record.kind = kind;
    record.site = std::move(site);
    record.text = std::move(text);
    record.written = LocalTime();
    record.author = CurrentUserName();
    return record;
}

// The whole text must be the number: "12x" fails because ptr stops before the end, and an empty
// text fails too. A leading minus is accepted, so callers check the range themselves.
bool ParseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

NewRecord MakeNote(std::string site, std::int32_t unit, std::string text) {
    NewRecord record = Written(RecordKind::Note, std::move(site), std::move(text));
    record.unit = unit;
    return record;
}

NewRecord MakeOverdueAcknowledgement(std::string site, TDateTime lastSuccess, std::string comment) {
    NewRecord record = Written(RecordKind::Acknowledgement, std::move(site), std::move(comment));
    // The codeKind stays None, which is what marks this as an acknowledgement of being overdue and
    // not of a code.
    record.seen = lastSuccess;
    return record;
}

NewRecord MakeCodeAcknowledgement(std::string site, std::int32_t unit, CodeKind kind, int code,
                                  TDateTime lastReport, std::string comment) {
    NewRecord record = Written(RecordKind::Acknowledgement, std::move(site), std::move(comment));
    record.unit = unit;
    record.codeKind = kind;
    record.code = code;
    record.seen = lastReport;
    return record;
}

NewRecord MakeSuspension(std::string site, TDateTime from, TDateTime until, std::string reason) {
    NewRecord record = Written(RecordKind::Suspension, std::move(site), std::move(reason));
    record.from = from;
    record.until = until;
    return record;
}

// Gives the first problem found, so the checks common to all kinds come before those of one kind.
std::string RecordProblem(const NewRecord& record) {
    if (record.site.empty()) return "no site named";
    if (record.written <= 0) return "no time written";
    if (record.author.empty()) return "no author";
    // kNoUnit is -1 and passes here; whether a unit may or must be named depends on the kind
    // below.
    if (record.unit < kNoUnit) return "a unit number below 0";
    switch (record.kind) {
        case RecordKind::Note:
            if (record.text.empty()) return "a note with no text";
            if (record.codeKind != CodeKind::None) return "a note names a code";
            break;
        case RecordKind::Acknowledgement:
            if (record.codeKind != CodeKind::None) {
                if (record.unit == kNoUnit) return "an acknowledgement of a code names no unit";
                if (record.code < 0 || record.code > 15) return "a code outside 0 to 15";
            } else if (record.unit != kNoUnit) {
                return "an acknowledgement of an overdue site names a unit";
            }
            if (record.seen < 0) return "a time seen before 1899-12-30";
            break;
        case RecordKind::Suspension:
            if (record.unit != kNoUnit) return "a suspension names a unit";
            if (record.codeKind != CodeKind::None) return "a suspension names a code";
            if (record.from <= 0) return "a suspension with no start";
            // An end equal to the start is refused as well: the end is excluded, so such a
            // suspension would cover nothing.
            if (record.until != 0 && record.until <= record.from) return "a suspension ends before it starts";
            break;
    }
    return {};
}

bool AcknowledgementHolds(const NewRecord& acknowledgement, TDateTime latest) {
    // Times are fractions of a day held as doubles, so one second reached by two calculations may
    // differ slightly. With seen at 10:30:00, a latest of 10:30:00.3 still holds and 10:30:01 ends
    // it. A latest of 0 (none) ends nothing, as seen is not negative in a valid record.
    return latest <= acknowledgement.seen + kHalfSecond;
}

bool SuspensionCovers(const NewRecord& suspension, TDateTime moment) {
    // The half second of slack is given to the start only. A suspension from 10:30:00 already
    // covers 10:29:59.6, while one until 10:30:00 no longer covers 10:30:00 itself.
    return moment + kHalfSecond >= suspension.from && (suspension.until == 0 || moment < suspension.until);
}

RecordSet::RecordSet(std::vector<Record> records) : records_(std::move(records)) {
    // The number breaks ties between records written in the same second: of 7 and 8, 8 counts as
    // the newer.
    const auto earlier = [](const Record& a, const Record& b) {
        return a.written != b.written ? a.written < b.written : a.id < b.id;
    };
    // Records are mostly kept in the order they were written: then there is nothing to sort.
    if (!std::is_sorted(records_.begin(), records_.end(), earlier))
        std::stable_sort(records_.begin(), records_.end(), earlier);
    // Must follow the sort, since positions are what is stored; going upwards leaves each site's
    // list oldest first, which the backward searches need. Positions, unlike pointers, stay right
    // when the set is copied.
    for (std::size_t i = 0; i < records_.size(); ++i) bySite_[FoldedSiteName(records_[i].site)].push_back(i);
}

const std::vector<std::size_t>& RecordSet::Of(std::string_view site) const {
    // Static, so that the reference returned for a site without records outlives the call.
    static const std::vector<std::size_t> none;
    const auto found = bySite_.find(FoldedSiteName(site));
    return found == bySite_.end() ? none : found->second;
}

std::vector<const Record*> RecordSet::History(std::string_view site) const {
    const std::vector<std::size_t>& indexes = Of(site);
    std::vector<const Record*> history;
    history.reserve(indexes.size());
    // These point into records_, so the history must not be used after the set is gone or assigned
    // anew.
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) history.push_back(&records_[*i]);
    return history;
}

const Record* RecordSet::LatestNote(std::string_view site) const {
    const std::vector<std::size_t>& indexes = Of(site);
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
        if (records_[*i].kind == RecordKind::Note) return &records_[*i];
    }
    return nullptr;
}

const Record* RecordSet::SuspensionAt(std::string_view site, TDateTime moment) const {
    const std::vector<std::size_t>& indexes = Of(site);
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
        const Record& record = records_[*i];
        // Suspensions that do not cover the moment are passed over, not taken as the answer: an
        // open one from 1 November still counts on the 20th, although a newer one ran from the
        // 10th to the 15th.
        if (record.kind == RecordKind::Suspension && SuspensionCovers(record, moment)) return &record;
    }
    return nullptr;
}

const Record* RecordSet::OverdueAcknowledgement(std::string_view site, TDateTime latestSuccess) const {
    const std::vector<std::size_t>& indexes = Of(site);
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
        const Record& record = records_[*i];
        // Without the codeKind test, an acknowledgement of a single code would also silence the
        // site's being overdue.
        if (record.kind == RecordKind::Acknowledgement && record.codeKind == CodeKind::None &&
            AcknowledgementHolds(record, latestSuccess))
            return &record;
    }
    return nullptr;
}

const Record* RecordSet::CodeAcknowledgement(std::string_view site, std::int32_t unit, CodeKind kind,
                                             int code, TDateTime latestReport) const {
    const std::vector<std::size_t>& indexes = Of(site);
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
        const Record& record = records_[*i];
        // Kind, number and unit must all match: acknowledging alarm 3 at unit 2 says nothing of
        // trip 3 there or of alarm 3 at unit 1.
        if (record.kind == RecordKind::Acknowledgement && record.codeKind == kind && record.code == code &&
            record.unit == unit && AcknowledgementHolds(record, latestReport))
            return &record;
    }
    return nullptr;
}

std::string RecordTimeText(TDateTime time) {
    if (time == 0) return {};
    // Rounded to the second first, so 23:59:59.7 is the next day's midnight, not "24:00:00".
    const double seconds = std::round(time * 86400.0);
    // Splits whole seconds into day and rest: 2.5 is 216000 seconds, so day 2 and 43200 left,
    // written as 12:00:00.
    const double day = std::floor(seconds / 86400.0);
    const auto secondOfDay = static_cast<long>(seconds - day * 86400.0);
    const CivilDate date = DecodeDate(day);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02ld:%02ld:%02ld", date.year, date.month, date.day,
                  secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
    return text;
}

bool ParseRecordTime(std::string_view text, TDateTime& time) {
    // YYYY-MM-DD HH:MM[:SS], or the same with a 'T' between date and time.
    if (text.size() != 16 && text.size() != 19) return false;
    // The length test above makes these fixed positions exist; position 16 exists only in the
    // longer form, so it is tested apart.
    if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':')
        return false;
    if (text.size() == 19 && text[16] != ':') return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ParseInt(text.substr(0, 4), year) || !ParseInt(text.substr(5, 2), month) ||
        !ParseInt(text.substr(8, 2), day) || !ParseInt(text.substr(11, 2), hour) ||
        !ParseInt(text.substr(14, 2), minute) || (text.size() == 19 && !ParseInt(text.substr(17, 2), second)))
        return false;
    // The tests below 0 are needed because ParseInt reads a two-character field such as "-5" as a
    // number.
    if (!IsValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 ||
        second < 0)
        return false;
    time = EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
    // A result of 0 stands for no time elsewhere, so a text that comes to 0 or less is refused. By
    // then time has been overwritten; the earlier failures leave it alone.
    return time > 0;
}

const char* RecordKindText(RecordKind kind) {
    switch (kind) {
        case RecordKind::Note:
            return "note";
        case RecordKind::Acknowledgement:
            return "acknowledgement";
        case RecordKind::Suspension:
            return "suspension";
    }
    return "note";
}

bool RecordKindFromText(std::string_view text, RecordKind& kind) {
    for (const RecordKind candidate :
         {RecordKind::Note, RecordKind::Acknowledgement, RecordKind::Suspension}) {
        // Compares with RecordKindText, so both directions share one spelling. The match is exact
        // in case, and kind is untouched when nothing matches.
        if (text == RecordKindText(candidate)) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

std::string RecordCodeText(CodeKind kind, int code) {
    if (kind == CodeKind::None) return {};
    return (kind == CodeKind::Alarm ? "alarm " : "trip ") + std::to_string(code);
}

bool RecordCodeFromText(std::string_view text, CodeKind& kind, int& code) {
    // Sets code to -1, the default in NewRecord, so that a record read back can compare equal to
    // the one made.
    if (text.empty()) {
        kind = CodeKind::None;
        code = -1;
        return true;
    }
    for (const auto& [prefix, candidate] : {std::pair<std::string_view, CodeKind>{"alarm ", CodeKind::Alarm},
                                            std::pair<std::string_view, CodeKind>{"trip ", CodeKind::Trip}}) {
        if (text.substr(0, prefix.size()) == prefix) {
            int number = -1;
            // Once a prefix fits, the number decides: "alarm 16" and "alarm 3x" are refused at
            // once. Both outputs are set only after it passes, so a refused text changes neither.
            if (!ParseInt(text.substr(prefix.size()), number) || number < 0 || number > 15) return false;
            kind = candidate;
            code = number;
            return true;
        }
    }
    return false;
}

}  // namespace kelvane
