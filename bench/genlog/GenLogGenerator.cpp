/*
 * Simulates rounds of polling over a list of sites and writes the lines each attempt would leave
 * in the log. Run works out the time of every attempt and hands it to Attempt, which sets the
 * shared clock fields, settles the outcome and calls the line writers. All choices come from one
 * random stream, so adding, dropping or reordering a draw changes everything written after it.
 * SetTime must come before any header or clock is written, since those print the fields it leaves
 * behind.
 */
#include "GenLogGenerator.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "GenLogDates.h"
#include "GenLogTables.h"

namespace kelvane::genlog {

Generator::Generator(const Options& o, Output& out)
    : o_(o),
      out_(out),
      rng_(o.seed),
      failThreshold_(Rng::Threshold(o.errorRate)),
      outageThreshold_(Rng::Threshold(o.errorRate * 0.1)),
      minorThreshold_(Rng::Threshold(o.errorRate * 0.4)),
      malformedThreshold_(Rng::Threshold(o.malformedRate)),
      startDays_(DaysFromCivil(o.startYear, o.startMonth, o.startDay)) {
    // The sites are drawn from the same random stream as the attempts, so this must run before any
    // other draw and after rng_ is seeded.
    sites_ = MakeSites(o, rng_);
}

void Generator::Run() {
    const std::int64_t intervalSecs = std::int64_t{o_.intervalMinutes} * 60;
    const bool unlimitedDays = o_.sizeMb > 0 && !o_.daysGiven;
    // Stop before the year 10000, which no dd/mm/yyyy date can hold.
    const std::int64_t lastDay = DaysFromCivil(9999, 12, 31) - startDays_;
    // lastDay is an offset from the start day, so one is added to count days: a start on
    // 31/12/9999 gives lastDay 0 and still leaves 86400 seconds.
    const std::int64_t endSecs = (unlimitedDays ? lastDay + 1 : std::min(o_.days, lastDay + 1)) * 86400;
    const auto sizeLimit = static_cast<std::uint64_t>(o_.sizeMb * 1048576.0);
    // The sites of one round are polled one after another, spread over the interval.
    const std::int64_t spacing = intervalSecs / static_cast<std::int64_t>(sites_.size());
    // Jitter stays within half the spacing, so attempts keep their time order. With 60 minutes and
    // 50 sites the spacing is 72 seconds and the jitter is below 36. More sites than seconds make
    // both 0, and the whole round shares one time.
    const std::int64_t jitter = std::min<std::int64_t>(spacing / 2, 120);

    if (o_.malformedRate > 0) {
        // A link error with no header before it: the file was cut at its start.
        Indent();
        LinkErrorLine(kFatalErrors[0].text);
    }
    for (std::int64_t round = 0;; ++round) {
        const std::int64_t roundStart = round * intervalSecs;
        if (roundStart >= endSecs) return;
        for (Site& site : sites_) {
            // The site's index in the vector, found from its address, sets its place in the round.
            const std::int64_t offset = static_cast<std::int64_t>(&site - sites_.data()) * spacing;
            const std::int64_t t =
                roundStart + offset + (jitter > 0 ? rng_.Below(static_cast<std::uint64_t>(jitter)) : 0);
            // Later sites in the round would be later still, so the rest can be skipped; the next
            // round then starts past the end and returns.
            if (t >= endSecs) break;
            if (t / 86400 > site.lastPolledDay) continue;
            Attempt(site, t);
            // Checked after a whole attempt, so the output may pass the limit by part of one but
            // is not cut in the middle. A limit of 0 means none.
            if (sizeLimit != 0 && out_.BytesOut() >= sizeLimit) return;
            if (out_.Failed()) return;
        }
    }
}

void Generator::Attempt(Site& site, std::int64_t t) {
    SetTime(t);
    const std::int64_t day = t / 86400;
    // An outage can begin only at a site's first attempt of a day, so the chance of one does not
    // grow with the number of polls per day.
    if (day != site.lastDay) {
        site.lastDay = day;
        if (day >= site.outageUntil && rng_.Chance(outageThreshold_)) {
            // outageUntil is the first day after the outage: a draw of 3 on day 10 gives 13, and
            // days 10, 11 and 12 fail, all with the same error.
            site.outageUntil = day + rng_.Between(2, 6);
            site.outageError = rng_.Weighted(kFatalErrors);
        }
    }
    const bool inOutage = day < site.outageUntil;
    // The chance is drawn only when neither of the first two conditions already decides the
    // outcome.
    const bool failed = inOutage || site.neverConnects || rng_.Chance(failThreshold_);

    if (rng_.Below(64) == 0) Indent();
    HeaderStart();
    out_.Text(site.pathTail);
    out_.Eol();
    MaybeFaulty(site);
    // The dense form leaves out the dialling, connecting and hanging-up lines and the blank lines
    // between attempts. It returns before the outcome is used, and draws its own link errors
    // instead.
    if (o_.dense) {
        DenseAttempt(site);
        return;
    }

    Line(site.dialLine);
    if (failed) {
        FailedAttempt(site, inOutage);
    } else {
        ConnectedAttempt(site);
    }
    // Of 16 equal draws, five end the attempt with an empty line, one with a line of blanks, and
    // ten with nothing.
    const std::uint32_t gap = rng_.Below(16);
    if (gap < 5) {
        out_.Eol();
    } else if (gap == 5) {
        out_.Text(" \t ");  // a line of blanks only
        out_.Eol();
    }
}

void Generator::FailedAttempt(Site& site, bool inOutage) {
    const std::size_t first = inOutage ? site.outageError : rng_.Weighted(kFatalErrors);
    LinkErrorLine(kFatalErrors[first].text);
    MaybeFaulty(site);
    if (rng_.Below(4) == 0) {
        const std::size_t second = rng_.Weighted(kFatalErrors);
        // A second error equal to the first is dropped, not drawn again, so two error lines come a
        // little less often than one time in four.
        if (second != first) {
            LinkErrorLine(kFatalErrors[second].text);
            MaybeFaulty(site);
        }
    }
    if (rng_.Below(2) == 0) {
        Line("Online: 0");
        MaybeFaulty(site);
    }
    Line(site.lan ? "Disconnected" : "Hanging up");
}

void Generator::ConnectedAttempt(Site& site) {
    Line(site.connectLine);
    MaybeFaulty(site);
    bool downloaded = true;
    if (rng_.Chance(minorThreshold_)) {
        const std::size_t minor = rng_.Weighted(kMinorErrors);
        // The order of kMinorErrors matters: the entries before index kDownloadFailures are those
        // that suppress the download line. The unit lines are written either way.
        downloaded = minor >= kDownloadFailures;
        LinkErrorLine(kMinorErrors[minor].text);
        MaybeFaulty(site);
    }
    UnitLines(site);
    if (downloaded) Line("Log download complete");
    if (rng_.Below(10) == 0) Indent();
    out_.Text("Online: ");
    out_.Number(site.lan ? static_cast<std::uint64_t>(rng_.Between(4, 90))
                         : static_cast<std::uint64_t>(rng_.Between(35, 420)));
    out_.Eol();
    MaybeFaulty(site);
    Line(site.lan ? "Disconnected" : "Hanging up");
}

void Generator::DenseAttempt(Site& site) {
    if (rng_.Below(10) == 0) {
        LinkErrorLine(kFatalErrors[rng_.Weighted(kFatalErrors)].text);
        MaybeFaulty(site);
    }
    UnitLines(site);
    out_.Text("Online: ");
    out_.Number(static_cast<std::uint64_t>(rng_.Between(4, 420)));
    out_.Eol();
    MaybeFaulty(site);
}

void Generator::UnitLines(Site& site) {
    for (const int unit : site.units) {
        // Alarms and trips are drawn independently, so a unit may report both, either or neither
        // in one attempt.
        if (rng_.Chance(site.alarmThreshold)) {
            AlarmsLine(unit);
            MaybeFaulty(site);
        }
        if (rng_.Chance(site.tripThreshold)) {
            TripsLine(unit);
            MaybeFaulty(site);
        }
    }
}

void Generator::SetTime(std::int64_t t) {
    const std::int64_t day = t / 86400;
    // The date text is rebuilt only when the day changes, as many attempts share one day.
    if (day != dateDay_) {
        dateDay_ = day;
        CivilFromDays(startDays_ + day, year_, month_, mday_);
        char* p = date_;
        p[0] = static_cast<char>('0' + mday_ / 10);
        p[1] = static_cast<char>('0' + mday_ % 10);
        p[2] = '/';
        p[3] = static_cast<char>('0' + month_ / 10);
        p[4] = static_cast<char>('0' + month_ % 10);
        p[5] = '/';
        // The size 5 leaves room for four digits and the terminator, which relies on Run keeping
        // the year at 9999 or below. date_ therefore needs 11 characters.
        std::snprintf(p + 6, 5, "%04d", year_);
    }
    const auto sod = static_cast<int>(t % 86400);
    hour_ = sod / 3600;
    minute_ = sod / 60 % 60;
    second_ = sod % 60;
}

void Generator::WriteClock() {
    out_.Two(hour_);
    out_.Char(':');
    out_.Two(minute_);
    out_.Char(':');
    out_.Two(second_);
}

void Generator::HeaderStart(bool counted) {
    out_.Text("*** [");
    // The number wraps after 9999 and is written in two halves: 12345 becomes 2345, printed as 23
    // and 45. An uncounted header shows the number that the next counted one will carry.
    const auto seq = static_cast<unsigned>(sequence_ % 10000);
    if (counted) ++sequence_;
    out_.Two(static_cast<int>(seq / 100));
    out_.Two(static_cast<int>(seq % 100));
    out_.Text("] ");
    out_.Text(std::string_view(date_, 10));
    out_.Char(' ');
    WriteClock();
}

void Generator::Indent() {
    switch (rng_.Below(3)) {
        case 0:
            out_.Text("  ");
            break;
        case 1:
            out_.Char('\t');
            break;
        default:
            out_.Text("    ");
            break;
    }
}

void Generator::Line(std::string_view text) {
    if (rng_.Below(10) == 0) Indent();
    out_.Text(text);
    out_.Eol();
}

void Generator::LinkErrorLine(std::string_view text) {
    if (rng_.Below(10) == 0) Indent();
    // One line in eight starts with a clock, after any indent; it repeats the time of the
    // attempt's header.
    if (rng_.Below(8) == 0) {
        WriteClock();
        out_.Char(' ');
    }
    out_.Text("Portix Error: ");
    out_.Text(text);
    out_.Eol();
}

void Generator::AlarmsLine(int unit) {
    int picked[3];
    // Three alarms come up in 1/8 of the lines, two in 7/8 * 1/3 = 7/24, and one in the remaining
    // 7/12.
    const int count = rng_.Below(8) == 0 ? 3 : rng_.Below(3) == 0 ? 2 : 1;
    int have = 0;
    // Repeats are drawn again until the picks differ, so kAlarms must have at least three entries
    // that can be drawn, or the loop would not end.
    while (have < count) {
        const auto index = static_cast<int>(rng_.Weighted(kAlarms));
        bool seen = false;
        for (int k = 0; k < have; ++k) seen = seen || picked[k] == index;
        if (!seen) picked[have++] = index;
    }
    if (rng_.Below(10) == 0) Indent();
    out_.Text("Unit ");
    out_.Number(static_cast<std::uint64_t>(unit));
    out_.Text(" alarms: ");
    for (int k = 0; k < count; ++k) {
        const char* alias = AliasOf(picked[k]);
        // The one-in-six draw is made only for an alarm that has an alias; the others use up no
        // random number here.
        const char* name = alias != nullptr && rng_.Below(6) == 0 ? alias : kAlarms[picked[k]].name;
        if (k != 0) out_.Char(',');
        out_.Char('"');
        out_.Text(name);
        out_.Char('"');
    }
    out_.Eol();
}

void Generator::TripsLine(int unit) {
    unsigned bits = 0;
    const std::uint32_t shape = rng_.Below(20);
    // Shape 0, one line in twenty, reports 0000. Shapes 1 to 4 add a second bit, which may hit the
    // first again and leave one. Bits 0 and 2 together give 0005.
    if (shape != 0) {
        bits = 1u << rng_.Below(16);
        if (shape < 5) bits |= 1u << rng_.Below(16);
    }
    if (rng_.Below(10) == 0) Indent();
    out_.Text("Unit ");
    out_.Number(static_cast<std::uint64_t>(unit));
    out_.Text(" trips: ");
    out_.Hex4(bits);
    out_.Eol();
}

void Generator::MaybeFaulty(const Site& site) {
    // The faulty line is an extra one, put after a good line that stays intact. With a threshold
    // of 0 the function returns before drawing anything.
    if (malformedThreshold_ == 0 || !rng_.Chance(malformedThreshold_)) return;
    const int unit = site.units.empty() ? 1 : site.units[rng_.Below(site.units.size())];
    // Kind 0 gives a bad date, 1 and 2 a bad site header, and 3 to 7 go on to BadUnitLine. None of
    // these writers ends its line; that is done once below.
    const std::uint32_t kind = rng_.Below(8);
    if (kind == 0) {
        BadDateHeader(site);
    } else if (kind == 1 || kind == 2) {
        BadSiteHeader(site, kind == 2);
    } else {
        BadUnitLine(unit, kind);
    }
    out_.Eol();
}

void Generator::BadDateHeader(const Site& site) {
    // The fixed 9999 leaves sequence_ alone, so the good headers keep counting without a gap.
    out_.Text("*** [9999] ");
    char bad[16];
    switch (rng_.Below(4)) {
        case 0:
            std::snprintf(bad, sizeof bad, "32/%02d/%04d", month_, year_);
            break;
        case 1:
            std::snprintf(bad, sizeof bad, "%02d/13/%04d", mday_, year_);
            break;
        case 2:
            std::snprintf(bad, sizeof bad, "%04d-%02d-%02d", year_, month_, mday_);
            break;
        default:
            // November has 30 days, so this date is wrong in every year although day and month are
            // each in range.
            std::snprintf(bad, sizeof bad, "31/11/%04d", year_);
            break;
    }
    out_.Text(bad);
    out_.Char(' ');
    WriteClock();
    out_.Text(site.pathTail);
}

void Generator::BadSiteHeader(const Site& site, bool noBackslash) {
    HeaderStart(false);
    if (!noBackslash) {  // a header without " Site"
        if (rng_.Below(2) == 0) {
            out_.Text(" Sit: ");
            out_.Text(site.path);
        }
        // In the other half of the cases the header simply stops after the clock.
        return;
    }
    // a header whose path has no backslash
    out_.Text(" Site: ");
    // Both forms lack a backslash: one is a path with forward slashes, the other the bare site
    // name.
    if (rng_.Below(2) == 0) {
        out_.Text("D:/Logs/");
        out_.Text(site.name);
        out_.Char('/');
    } else {
        out_.Text(site.name);
    }
}

void Generator::BadUnitLine(int unit, std::uint32_t kind) {
    switch (kind) {
        case 3:  // a unit line without its number
            out_.Text(rng_.Below(2) == 0 ? "Unit alarms: \"SENSOR FAILURE\"" : "Unit ? trips: 0004");
            break;
        case 4:  // an alarms line without a double quote
            out_.Text("Unit ");
            out_.Number(static_cast<std::uint64_t>(unit));
            out_.Text(rng_.Below(2) == 0 ? " alarms: SENSOR FAILURE, LOW TEMPERATURE" : " alarms: none");
            break;
        case 5: {  // an alarm name that is in no table
            static constexpr const char* kUnknown[] = {"\"DOOR OPEN\"", "\"DEFROST FAILURE\"",
                                                       "\"sensor failure\"", "\"HIGH TEMP ALARM\"",
                                                       "\"DOOR OPEN\",\"MAINS FAILURE\""};
            out_.Text("Unit ");
            out_.Number(static_cast<std::uint64_t>(unit));
            out_.Text(" alarms: ");
            out_.Text(kUnknown[rng_.Below(std::size(kUnknown))]);
            break;
        }
        case 6:  // a trips line without ": "
            out_.Text("Unit ");
            out_.Number(static_cast<std::uint64_t>(unit));
            // The first form lacks the colon, the second only the space after it.
            out_.Text(rng_.Below(2) == 0 ? " trips 0005" : " trips:0005");
            break;
        default:  // a trips line without hexadecimal digits
            out_.Text("Unit ");
            out_.Number(static_cast<std::uint64_t>(unit));
            out_.Text(rng_.Below(2) == 0 ? " trips: none" : " trips: n/a");
            break;
    }
}

}  // namespace kelvane::genlog
