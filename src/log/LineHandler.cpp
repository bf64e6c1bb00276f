#include "log/LineHandler.h"

#include <cstring>
#include <limits>

#include "log/AlarmList.h"
#include "model/AlSiteList.h"
#include "model/Alarmconsts.h"
#include "platform/Exception.h"
#include "platform/TextScan.h"

namespace kelvane {

namespace {

bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads a signed decimal number the way a "%d" scan does (white space, sign, digits).
// False when no digit follows, or when the number does not fit 32 bits.
bool ScanInt(std::string_view s, std::int32_t& value) {
    std::size_t i = 0;
    while (i < s.size() && IsScanSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    std::int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i++] - '0');
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Reads a hexadecimal number the way a "%X" scan does (white space, then hex digits of either case).
// False when no digit follows, or when the number does not fit 32 bits.
bool ScanHex(std::string_view s, std::uint32_t& value) {
    std::size_t i = 0;
    while (i < s.size() && IsScanSpace(s[i])) ++i;
    std::uint64_t v = 0;
    std::size_t digits = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            break;
        }
        v = (v << 4) | static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFull) return false;
        ++digits;
    }
    if (digits == 0) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// The online time: blanks, an optional sign, decimal digits and nothing after them.
bool ParseOnlineSecs(std::string_view s, std::int64_t& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) return false;
    value = v;
    return true;
}

// The site name: the last folder of the path, that is the text before its last backslash
// back to the backslash before that one (or the start of the path).
std::string_view SiteNameOf(std::string_view path) {
    const std::size_t last = path.rfind('\\');
    if (last == std::string_view::npos) return {};
    const std::size_t before = last == 0 ? std::string_view::npos : path.rfind('\\', last - 1);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    return path.substr(start, last - start);
}

// The site name of a header's path; throws when the path names none.
std::string_view RequiredSiteName(std::string_view path) {
    const std::string_view name = SiteNameOf(path);
    if (name.empty()) throw Exception("Site - no name");
    return name;
}

}  // namespace

bool LineHandler::IsGoodHeader(std::string_view line) const {
    if (line.substr(0, 3) != "***") return false;
    try {
        TDateTime time = 0;
        std::string_view name;
        std::string_view path;
        ReadSiteHeader(line, time, name, path);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void LineHandler::Reopen(const EndAttempt& attempt) {
    if (attempt.has) records_.Reopen(attempt.siteName, attempt.sitePath, attempt.time);
}

EndAttempt LineHandler::Current() const {
    EndAttempt end;
    end.has = records_.Current(end.siteName, end.sitePath, end.time);
    return end;
}

void LineHandler::ReadSiteHeader(std::string_view line, TDateTime& time, std::string_view& name,
                                 std::string_view& path) const {
    ReadHeaderTime(line, time, path);
    name = RequiredSiteName(path);
}

void LineHandler::ReadHeaderTime(std::string_view line, TDateTime& time, std::string_view& path) const {
    const std::string_view work = line.size() > 11 ? line.substr(11) : std::string_view();
    // The usual header has its time stamp in the usual shape right before " Site"; digits and
    // separators cannot hold " Site", so that is where the search would have stopped first.
    constexpr std::size_t kUsual = 19;
    std::size_t p = kUsual;
    if (!(work.size() >= kUsual + 5 && std::memcmp(work.data() + kUsual, " Site", 5) == 0 &&
          locale_.ParseDateTime(work.substr(0, kUsual), time, dateMemo_))) {
        p = FindText(work, " Site");
        if (p == std::string_view::npos) throw Exception("Site - incomplete line");
        const std::string_view dateText = work.substr(0, p);
        if (!locale_.ParseDateTime(dateText, time, dateMemo_)) {
            throw Exception("'" + std::string(dateText) + "' is not a valid date and time");
        }
    }

    path = work.size() > p + 7 ? work.substr(p + 7) : std::string_view();
}

void LineHandler::DoSiteLine(std::string_view line) {
    TDateTime siteTime = 0;
    std::string_view path;
    ReadHeaderTime(line, siteTime, path);
    // The site expected next, when the path is its path, has a name: the header is good, and names it.
    const std::uint32_t expected = records_.ExpectedSite(path);
    const std::string_view name = expected ? std::string_view() : RequiredSiteName(path);

    // A good header ends the current attempt, so the batch can go into the list here whole.
    if (batchList_ && records_.AttemptCount() >= kBatchAttempts) records_.TakeInto(*batchList_);
    records_.AddAttempt(expected ? records_.SiteFor(expected) : records_.SiteFor(name, path), siteTime);
}

void LineHandler::DoConnErrorLine(std::string_view line) {
    if (!records_.HasAttempt()) throw Exception("Conn - status without connection");
    const int code = AppLinkErrCode(line);
    records_.AddStatus(1u << code);
}

void LineHandler::DoOnlineLine(std::string_view line) {
    std::int64_t secs = 0;
    const std::string_view number = line.size() > 7 ? line.substr(7, 20) : std::string_view();
    // A negative time online is as meaningless as one that does not convert: passed over.
    if (!ParseOnlineSecs(number, secs) || secs < 0) return;
    if (!records_.HasAttempt()) return;
    records_.SetOnline(static_cast<std::uint32_t>(secs));
}

void LineHandler::DoUnitAlarmsLine(std::string_view line) {
    const std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view();
    std::int32_t unitNo = 0;
    if (!ScanInt(text, unitNo)) throw Exception("Unit - no number");
    const std::size_t quote = FindByte(text.data(), text.size(), '"');
    if (quote == text.size()) throw Exception("Unit - no alarms");
    if (!records_.HasAttempt()) throw Exception("Unit - no site/conn");
    // The codes of one line share their unit and time, so they are one event: their bits are
    // gathered and recorded once, also when an unknown code faults the line (the known codes before
    // it stay; those after it are not taken).
    const AlarmListCodes codes = ReadAlarmList(text.substr(quote));
    if (codes.bits != 0) records_.AddEvent(unitNo, codes.bits, false);
    if (codes.unknown) throw Exception("Unit - unknown alarm");
}

void LineHandler::DoUnitTripsLine(std::string_view line) {
    const std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view();
    std::int32_t unitNo = 0;
    if (!ScanInt(text, unitNo)) throw Exception("Unit - no number");
    const std::size_t colon = FindText(text, ": ");
    if (colon == std::string_view::npos) throw Exception("Unit trips - bad format");
    std::uint32_t bits = 0;
    if (!ScanHex(text.substr(colon + 2), bits)) throw Exception("Unit trips - no trips");
    if (!records_.HasAttempt()) throw Exception("Unit trips - no site/conn");
    if (bits != 0) records_.AddEvent(unitNo, bits, true);
}

}  // namespace kelvane
