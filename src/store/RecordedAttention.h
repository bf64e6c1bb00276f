#pragma once

#include <cstdint>
#include <string>

#include "model/Attention.h"
#include "platform/Locale.h"
#include "store/Records.h"

namespace kelvane {

// How the operator's record stands on one row of the attention list.
struct RowRecord {
    enum class State {
        None,
        Suspended,           // the site is suspended at the moment now
        Acknowledged,        // the row's reason is acknowledged, and nothing new happened since
        PartlyAcknowledged,  // some of the row's new codes are acknowledged, not all
    };
    State state = State::None;
    // The suspension, or the newest acknowledgement that holds; null for None.
    const Record* record = nullptr;
};

// The attention figures seen through the operator's record. A site suspended at the moment now is
// not overdue and not counted; an acknowledgement marks its row while nothing new has happened: no
// success of the site after what it saw (overdue), no report of the code after what it saw (new
// codes). Failing rows and the poller's row are never acknowledged.
class RecordedAttention {
public:
    // Both are read, not copied: they must outlive this.
    RecordedAttention(const Attention& attention, const RecordSet& records);

    const Attention& Figures() const { return attention_; }
    const RecordSet& Records() const { return records_; }

    // The record's standing on a row.
    RowRecord Of(const AttentionRow& row) const;
    // The suspension of a site at the moment now; null for none.
    const Record* SuspensionOf(const SiteAttention& site) const;
    // The acknowledgement of a site's being overdue that still holds; null for none.
    const Record* OverdueAcknowledgementOf(const SiteAttention& site) const;

    // Overdue sites, left out those suspended or acknowledged.
    int OverdueCount() const;
    // Sites suspended at the moment now.
    int SuspendedCount() const;
    // Overdue sites whose being overdue is acknowledged (and that are not suspended).
    int AcknowledgedCount() const;

private:
    const Attention& attention_;
    const RecordSet& records_;
};

// The latest time a code was reported at a unit of a site in the loaded logs; 0 for never.
TDateTime LatestCodeReport(const TAlSite& site, std::int32_t unit, CodeKind kind, int code);

// The word of a row's record for the reports: "", "suspended", "acknowledged", "partly acknowledged".
const char* RowRecordText(RowRecord::State state);
// Who and when, and what was said: "ann 17/11/2006 10:30: engineer booked", or for a suspension
// "until 24/11/2006 00:00, bob 17/11/2006 11:00: refit" ("until ended" when open); empty for None.
std::string RowRecordDetail(const RowRecord& record, const Locale& locale);

}  // namespace kelvane
