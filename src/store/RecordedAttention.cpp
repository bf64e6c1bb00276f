/*
 * Marks the rows of the attention list from the operator's record and counts overdue sites with
 * that record taken into account. SuspensionOf and OverdueAcknowledgementOf put a site's name,
 * with the moment now or its last success, to the RecordSet; Of and the counts build on them, so
 * rows and totals follow the same rules. For new codes, Of first finds each code's latest report
 * in the logs, because that time decides whether an acknowledgement still holds. The records
 * returned are pointers into the RecordSet and last no longer than it does.
 */
#include "store/RecordedAttention.h"

#include "model/AlSite.h"
#include "model/AlUnit.h"
#include "reports/AttentionReport.h"

namespace kelvane {

namespace {

// The time of the latest event of a list carrying a code's bit; 0 for none. The events are in time
// order, so the search runs from the end.
TDateTime LatestWithBit(const EventList& events, std::uint32_t bit) {
    // An empty list starts i at -1 and skips the loop, so the index has to stay signed.
    for (int i = events.Count() - 1; i >= 0; --i) {
        const TAlUnitAlarm& event = events.At(i);
        if ((event.Bits & bit) != 0) return event.Time;
    }
    return 0;
}

}  // namespace

RecordedAttention::RecordedAttention(const Attention& attention, const RecordSet& records)
    : attention_(attention), records_(records) {}

const Record* RecordedAttention::SuspensionOf(const SiteAttention& site) const {
    return records_.SuspensionAt(site.site->Name, attention_.Now());
}

const Record* RecordedAttention::OverdueAcknowledgementOf(const SiteAttention& site) const {
    return records_.OverdueAcknowledgement(site.site->Name, site.lastSuccess);
}

RowRecord RecordedAttention::Of(const AttentionRow& row) const {
    if (row.site == nullptr || records_.Empty()) return {};
    const SiteAttention& site = *row.site;
    // Asked before the reason is looked at: a suspension outranks an acknowledgement and marks
    // rows of every reason.
    if (const Record* suspension = SuspensionOf(site)) return {RowRecord::State::Suspended, suspension};
    if (row.reason == AttentionReason::Overdue) {
        const Record* acknowledgement = OverdueAcknowledgementOf(site);
        if (acknowledgement == nullptr) return {};
        return {RowRecord::State::Acknowledged, acknowledgement};
    }
    if (row.reason != AttentionReason::NewCodes) return {};
    // Every new code of every unit, each acknowledged or not.
    int codes = 0;
    int acknowledged = 0;
    const Record* newest = nullptr;
    for (const UnitCodeChange& change : site.codeChanges) {
        // Alarms and trips are numbered apart: alarm 3 and trip 3 are two codes, each needing its
        // own acknowledgement. New alarms 0x0009 (codes 0 and 3) and new trips 0x0010 (code 4)
        // make codes 3; with two of them acknowledged the row is PartlyAcknowledged.
        for (const auto& [kind, bits] :
             {std::pair{CodeKind::Alarm, change.newAlarms}, std::pair{CodeKind::Trip, change.newTrips}}) {
            for (int code = 0; code < 16; ++code) {
                if ((bits & (1u << code)) == 0) continue;
                ++codes;
                const Record* acknowledgement =
                    records_.CodeAcknowledgement(site.site->Name, change.unit, kind, code,
                                                 LatestCodeReport(*site.site, change.unit, kind, code));
                if (acknowledgement == nullptr) continue;
                ++acknowledged;
                if (newest == nullptr || acknowledgement->written > newest->written) newest = acknowledgement;
            }
        }
    }
    // Has to come before the comparison: a row with no new codes would otherwise pass as 0 == 0
    // and be Acknowledged with a null record.
    if (acknowledged == 0) return {};
    return {acknowledged == codes ? RowRecord::State::Acknowledged : RowRecord::State::PartlyAcknowledged,
            newest};
}

int RecordedAttention::OverdueCount() const {
    int count = 0;
    for (const SiteAttention& site : attention_.Sites()) {
        // Of five overdue sites, one suspended and two others acknowledged, this counts two and
        // AcknowledgedCount two; the suspended one is in neither.
        if (site.overdue && SuspensionOf(site) == nullptr && OverdueAcknowledgementOf(site) == nullptr)
            ++count;
    }
    return count;
}

int RecordedAttention::SuspendedCount() const {
    int count = 0;
    for (const SiteAttention& site : attention_.Sites()) {
        // Overdue or not, a suspended site counts here, so this is no share of the overdue sites.
        if (SuspensionOf(site) != nullptr) ++count;
    }
    return count;
}

int RecordedAttention::AcknowledgedCount() const {
    int count = 0;
    for (const SiteAttention& site : attention_.Sites()) {
        if (site.overdue && SuspensionOf(site) == nullptr && OverdueAcknowledgementOf(site) != nullptr)
            ++count;
    }
    return count;
}

TDateTime LatestCodeReport(const TAlSite& site, std::int32_t unit, CodeKind kind, int code) {
    const TAlUnit* found = site.FindUnit(unit);
    // The range check also guards the shift below, which is undefined for a negative count. The 0
    // returned means never reported, which ends no acknowledgement.
    if (found == nullptr || kind == CodeKind::None || code < 0 || code > 15) return 0;
    return LatestWithBit(kind == CodeKind::Trip ? found->Trips() : found->Alarms(), 1u << code);
}

const char* RowRecordText(RowRecord::State state) {
    switch (state) {
        case RowRecord::State::Suspended:
            return "suspended";
        case RowRecord::State::Acknowledged:
            return "acknowledged";
        case RowRecord::State::PartlyAcknowledged:
            return "partly acknowledged";
        case RowRecord::State::None:
            break;
    }
    return "";
}

std::string RowRecordDetail(const RowRecord& record, const Locale& locale) {
    if (record.record == nullptr) return {};
    const Record& r = *record.record;
    std::string detail;
    // Only a suspension has an end to show, and an until of 0 means it is open, not a date.
    if (r.kind == RecordKind::Suspension)
        detail =
            (r.until == 0 ? std::string("until ended") : "until " + ReportDateTimeText(locale, r.until)) +
            ", ";
    detail += r.author + " " + ReportDateTimeText(locale, r.written);
    if (!r.text.empty()) detail += ": " + r.text;
    return detail;
}

}  // namespace kelvane
