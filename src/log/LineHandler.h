#pragma once

#include <cstddef>
#include <string_view>

#include "log/LogFollowState.h"
#include "log/RecordBatch.h"
#include "platform/DateTime.h"
#include "platform/Locale.h"
#include "platform/TextScan.h"

namespace kelvane {

class TAlSiteList;

// Classifies each line of a log (site header, link error, time online, unit alarms, unit trips,
// anything else) and records what it says into its batch. A faulty line throws its error; what it
// recorded before the fault (the known codes of a unit's alarm list before an unknown one) stays.
class LineHandler {
public:
    // Attempts recorded before they are taken into the batch list, at the next good site header.
    static constexpr std::size_t kBatchAttempts = 1u << 18;

    explicit LineHandler(Locale locale) : locale_(std::move(locale)) {}

    // Handles one line as the line reader gives it; throws the line's error. Defined here, in the
    // reading loop's reach: it runs for every line of every log.
    void Handle(std::string_view line) {
        if (line.empty()) return;
        if (line[0] == '*' && line.substr(0, 3) == "***") return DoSiteLine(line);
        if (ContainsText(line, "Portix Error")) return DoConnErrorLine(line);
        if (line[0] == 'O' && line.substr(0, 7) == "Online:") return DoOnlineLine(line);
        if (line[0] == 'U' && line.substr(0, 4) == "Unit") {
            if (ContainsText(line, "alarms")) return DoUnitAlarmsLine(line);
            if (ContainsText(line, "trips")) return DoUnitTripsLine(line);
        }
    }

    // True for a line that is a good site header, where a part may begin and reading starts afresh.
    bool IsGoodHeader(std::string_view line) const;

    // What the lines handled so far recorded.
    RecordBatch& Records() { return records_; }
    const RecordBatch& Records() const { return records_; }

    // Lets the records go into sites whenever a full batch has been recorded and a good site header
    // ends its last attempt, so that a long pass holds one batch at most (null: never).
    void SetBatchList(TAlSiteList* sites) { batchList_ = sites; }

    // Makes an attempt already in a list the current one, so that the lines that follow go on with it.
    void Reopen(const EndAttempt& attempt);
    // The attempt the next lines attach to (has is false for none).
    EndAttempt Current() const;

private:
    // Takes a site header apart; throws its format error.
    void ReadSiteHeader(std::string_view line, TDateTime& time, std::string_view& name,
                        std::string_view& path) const;
    // Its time and path, which may name no site; throws the time's format error.
    void ReadHeaderTime(std::string_view line, TDateTime& time, std::string_view& path) const;
    void DoSiteLine(std::string_view line);
    void DoConnErrorLine(std::string_view line);
    void DoOnlineLine(std::string_view line);
    void DoUnitAlarmsLine(std::string_view line);
    void DoUnitTripsLine(std::string_view line);

    Locale locale_;
    mutable Locale::DateMemo dateMemo_;  // header dates read by this handler, on its one thread
    RecordBatch records_;
    TAlSiteList* batchList_ = nullptr;
};

}  // namespace kelvane
