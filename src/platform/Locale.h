#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace kelvane {

// Order of day, month and year in the user's short date format.
enum class DateOrder { DMY, MDY, YMD };

// The order log dates are read in: the system's, or one the user chose for logs from other machines.
enum class LogDateOrder { System, DMY, MDY, YMD };

// The user's date, time and number conventions, filled by the front ends from the system locale.
struct Locale {
    DateOrder dateOrder = DateOrder::DMY;
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string decimalSeparator = ".";
    // Tokens d, dd, M, MM, yy, yyyy (m and mm also mean the month); other characters are literal.
    std::string shortDatePattern = "dd/MM/yyyy";
    // Dates read may also have '/', '-' or '.' between their fields (the same twice) and times ':',
    // as logs written on other machines have; set when the user chose the order of log dates.
    bool otherSeparators = false;
    // A two-digit year read is placed in the hundred years from fifty before this year to forty-nine
    // after it; 0 for the current year.
    int twoDigitYearBase = 0;

    // Day/month/year with "/" and "." decimals: the fallback for locales without a numeric date order.
    static Locale Default();

    // Derives order and separator from a short date pattern; false when it has no numeric order.
    bool SetShortDatePattern(std::string_view pattern);

    // The date of a value in the short date format, its time of day left out.
    std::string FormatShortDate(TDateTime value) const;

    // A number with at least one integer digit and exactly two decimals ("###0.00").
    std::string FormatFixed2(double value) const;

    // Seconds shown as minutes with two decimals, rounded exactly to the nearest hundredth.
    std::string FormatMinutes(std::uint64_t seconds) const;

    // Reads a date, optionally followed by a time of day, or a time alone; false when it does not convert.
    bool ParseDateTime(std::string_view text, TDateTime& value) const;

    // The date of the last time stamp of the usual shape read with it: consecutive log headers
    // mostly share their date, which then is not read again. One memo serves one reader of one
    // unchanged locale.
    struct DateMemo {
        char text[10] = {};
        TDateTime date = 0;
        bool valid = false;
    };
    // As ParseDateTime, with the same results, reusing the memo's date where it applies.
    bool ParseDateTime(std::string_view text, TDateTime& value, DateMemo& memo) const;

    // A copy for reading log dates: in the chosen order with any of the other separators (System keeps
    // this locale's order and separators), two-digit years placed around today's year.
    Locale ForLogDates(LogDateOrder order, TDateTime today) const;

    // True when c may stand between a date's fields, and between a time's.
    bool IsDateSeparator(char c) const {
        return c == dateSeparator || (otherSeparators && (c == '/' || c == '-' || c == '.'));
    }
    bool IsTimeSeparator(char c) const { return c == timeSeparator || (otherSeparators && c == ':'); }

    // The full year of a year read with one or two digits.
    int ExpandTwoDigitYear(int year) const;

private:
    bool ParseFixedDateTime(std::string_view text, TDateTime& value) const;
    // The two halves of the usual shape: the ten date characters, and the whole text's length, its
    // blank after the date and its time of day.
    bool ParseFixedDate(const char* p, TDateTime& date) const;
    bool ParseFixedTime(std::string_view text, TDateTime& time) const;
};

// A date formatted by pattern: d, dd, m/M, mm/MM, yy, yyyy; other characters are copied ("yyyy-mm-dd").
std::string FormatDateByPattern(std::string_view pattern, TDateTime value);

}  // namespace kelvane
