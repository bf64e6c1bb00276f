/*
 * Converts between text and date-time values, and formats numbers, by the conventions held in a
 * Locale. Reading tries the fixed 19-character shape first and then a general reading of a date, a
 * date with a time, or a time alone. Both readings check ranges before they encode, and the
 * caller's value is written only when the whole text converts. SetShortDatePattern and ForLogDates
 * decide the field order and separators that the readers then follow.
 */
#include "platform/Locale.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelvane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The width is a minimum: 7 at width 2 gives "07", while 2006 at width 2 would stay whole. An int
// needs at most 11 characters, so buf holds it at the small widths used here.
void AppendPadded(std::string& out, int value, int width) {
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out.append(buf, static_cast<std::size_t>(n));
}

// Reads up to maxDigits decimal digits at pos; false when there is none.
bool ReadNumber(std::string_view text, std::size_t& pos, int maxDigits, int& value, int* digits = nullptr) {
    int count = 0;
    int v = 0;
    // With maxDigits at 4 or less, as here, v cannot overflow. pos moves even when the read then
    // fails, so a caller that wants to try another reading must restore it.
    while (pos < text.size() && IsDigit(text[pos]) && count < maxDigits) {
        v = v * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    if (count == 0) return false;
    // More digits than allowed: the number is out of range.
    if (pos < text.size() && IsDigit(text[pos])) return false;
    value = v;
    if (digits) *digits = count;
    return true;
}

// The current year, read once: asking the system for every date read would be slow.
int CachedCurrentYear() {
    // A process running past New Year keeps the year it first read; a nonzero twoDigitYearBase
    // bypasses this value.
    static const int year = CurrentYear();
    return year;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Locale Locale::Default() { return Locale{}; }

Locale Locale::ForLogDates(LogDateOrder order, TDateTime today) const {
    Locale reading = *this;
    // Set before the return for System, so that two-digit years are placed around today's year in
    // that case too.
    reading.twoDigitYearBase = DecodeDate(today).year;
    if (order == LogDateOrder::System) return reading;
    reading.dateOrder = order == LogDateOrder::DMY   ? DateOrder::DMY
                        : order == LogDateOrder::MDY ? DateOrder::MDY
                                                     : DateOrder::YMD;
    reading.otherSeparators = true;
    return reading;
}

int Locale::ExpandTwoDigitYear(int year) const {
    // The first of the hundred years; a year below it belongs to the next hundred.
    const int first = (twoDigitYearBase != 0 ? twoDigitYearBase : CachedCurrentYear()) - 50;
    // Integer division truncates toward zero; taking off 99 makes it round down for a negative
    // first, so -1 gives -1 and not 0.
    const int hundreds = first >= 0 ? first / 100 : (first - 99) / 100;
    int full = year + hundreds * 100;
    // With base 2024, first is 1974 and hundreds 19: 74 stays 1974, but 73 gives 1973, which is
    // too early and becomes 2073.
    if (full < first) full += 100;
    return full;
}

// The members change only after every check has passed, so a false return leaves the locale as it
// was. "dd/MM/yyyy" gives the order "dMy" and the separator '/'.
bool Locale::SetShortDatePattern(std::string_view pattern) {
    // Find the order of the day, month and year fields and the separator between them.
    std::string order;
    char separator = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (quoted) {
            ++i;
            continue;
        }
        const char key = (c == 'm') ? 'M' : c;
        if (key == 'd' || key == 'M' || key == 'y') {
            std::size_t run = 0;
            while (i < pattern.size() && (pattern[i] == c)) {
                ++i;
                ++run;
            }
            if ((key == 'd' || key == 'M') && run > 2) return false;  // names, not numbers
            // A field that appears twice leaves the order ambiguous.
            if (order.find(key) != std::string::npos) return false;
            order.push_back(key);
            continue;
        }
        // Only the first non-blank literal between the first and the third field counts: "d. M.
        // yyyy" gives '.', while "dd MM yyyy" finds none and is refused below.
        if (!order.empty() && order.size() < 3 && separator == 0 && !IsBlank(c)) separator = c;
        ++i;
    }
    if (order.size() != 3 || separator == 0) return false;
    if (order == "dMy") {
        dateOrder = DateOrder::DMY;
    } else if (order == "Mdy") {
        dateOrder = DateOrder::MDY;
    } else if (order == "yMd") {
        dateOrder = DateOrder::YMD;
    } else {
        return false;
    }
    dateSeparator = separator;
    shortDatePattern = std::string(pattern);
    return true;
}

std::string FormatDateByPattern(std::string_view pattern, TDateTime value) {
    const CivilDate date = DecodeDate(value);
    std::string out;
    out.reserve(pattern.size() + 4);
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            ++i;
            while (i < pattern.size() && pattern[i] != '\'') out.push_back(pattern[i++]);
            // Steps over the closing quote. Without one, the loop above has copied the rest of the
            // pattern and i is already at its end.
            if (i < pattern.size()) ++i;
            continue;
        }
        if (c != 'd' && c != 'M' && c != 'm' && c != 'y') {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i < pattern.size() && pattern[i] == c) {
            ++i;
            ++run;
        }
        if (c == 'd') {
            AppendPadded(out, date.day, run >= 2 ? 2 : 1);
        } else if (c == 'y') {
            // One or two letters give the last two digits, so 2006 becomes "06"; three or more
            // give the year with at least four.
            if (run <= 2) {
                AppendPadded(out, date.year % 100, 2);
            } else {
                AppendPadded(out, date.year, 4);
            }
        } else {
            AppendPadded(out, date.month, run >= 2 ? 2 : 1);
        }
    }
    return out;
}

std::string Locale::FormatShortDate(TDateTime value) const {
    return FormatDateByPattern(shortDatePattern, value);
}

std::string Locale::FormatFixed2(double value) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string out;
    // The separator is a string that may take several bytes, so the text is rebuilt instead of
    // changed in place. This relies on the C library writing '.' as its decimal point.
    for (const char* p = buf; *p; ++p) {
        if (*p == '.') {
            out.append(decimalSeparator);
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

std::string Locale::FormatMinutes(std::uint64_t seconds) const {
    // Hundredths of a minute, rounded half up in exact integer arithmetic.
    const std::uint64_t hundredths = (seconds * 100 + 30) / 60;
    // For 100 seconds, (10000 + 30) / 60 is 167, shown as 1.67.
    std::string out = std::to_string(hundredths / 100);
    out.append(decimalSeparator);
    AppendPadded(out, static_cast<int>(hundredths % 100), 2);
    return out;
}

namespace {

// Both characters must already be known to be digits; callers check with AllDigits first.
inline int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

bool AllDigits(const char* p, int n) {
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
    }
    return true;
}

}  // namespace

// The usual shape of a log's time stamp, a four-digit year and two-digit fields ("17/11/2006 09:33:49"),
// read directly; false sends the text to the general reading.
bool Locale::ParseFixedDateTime(std::string_view text, TDateTime& value) const {
    TDateTime time = 0;
    TDateTime date = 0;
    // The time must be tried first: it checks that the text has 19 characters, and ParseFixedDate
    // reads ten of them without knowing the length.
    if (!ParseFixedTime(text, time) || !ParseFixedDate(text.data(), date)) return false;
    value = ComposeDateTime(date, time);
    return true;
}

bool Locale::ParseFixedTime(std::string_view text, TDateTime& time) const {
    // The date fills places 0 to 9, the hour starts at 11, the minute at 14 and the second at 17.
    // The length is tested first, which keeps every index after it inside the text.
    if (text.size() != 19 || text[10] != ' ' || !IsTimeSeparator(text[13]) || text[16] != text[13])
        return false;
    const char* p = text.data();
    if (!AllDigits(p + 11, 2) || !AllDigits(p + 14, 2) || !AllDigits(p + 17, 2)) return false;
    const int hour = Two(p + 11), minute = Two(p + 14), second = Two(p + 17);
    if (hour > 23 || minute > 59 || second > 59) return false;
    time = EncodeTime(hour, minute, second, 0);
    return true;
}

// p must point to at least ten readable characters. Year-first dates have their separators at
// places 4 and 7, the other two orders at 2 and 5.
bool Locale::ParseFixedDate(const char* p, TDateTime& date) const {
    int day = 0, month = 0, year = 0;
    if (dateOrder == DateOrder::YMD) {
        if (!IsDateSeparator(p[4]) || p[7] != p[4] || !AllDigits(p, 4) || !AllDigits(p + 5, 2) ||
            !AllDigits(p + 8, 2)) {
            return false;
        }
        year = Two(p) * 100 + Two(p + 2), month = Two(p + 5), day = Two(p + 8);
    } else {
        if (!IsDateSeparator(p[2]) || p[5] != p[2] || !AllDigits(p, 2) || !AllDigits(p + 3, 2) ||
            !AllDigits(p + 6, 4)) {
            return false;
        }
        const int first = Two(p), second = Two(p + 3);
        year = Two(p + 6) * 100 + Two(p + 8);
        // "03/04/2006" is 3 April when the day comes first and 4 March when the month does.
        day = dateOrder == DateOrder::DMY ? first : second;
        month = dateOrder == DateOrder::DMY ? second : first;
    }
    // EncodeDate accepts only real days, so a date such as 31/02/2006 has to be turned away here.
    if (!IsValidDate(year, month, day)) return false;
    date = EncodeDate(year, month, day);
    return true;
}

bool Locale::ParseDateTime(std::string_view text, TDateTime& value, DateMemo& memo) const {
    TDateTime time = 0;
    if (ParseFixedTime(text, time)) {
        // ParseFixedTime has ensured 19 characters, so ten can be compared. Equal characters mean
        // an equal date only while the locale's order and separators stay the same, hence one memo
        // for each unchanged locale.
        if (memo.valid && std::memcmp(text.data(), memo.text, sizeof memo.text) == 0) {
            value = ComposeDateTime(memo.date, time);
            return true;
        }
        TDateTime date = 0;
        if (ParseFixedDate(text.data(), date)) {
            // Stored only after the date proved valid, so a hit needs no second check.
            std::memcpy(memo.text, text.data(), sizeof memo.text);
            memo.date = date;
            memo.valid = true;
            value = ComposeDateTime(date, time);
            return true;
        }
    }
    // Also reached when the time fits but the date does not, as in "1/1/2006   09:33:49", where
    // three blanks bring the time to its usual place.
    return ParseDateTime(text, value);
}

namespace {

// A date: three numbers in the locale's order, joined by one of its separators (the same twice).
bool ParseDatePart(std::string_view text, std::size_t& p, const Locale& locale, TDateTime& date) {
    int parts[3];
    int digits[3];
    char separator = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (p >= text.size() || !locale.IsDateSeparator(text[p])) return false;
            if (k == 2 && text[p] != separator) return false;
            separator = text[p];
            ++p;
        }
        if (!ReadNumber(text, p, 4, parts[k], &digits[k])) return false;
    }
    int day = 0, month = 0, year = 0, yearDigits = 0;
    switch (locale.dateOrder) {
        case DateOrder::DMY:
            day = parts[0], month = parts[1], year = parts[2], yearDigits = digits[2];
            break;
        case DateOrder::MDY:
            month = parts[0], day = parts[1], year = parts[2], yearDigits = digits[2];
            break;
        case DateOrder::YMD:
            year = parts[0], month = parts[1], day = parts[2], yearDigits = digits[0];
            break;
    }
    // The digits written decide, not the value: "06" is expanded, while "0006" is taken as the
    // year 6.
    if (yearDigits <= 2) year = locale.ExpandTwoDigitYear(year);
    if (!IsValidDate(year, month, day)) return false;
    date = EncodeDate(year, month, day);
    return true;
}

// A time of day: h:mm[:ss[.zzz]] with a time separator (the same twice), optionally followed by AM or PM.
bool ParseTimePart(std::string_view text, std::size_t& p, const Locale& locale, TDateTime& time) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (!ReadNumber(text, p, 2, hour)) return false;
    if (p >= text.size() || !locale.IsTimeSeparator(text[p])) return false;
    const char separator = text[p];
    ++p;
    if (!ReadNumber(text, p, 2, minute)) return false;
    if (p < text.size() && text[p] == separator) {
        ++p;
        if (!ReadNumber(text, p, 2, second)) return false;
        // A point or comma starts a fraction only when a digit follows; otherwise p stays on it
        // and the caller's test for the end of the text fails.
        if (p < text.size() && (text[p] == '.' || text[p] == ',') && p + 1 < text.size() &&
            IsDigit(text[p + 1])) {
            ++p;
            int msDigits = 0;
            if (!ReadNumber(text, p, 3, ms, &msDigits)) return false;
            // Scales a short fraction to milliseconds: ".5" is read as 5 and becomes 500.
            for (int k = msDigits; k < 3; ++k) ms *= 10;
        }
    }
    // Looks ahead with q, so p moves past the blanks only if an AM or PM mark follows.
    std::size_t q = p;
    while (q < text.size() && IsBlank(text[q])) ++q;
    if (q < text.size()) {
        // Clearing this bit turns a lower-case ASCII letter into its capital; the M after A or P
        // may be missing.
        const char c = static_cast<char>(text[q] & ~0x20);
        if (c == 'A' || c == 'P') {
            std::size_t r = q + 1;
            if (r < text.size() && (text[r] & ~0x20) == 'M') ++r;
            if (hour < 1 || hour > 12) return false;
            // 12 AM is hour 0 and 12 PM stays 12, while 1 PM becomes 13.
            if (c == 'A' && hour == 12) hour = 0;
            if (c == 'P' && hour != 12) hour += 12;
            p = r;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    time = EncodeTime(hour, minute, second, ms);
    return true;
}

}  // namespace

bool Locale::ParseDateTime(std::string_view text, TDateTime& value) const {
    if (ParseFixedDateTime(text, value)) return true;
    std::size_t pos = 0;
    std::size_t end = text.size();
    while (pos < end && IsBlank(text[pos])) ++pos;
    while (end > pos && IsBlank(text[end - 1])) --end;
    text = text.substr(0, end);
    if (pos >= end) return false;

    std::size_t p = pos;
    TDateTime date = 0;
    // The date is tried first, so where both separators are '.', "10.11.12" is a date and not a
    // time. Once a date has been read, a bad remainder fails the whole text.
    if (ParseDatePart(text, p, *this, date)) {
        if (p == text.size()) {
            value = date;
            return true;
        }
        if (!IsBlank(text[p])) return false;
        while (p < text.size() && IsBlank(text[p])) ++p;
        TDateTime time = 0;
        if (!ParseTimePart(text, p, *this, time) || p != text.size()) return false;
        value = ComposeDateTime(date, time);
        return true;
    }
    // The failed date reading may have moved p, so the time alone starts again at the first
    // non-blank character.
    p = pos;
    TDateTime time = 0;
    if (ParseTimePart(text, p, *this, time) && p == text.size()) {
        value = time;
        return true;
    }
    return false;
}

}  // namespace kelvane
