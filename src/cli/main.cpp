// kelvane-report: the site tree and the reports of polling logs, for scheduled tasks.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSettings>
#include <cstdio>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "AppSettings.h"
#include "NotesCommand.h"
#include "QtDates.h"
#include "QtLocale.h"
#include "RecordsPath.h"
#include "ReportCommand.h"

using namespace kelvane;

namespace {

// The exit status of a usage error: 2, or 3 (UNKNOWN) for check, as monitoring plugins answer.
int usageStatus = 2;

// Never returns, and callers count on that: they use the value they have just tested without an
// else branch. usageStatus is read at the moment of the call, so it must be right before the first
// option is examined.
[[noreturn]] void UsageError(const QString& reason) {
    std::fprintf(stderr, "kelvane-report: %s\nTry 'kelvane-report --help'.\n", qPrintable(reason));
    std::exit(usageStatus);
}

// Leaves value untouched when the text is no real date: 2023-02-30 has the right shape but is
// refused. The whole text must match, so a time after the date is refused too.
bool ParseIsoDate(const QString& text, TDateTime& value) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return false;
    value = FromQDate(date);
    return true;
}

// A date and time written "YYYY-MM-DD HH:MM" (or with seconds, or a 'T' between them).
bool ParseIsoDateTime(const QString& text, TDateTime& value) {
    // Each format has to match the whole text, so the order of the four does not matter:
    // "2024-03-05 14:30:10" fails the first and is taken by the second.
    for (const char* format :
         {"yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime time = QDateTime::fromString(text, QString::fromLatin1(format));
        if (time.isValid()) {
            // Days are the whole part and the time of day the fraction, out of the 86400000
            // milliseconds in a day: 18:00 is 64800000 of them and adds 0.75.
            value = FromQDate(time.date()) + time.time().msecsSinceStartOfDay() / 86400000.0;
            return true;
        }
    }
    return false;
}

// A whole number from min, or a usage error naming the option.
int NumberOption(const QCommandLineParser& parser, const char* name, int min) {
    bool ok = false;
    const QString text = parser.value(QString::fromLatin1(name));
    // Base 10 is fixed, so "0x10" is refused and "010" is ten. Empty text, trailing letters and
    // numbers too large for an int all clear ok and end as the same usage error as a value below
    // min.
    const int value = text.toInt(&ok, 10);
    if (!ok || value < min)
        UsageError(QStringLiteral("--%1 needs a whole number from %2, not '%3'")
                       .arg(QString::fromLatin1(name))
                       .arg(min)
                       .arg(text));
    return value;
}

// Call it only for an option that is set: one left out gives empty text, which is no date and
// would end the program.
TDateTime DateOption(const QCommandLineParser& parser, const QString& name) {
    TDateTime value = 0;
    if (!ParseIsoDate(parser.value(name), value)) {
        UsageError(
            QStringLiteral("--%1 needs a date written YYYY-MM-DD, not '%2'").arg(name, parser.value(name)));
    }
    return value;
}

// The program's description, positional arguments and options.
void AddOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Prints the site tree, the site report, the connection report or the daily figures of\n"
        "polling logs, or what needs attention: the overdue, failing and newly alarming sites\n"
        "(attention), the worst sites against the period before (worst), or a monitoring-plugin\n"
        "status line (check).\n"
        "The first LOG is opened, every further LOG is added to it; '-' reads standard input.\n"
        "A gzip-compressed LOG, whatever its name, is read as its text.\n"
        "check exits 0 OK, 1 WARNING, 2 CRITICAL (a silent poller included), 3 UNKNOWN (no log\n"
        "could be read, a bad option); the other commands exit 1 when a LOG cannot be read and\n"
        "2 on a usage error.\n"
        "notes (no LOG) writes the operator's record (notes, acknowledgements, suspensions) as a\n"
        "delimited file, or takes such a file back with --import; attention and check honour it."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral(
            "tree, site, conn or daily; attention, worst or check; notes for the operator's record"));
    parser.addPositionalArgument(QStringLiteral("LOG"), QStringLiteral("log files"),
                                 QStringLiteral("LOG [LOG...]"));
    // The parser accepts each of these with any command. What a command has no use for is refused
    // by the name lists in NotesRequestOf and main, so a new option needs its place there as well,
    // or it would be ignored in silence. The names are repeated as plain strings wherever an
    // option is asked for, and must be changed together.
    const QList<QCommandLineOption> options{
        {QStringLiteral("start"), QStringLiteral("Start date (default: as saved by the window)."),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("end"), QStringLiteral("End date, inclusive (default: as saved by the window)."),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("days"),
         QStringLiteral("Days before each site's last connection, 0 for the whole period."),
         QStringLiteral("N")},
        {QStringLiteral("locale"),
         QStringLiteral("Locale for log dates and report dates and decimals (e.g. en_GB; default: the "
                        "system locale, log dates in the order chosen in the window's Settings)."),
         QStringLiteral("NAME")},
        {QStringLiteral("today"),
         QStringLiteral("The current date (default: the system date); two-digit years in logs are "
                        "placed from 50 years before it to 49 after."),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("on-error"), QStringLiteral("Answer to each faulty line: continue or stop."),
         QStringLiteral("continue|stop"), QStringLiteral("continue")},
        {QStringLiteral("tab"), QStringLiteral("Separate report fields by tabs instead of commas.")},
        {QStringLiteral("no-filter-dates"), QStringLiteral("Leave out the report's filter dates.")},
        {QStringLiteral("no-headings"), QStringLiteral("Leave out the column headings.")},
        {QStringLiteral("no-sites"), QStringLiteral("Leave out the site lines.")},
        {QStringLiteral("conn-stats"), QStringLiteral("Add the connection count and minutes online.")},
        {QStringLiteral("inactive-sites"),
         QStringLiteral("Include sites whose last attempt is before the start.")},
        {QStringLiteral("unit-lines"), QStringLiteral("(site) One line per unit with its codes.")},
        {QStringLiteral("site-alarms"), QStringLiteral("(site) The codes of each site's units on its line.")},
        {QStringLiteral("key"), QStringLiteral("(site) The alarm and trip key at the end.")},
        {QStringLiteral("json"),
         QStringLiteral("(tree, site, conn, daily, attention, worst, notes) The rows as one JSON array.")},
        {QStringLiteral("now"),
         QStringLiteral("(attention, worst, check) The moment the figures are for (default: the latest "
                        "attempt in the logs; for check the system's time)."),
         QStringLiteral("YYYY-MM-DD HH:MM")},
        {QStringLiteral("overdue-hours"),
         QStringLiteral("(attention, check) Hours without a success before a site is overdue, unless "
                        "twice its usual interval is longer (default: the window's Overdue after "
                        "setting, 24 when it has none)."),
         QStringLiteral("N")},
        {QStringLiteral("top"), QStringLiteral("(worst) At most N sites, 0 for all (default: 10)."),
         QStringLiteral("N")},
        {QStringLiteral("warning"), QStringLiteral("(check) WARNING from N overdue sites on."),
         QStringLiteral("N")},
        {QStringLiteral("critical"),
         QStringLiteral("(check) CRITICAL from N overdue sites on (default: 1 when neither threshold "
                        "is given)."),
         QStringLiteral("N")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("Write the report to FILE."),
         QStringLiteral("FILE")},
        {QStringLiteral("notes"),
         QStringLiteral("The operator's record file (default: the one the window uses)."),
         QStringLiteral("FILE")},
        {QStringLiteral("import"),
         QStringLiteral("(notes) Add the records of FILE, as notes writes them, to the record in one "
                        "change; a bad row adds none."),
         QStringLiteral("FILE")},
    };
    // Only on-error carries a default value, so value() gives "continue" for it even when isSet()
    // is false. Tests for whether the user gave an option must therefore use isSet().
    parser.addOptions(options);
}

// The locale a name gives; an unknown name is a usage error, where Qt would quietly give the C
// locale's dates and decimals instead.
QLocale LocaleOption(const QString& name) {
    const QLocale locale(name);
    // C is a proper answer only to the two names that ask for it; from any other name it means
    // that Qt did not know the language.
    if (locale.language() == QLocale::C && name != QStringLiteral("C") && name != QStringLiteral("POSIX")) {
        UsageError(QStringLiteral("--locale: unknown locale '%1'; give a language and territory such as "
                                  "en_GB, en_US, en_AU, de_DE, fr_FR, nl_NL or es_ES, or C")
                       .arg(name));
    }
    return locale;
}

// The filter: each of Start, End and Days as given, or else as the window saved it, relative to today.
DateFilter FilterOptions(const QCommandLineParser& parser, QSettings& store, TDateTime today) {
    // The saved period is read whole and then overridden one field at a time. With --start alone
    // the saved end and days stay in force, so the start can come to lie after the end; main warns
    // about that once the filter is complete.
    DateFilter filter = ReadFilterSettings(store, today);
    if (parser.isSet(QStringLiteral("start"))) filter.start = DateOption(parser, QStringLiteral("start"));
    if (parser.isSet(QStringLiteral("end"))) filter.end = DateOption(parser, QStringLiteral("end"));
    if (parser.isSet(QStringLiteral("days"))) {
        bool ok = false;
        const int days = parser.value(QStringLiteral("days")).toInt(&ok, 10);
        // Zero is let through because it stands for the whole period; only negative numbers and
        // text that is no number are refused.
        if (!ok || days < 0)
            UsageError(QStringLiteral("--days needs a whole number from 0, not '%1'")
                           .arg(parser.value(QStringLiteral("days"))));
        filter.days = days;
    }
    return filter;
}

// The report dialogs' check boxes and separator as the options set them.
SiteReportOptions ReportOptionsOf(const QCommandLineParser& parser) {
    SiteReportOptions report;
    report.separator = parser.isSet(QStringLiteral("tab")) ? FieldSeparator::Tab : FieldSeparator::Comma;
    // The three "no-" options switch off parts that are otherwise there, while the options after
    // them add parts that are otherwise left out. Without any option a report has its filter
    // dates, headings and sites and none of the extras.
    report.filterDates = !parser.isSet(QStringLiteral("no-filter-dates"));
    report.columnHeadings = !parser.isSet(QStringLiteral("no-headings"));
    report.sites = !parser.isSet(QStringLiteral("no-sites"));
    report.connStats = parser.isSet(QStringLiteral("conn-stats"));
    report.inactiveSites = parser.isSet(QStringLiteral("inactive-sites"));
    report.unitLines = parser.isSet(QStringLiteral("unit-lines"));
    report.siteAlarms = parser.isSet(QStringLiteral("site-alarms"));
    report.key = parser.isSet(QStringLiteral("key"));
    return report;
}

// The notes command's request: the record file, and what to write or import. It reads no log and
// takes no filter or report check box.
NotesRequest NotesRequestOf(const QCommandLineParser& parser, const QStringList& args) {
    // The command word has already been taken off args, so whatever is left would be a log.
    if (!args.isEmpty()) UsageError(QStringLiteral("notes reads no LOG ('%1' given)").arg(args.first()));
    // These are refused rather than ignored, so that nobody takes the written file for a filtered
    // one. isSet() is what makes this work for on-error, whose value is never empty.
    for (const char* name : {"start", "end", "days", "locale", "today", "on-error", "no-filter-dates",
                             "no-sites", "conn-stats", "inactive-sites", "unit-lines", "site-alarms", "key",
                             "now", "overdue-hours", "top", "warning", "critical"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            UsageError(QStringLiteral("--%1 does not apply to notes").arg(QString::fromLatin1(name)));
    }
    NotesRequest request;
    // Kept apart from the name itself, because the name is filled in either way: from the option,
    // or else from the window's settings, which are opened only in that case.
    request.recordsGiven = parser.isSet(QStringLiteral("notes"));
    if (request.recordsGiven) {
        request.recordsFile = parser.value(QStringLiteral("notes"));
        if (request.recordsFile.isEmpty()) UsageError(QStringLiteral("--notes needs a file name"));
    } else {
        QSettings store(QString::fromLatin1(settings::kOrganization),
                        QString::fromLatin1(settings::kApplication));
        request.recordsFile = RecordsFile(store);
    }
    if (parser.isSet(QStringLiteral("import"))) {
        // An empty importFile means writing the records out, so an empty name given by the user
        // has to be stopped here; it would otherwise turn an import into an export.
        request.importFile = parser.value(QStringLiteral("import"));
        if (request.importFile.isEmpty()) UsageError(QStringLiteral("--import needs a file name"));
        // An import writes no report, so a place for one and its headings mean nothing. --tab
        // stays allowed, since it tells how the fields of the file are separated.
        for (const char* name : {"output", "no-headings"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                UsageError(QStringLiteral("--%1 does not apply to --import").arg(QString::fromLatin1(name)));
        }
    }
    request.separator = parser.isSet(QStringLiteral("tab")) ? FieldSeparator::Tab : FieldSeparator::Comma;
    request.headings = !parser.isSet(QStringLiteral("no-headings"));
    request.json = parser.isSet(QStringLiteral("json"));
    if (request.json) {
        // A JSON array has no separator and no heading line. An import needs no --json either, as
        // the file's first byte already tells which form it has.
        for (const char* name : {"tab", "no-headings", "import"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                UsageError(QStringLiteral("--%1 does not apply to --json").arg(QString::fromLatin1(name)));
        }
    }
    // Empty means standard output, which is also what value() gives when the option is missing. An
    // empty name that was really given, as from an unset variable in a script, is therefore told
    // apart by isSet() and refused.
    request.output = parser.value(QStringLiteral("output"));
    if (parser.isSet(QStringLiteral("output")) && request.output.isEmpty())
        UsageError(QStringLiteral("-o needs a file name"));
    return request;
}

}  // namespace

// Works in a fixed order: parse the command line, answer help and version, settle the command,
// refuse options that do not belong to it, read the values, fill the gaps from the window's saved
// settings, and hand the request to RunReport. The notes command branches off to RunNotes as soon
// as it is recognised. No log is opened until the whole command line has been accepted, so a usage
// error costs no loading time and leaves no output behind.
int main(int argc, char* argv[]) {
#if defined(_WIN32)
    // Standard output carries the reports byte for byte, as on other systems: the C runtime's text
    // mode would turn each LF into CR LF, and a report's CR LF into CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Has to exist before arguments() is asked for below, which reads the command line through the
    // application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvane-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVANE_VERSION));

    QCommandLineParser parser;
    AddOptions(parser);

    // check answers even its usage errors as a monitoring plugin does.
    if (QCoreApplication::arguments().mid(1).contains(QStringLiteral("check"))) usageStatus = 3;
    // parse() only reports a failure, where process() would print and exit with a status of its
    // own, which check could not use. The price is that help and version have to be answered by
    // hand below. A bad option is reported first, even next to --help.
    if (!parser.parse(QCoreApplication::arguments())) UsageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kelvane-report %s\n", KELVANE_VERSION);
        return 0;
    }

    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        UsageError(
            QStringLiteral("missing command (tree, site, conn, daily, attention, worst, check or notes)"));
    ReportRequest request;
    // Taking the command off the list leaves just the logs in args, for both the notes branch and
    // the reports.
    const QString command = args.takeFirst();
    // Leaves before any of the report checks below, so NotesRequestOf must do its own refusing of
    // options.
    if (command == QStringLiteral("notes")) return RunNotes(NotesRequestOf(parser, args), stdout, stderr);
    // notes has returned by now, so an --import seen here was given with some other command.
    if (parser.isSet(QStringLiteral("import")))
        UsageError(QStringLiteral("--import belongs to the notes command"));
    if (parser.isSet(QStringLiteral("notes")) && command != QStringLiteral("attention") &&
        command != QStringLiteral("check"))
        UsageError(QStringLiteral("--notes belongs to notes, attention and check"));
    if (command == QStringLiteral("tree")) {
        request.kind = ReportRequest::Kind::Tree;
    } else if (command == QStringLiteral("site")) {
        request.kind = ReportRequest::Kind::Site;
    } else if (command == QStringLiteral("conn")) {
        request.kind = ReportRequest::Kind::Conn;
    } else if (command == QStringLiteral("daily")) {
        request.kind = ReportRequest::Kind::Daily;
    } else if (command == QStringLiteral("attention")) {
        request.kind = ReportRequest::Kind::Attention;
    } else if (command == QStringLiteral("worst")) {
        request.kind = ReportRequest::Kind::Worst;
    } else if (command == QStringLiteral("check")) {
        request.kind = ReportRequest::Kind::Check;
    } else {
        UsageError(
            QStringLiteral("unknown command '%1' (tree, site, conn, daily, attention, worst, check or notes)")
                .arg(command));
    }
    // Replaces the early guess now that the command is certain; each usage error from here on
    // exits with the status proper to the command.
    usageStatus = request.kind == ReportRequest::Kind::Check ? 3 : 2;
    if (args.isEmpty()) UsageError(QStringLiteral("no LOG given"));
    // Standard input can be read once only: a second '-' would read a file twice or a pipe's end.
    if (args.count(QStringLiteral("-")) > 1)
        UsageError(QStringLiteral("'-' (standard input) given more than once"));
    // The order is kept, and it matters: RunReport opens the first log and adds the others to it.
    request.logs = args;

    // From here to the daily check below, an option without effect on the chosen command ends the
    // run with its name, instead of leaving the user with a report that quietly lacks what was
    // asked for.
    if (request.kind != ReportRequest::Kind::Site) {
        for (const char* name : {"unit-lines", "site-alarms", "key"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                UsageError(QStringLiteral("--%1 belongs to the site report").arg(QString::fromLatin1(name)));
        }
    }
    // These three share the moment and the overdue limit, and turn down the site report's row
    // options; the two branches below refuse opposite sets of names.
    const bool attentionKind = request.kind == ReportRequest::Kind::Attention ||
                               request.kind == ReportRequest::Kind::Worst ||
                               request.kind == ReportRequest::Kind::Check;
    if (attentionKind) {
        // Their rows are chosen by what needs attention, not by the site report's check boxes.
        for (const char* name : {"no-sites", "conn-stats", "inactive-sites"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                UsageError(
                    QStringLiteral("--%1 does not apply to %2").arg(QString::fromLatin1(name), command));
        }
    } else {
        for (const char* name : {"now", "overdue-hours"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                UsageError(QStringLiteral("--%1 belongs to attention, worst and check")
                               .arg(QString::fromLatin1(name)));
        }
    }
    if (request.kind != ReportRequest::Kind::Worst && parser.isSet(QStringLiteral("top")))
        UsageError(QStringLiteral("--top belongs to worst"));
    if (request.kind != ReportRequest::Kind::Check) {
        for (const char* name : {"warning", "critical"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                UsageError(QStringLiteral("--%1 belongs to check").arg(QString::fromLatin1(name)));
        }
    } else {
        // One status line on standard output, as a monitoring system runs it.
        for (const char* name : {"json", "output", "tab", "no-filter-dates", "no-headings"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                UsageError(QStringLiteral("--%1 does not apply to check").arg(QString::fromLatin1(name)));
        }
    }
    request.json = parser.isSet(QStringLiteral("json"));
    if (parser.isSet(QStringLiteral("now"))) {
        const QString text = parser.value(QStringLiteral("now"));
        // Zero is refused although it may be a readable date, because a zero in request.now means
        // that no moment was given: RunReport would put the clock in its place for check.
        if (!ParseIsoDateTime(text, request.now) || request.now == 0)
            UsageError(QStringLiteral("--now needs a date and time written \"YYYY-MM-DD HH:MM\", not '%1'")
                           .arg(text));
    }
    // When it is missing, the field keeps its default only until the settings are opened further
    // down, where the saved value replaces it.
    if (parser.isSet(QStringLiteral("overdue-hours")))
        request.overdueHours = NumberOption(parser, "overdue-hours", 1);
    // Zero is allowed here, as it asks for all sites; the overdue limit and both thresholds start
    // from 1.
    if (parser.isSet(QStringLiteral("top"))) request.top = NumberOption(parser, "top", 0);
    if (parser.isSet(QStringLiteral("warning")))
        request.thresholds.warning = NumberOption(parser, "warning", 1);
    if (parser.isSet(QStringLiteral("critical")))
        request.thresholds.critical = NumberOption(parser, "critical", 1);
    // A threshold that is not above 0 takes no part in the comparison, so one given alone passes.
    // Equal values pass too: 3 and 3 are accepted, while a warning of 5 with a critical of 3 is
    // refused, since critical would be reached before warning.
    if (request.thresholds.warning > 0 && request.thresholds.critical > 0 &&
        request.thresholds.warning > request.thresholds.critical)
        UsageError(QStringLiteral("--warning %1 is above --critical %2")
                       .arg(request.thresholds.warning)
                       .arg(request.thresholds.critical));
    // Of the kinds that are not about attention, only daily refuses these three; they stay open to
    // tree, site and conn.
    if (request.kind == ReportRequest::Kind::Daily) {
        // The daily lines are about days, not sites.
        for (const char* name : {"no-sites", "conn-stats", "inactive-sites"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                UsageError(
                    QStringLiteral("--%1 does not apply to the daily report").arg(QString::fromLatin1(name)));
        }
    }

    const QString onError = parser.value(QStringLiteral("on-error"));
    // The parser's default passes this test, so it needs no case of its own. The words must match
    // exactly: "Stop" is refused.
    if (onError != QStringLiteral("continue") && onError != QStringLiteral("stop")) {
        UsageError(QStringLiteral("--on-error takes continue or stop, not '%1'").arg(onError));
    }
    request.stopOnError = onError == QStringLiteral("stop");

    // The same store the window uses. It supplies the overdue limit, the order of log dates and
    // the saved filter wherever the command line is silent, so a scheduled run follows changes
    // made in the window unless its options fix them.
    QSettings store(QString::fromLatin1(settings::kOrganization),
                    QString::fromLatin1(settings::kApplication));
    // "Overdue after" as the window's Settings chose it, unless given here.
    if (!parser.isSet(QStringLiteral("overdue-hours"))) request.overdueHours = ReadOverdueHours(store);
    // Decides two things that belong together: a named locale governs the reports and the log
    // dates alike, while without one the system locale is used and the saved order of log dates
    // applies.
    const bool localeGiven = parser.isSet(QStringLiteral("locale"));
    request.locale = LocaleFromQLocale(localeGiven ? LocaleOption(parser.value(QStringLiteral("locale")))
                                                   : QLocale::system());
    // Must be settled before the filter is read, because the saved period is worked out relative
    // to this date. A run with --today therefore moves the saved period along with it.
    request.today =
        parser.isSet(QStringLiteral("today")) ? DateOption(parser, QStringLiteral("today")) : Today();
    // Log dates in the order the window's settings chose, unless a locale is given for them.
    request.logDateOrder = localeGiven ? LogDateOrder::System : ReadLogDateOrder(store);

    request.filter = FilterOptions(parser, store, request.today);
    // Equal dates give no warning, as the end is inclusive and they make a period of one day. The
    // warning goes to standard error, so a report sent to standard output stays whole, and the run
    // carries on to its normal status.
    if (request.filter.start > request.filter.end) {
        // Not an error: the window shows such a period too. But every site would come out as never
        // connected with nothing to say why.
        std::fprintf(stderr,
                     "kelvane-report: warning: the period starts (%s) after it ends (%s): no attempt falls "
                     "in it\n",
                     qPrintable(ToQDate(request.filter.start).toString(Qt::ISODate)),
                     qPrintable(ToQDate(request.filter.end).toString(Qt::ISODate)));
    }
    request.output = parser.value(QStringLiteral("output"));
    // Tested apart from the value, since an empty output would be taken for standard output by
    // RunReport.
    if (parser.isSet(QStringLiteral("output")) && request.output.isEmpty()) {
        UsageError(QStringLiteral("-o needs a file name"));
    }

    // Filled in for each kind, even those that refused some of these options above; there the
    // refused fields simply hold the values they have when no option is given.
    request.reportOptions = ReportOptionsOf(parser);
    if (request.kind == ReportRequest::Kind::Attention || request.kind == ReportRequest::Kind::Check) {
        request.recordsGiven = parser.isSet(QStringLiteral("notes"));
        request.recordsFile =
            request.recordsGiven ? parser.value(QStringLiteral("notes")) : RecordsFile(store);
        if (request.recordsGiven && request.recordsFile.isEmpty())
            UsageError(QStringLiteral("--notes needs a file name"));
    }

    // The result is the process's exit status as it stands: 0 or 1 for the reports, and the
    // plugin's 0 to 3 for check.
    return RunReport(request, stdout, stderr);
}
