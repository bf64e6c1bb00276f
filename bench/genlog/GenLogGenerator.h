#pragma once

// Writes the polling attempts of a synthetic log: one block of lines per attempt, opened by a
// site header line, followed by dialling noise, link errors, the time online and the alarms and
// trips the site's units reported.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "GenLogOptions.h"
#include "GenLogOutput.h"
#include "GenLogRng.h"
#include "GenLogSites.h"

namespace kelvane::genlog {

class Generator {
public:
    Generator(const Options& o, Output& out);

    // Writes every polling round the options ask for (or until the size limit or a write error).
    void Run();

private:
    // One polling attempt of a site at t seconds after the first midnight.
    void Attempt(Site& site, std::int64_t t);
    // The lines of an attempt that did not connect, from the first link error on.
    void FailedAttempt(Site& site, bool inOutage);
    // The lines of an attempt that connected, from the connect line on.
    void ConnectedAttempt(Site& site);
    // The lines of a dense attempt after its header.
    void DenseAttempt(Site& site);
    // For each unit of the site, by chance an alarms line and a trips line, each perhaps faulty.
    void UnitLines(Site& site);

    // The time stamp of the current attempt, kept as text.
    void SetTime(std::int64_t t);
    void WriteClock();

    // "*** [0042] dd/mm/yyyy hh:mm:ss"; the bracketed field is a running attempt number, which
    // faulty headers do not advance, so good lines read the same with or without them.
    void HeaderStart(bool counted = true);

    // Leading blanks or a tab on some lines; the reader skips them.
    void Indent();
    void Line(std::string_view text);
    // "Portix Error: <text>", now and then with the modem's clock in front.
    void LinkErrorLine(std::string_view text);
    // Unit N alarms: "NAME","NAME" with one to three different alarms.
    void AlarmsLine(int unit);
    // Unit N trips: XXXX with one or two trip bits (rarely none).
    void TripsLine(int unit);

    // Now and then one extra line of a kind the reader must reject.
    void MaybeFaulty(const Site& site);
    // The start of a faulty header: a header whose date does not convert.
    void BadDateHeader(const Site& site);
    // The start of a faulty header: one without " Site", or whose path has no backslash.
    void BadSiteHeader(const Site& site, bool noBackslash);
    // A faulty unit line of the given kind (3 to 7 of MaybeFaulty's kinds) for the unit numbered unit.
    void BadUnitLine(int unit, std::uint32_t kind);

    const Options& o_;
    Output& out_;
    Rng rng_;
    std::vector<Site> sites_;
    std::uint64_t failThreshold_;
    std::uint64_t outageThreshold_;
    std::uint64_t minorThreshold_;
    std::uint64_t malformedThreshold_;
    std::int64_t startDays_;
    std::uint64_t sequence_ = 1;

    std::int64_t dateDay_ = -1;
    char date_[12] = {};
    int year_ = 0, month_ = 0, mday_ = 0;
    int hour_ = 0, minute_ = 0, second_ = 0;
};

}  // namespace kelvane::genlog
