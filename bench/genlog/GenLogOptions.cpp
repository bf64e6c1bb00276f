/*
 * Turns the command line into an Options value or ends the program. ParseOptions walks the
 * arguments once, splits the --name=value form, handles help, flags and the output file itself,
 * and hands the rest to SetValueOption, which checks each value through ParseInt, ParseDouble or
 * ParseStart. A bad argument ends in UsageError, which does not return, so the parsers hand back
 * only accepted values. What --dense changes is settled after the last argument.
 */
#include "GenLogOptions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "GenLogDates.h"

namespace kelvane::genlog {
namespace {

// The defaults quoted here are plain text, not taken from Options, so a change to an initialiser
// there has to be repeated here.
constexpr const char* kUsage =
    "Usage: kelvane-genlog [options]\n"
    "Writes a synthetic site polling log, the same bytes for the same options and seed.\n"
    "\n"
    "  --sites N              number of sites (default 30)\n"
    "  --units N              most controller units per site, 0 for none (default 8)\n"
    "  --days N               days of polling (default 90; unlimited when only --size-mb is given)\n"
    "  --interval-minutes N   minutes between polling rounds (default 240)\n"
    "  --start YYYY-MM-DD     first day of polling (default 2006-09-02)\n"
    "  --error-rate F         chance that an attempt fails with link errors, 0 to 1 (default 0.05);\n"
    "                         a tenth of it is each site's daily chance of an outage of 2 to 6 days\n"
    "                         in which every attempt fails; 0.4 of it is the chance of a minor\n"
    "                         link error on a good attempt\n"
    "  --alarm-rate F         chance per unit and attempt of an alarms line (default 0.05; trips 0.6 of it)\n"
    "  --retired N            the last N sites (before the silent ones) stop being polled after half of the "
    "days\n"
    "  --silent N             the last N sites never connect\n"
    "  --malformed-rate F     chance after each data line of an extra faulty line, 0 to 1 (default 0);\n"
    "                         above 0 the file also starts with a link-error line before any header\n"
    "  --crlf                 end lines with CR LF (default LF)\n"
    "  --dense                alarm-heavy attempts of about 105 bytes: a header, a link error in one\n"
    "                         attempt of ten, per unit (1 to 3) an alarms line at 0.3 and a trips line\n"
    "                         at 0.2, and the time online; CR LF, 2,000 sites every 6 hours unless\n"
    "                         --sites or --interval-minutes are given\n"
    "  --seed N               random seed (default 1)\n"
    "  --size-mb N            stop after the attempt that passes about N MiB\n"
    "  -o, --output FILE      write to FILE (default standard output)\n"
    "  --help                 show this text\n";

// Writes to stderr because standard output may be carrying the log. Being noreturn, it lets the
// parsers carry on after a check as if the value were good.
[[noreturn]] void UsageError(const std::string& why) {
    std::fprintf(stderr, "kelvane-genlog: %s\nTry 'kelvane-genlog --help'.\n", why.c_str());
    std::exit(2);
}

template <typename T>
T ParseInt(const std::string& opt, std::string_view text, T lo, T hi) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports overflow through ec, and an end short of the text means trailing
    // characters: "12x" stops at the x and is refused. An empty text and a leading blank or plus
    // sign set ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        UsageError(opt + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                   ", not '" + std::string(text) + "'");
    }
    return value;
}

double ParseDouble(const std::string& opt, std::string_view text, double lo, double hi) {
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // An empty text would leave end on the terminator and pass as 0, so it is tested apart. The
    // range test is negated as a whole so that NaN, which fails every ordered comparison, is
    // refused too.
    if (copy.empty() || *end != '\0' || !(value >= lo && value <= hi)) {
        char range[64];
        std::snprintf(range, sizeof range, " wants a number from %g to %g, not '", lo, hi);
        UsageError(opt + range + copy + "'");
    }
    return value;
}

// The value of --start, YYYY-MM-DD, into o's first day of polling.
void ParseStart(std::string_view text, Options& o) {
    int y = 0, m = 0, d = 0;
    // The length is tested first because the other tests index fixed positions. Each from_chars
    // must stop exactly at the end of its field, so "2006-9x-02" fails at the month.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        std::from_chars(text.data(), text.data() + 4, y).ptr != text.data() + 4 ||
        std::from_chars(text.data() + 5, text.data() + 7, m).ptr != text.data() + 7 ||
        std::from_chars(text.data() + 8, text.data() + 10, d).ptr != text.data() + 10 ||
        !IsValidDate(y, m, d)) {
        UsageError("--start wants a date YYYY-MM-DD, not '" + std::string(text) + "'");
    }
    o.startYear = y;
    o.startMonth = m;
    o.startDay = d;
}

// Sets the option arg of the options with a number or a date for a value, taken from next();
// false when arg is none of them.
template <typename Next>
bool SetValueOption(const std::string& arg, Next&& next, Options& o) {
    if (arg == "--sites") {
        o.sites = ParseInt(arg, next(), 1, 1'000'000);
    } else if (arg == "--units") {
        o.units = ParseInt(arg, next(), 0, 999);
    } else if (arg == "--days") {
        o.days = ParseInt<std::int64_t>(arg, next(), 1, 3'000'000);
        // Tells an explicit --days 90 from the default of 90.
        o.daysGiven = true;
    } else if (arg == "--interval-minutes") {
        o.intervalMinutes = ParseInt(arg, next(), 1, 525'600);
    } else if (arg == "--start") {
        ParseStart(next(), o);
    } else if (arg == "--error-rate") {
        o.errorRate = ParseDouble(arg, next(), 0.0, 1.0);
    } else if (arg == "--malformed-rate") {
        o.malformedRate = ParseDouble(arg, next(), 0.0, 1.0);
    } else if (arg == "--alarm-rate") {
        o.alarmRate = ParseDouble(arg, next(), 0.0, 1.0);
    } else if (arg == "--retired") {
        o.retired = ParseInt<int>(arg, next(), 0, std::numeric_limits<int>::max());
    } else if (arg == "--silent") {
        o.silent = ParseInt<int>(arg, next(), 0, std::numeric_limits<int>::max());
    } else if (arg == "--seed") {
        o.seed = ParseInt<std::uint64_t>(arg, next(), 0, std::numeric_limits<std::uint64_t>::max());
    } else if (arg == "--size-mb") {
        o.sizeMb = ParseDouble(arg, next(), 0.0, 1e9);
    } else {
        // next() has not been called on this path, so the caller's i still points at the unknown
        // argument when the message is built.
        return false;
    }
    return true;
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
    Options o;
    bool sitesGiven = false, intervalGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Only names with two dashes are split, and at the first '=', so a value may itself
        // contain one. "-o=x" stays whole and is refused as unknown.
        if (arg.rfind("--", 0) == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                hasValue = true;
            }
        }
        // Prefers the value after '='; otherwise it moves i on to the next argument, so an option
        // must call it only once. The view points into value or argv and must be used within this
        // pass of the loop.
        const auto next = [&]() -> std::string_view {
            if (hasValue) return value;
            if (i + 1 >= argc) UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--crlf" && !hasValue) {
            o.crlf = true;
        } else if (arg == "--dense" && !hasValue) {
            o.dense = true;
        } else if (arg == "-o" || arg == "--output") {
            o.output = std::string(next());
            // An empty name stands for standard output in Options, so "--output=" is refused.
            if (o.output.empty()) UsageError(arg + " needs a file name");
        } else if (!SetValueOption(arg, next, o)) {
            // A flag with a value attached, such as --crlf=yes, ends here as well.
            UsageError("unknown argument '" + std::string(argv[i]) + "'");
        } else {
            sitesGiven = sitesGiven || arg == "--sites";
            intervalGiven = intervalGiven || arg == "--interval-minutes";
        }
    }
    // Applied after the loop so that the order of arguments does not matter: "--sites 50 --dense"
    // and "--dense --sites 50" both keep 50 sites and get 360 minutes.
    if (o.dense) {
        o.crlf = true;
        if (!sitesGiven) o.sites = 2000;
        if (!intervalGiven) o.intervalMinutes = 360;
    }
    return o;
}

}  // namespace kelvane::genlog
