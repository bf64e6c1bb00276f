/*
 * Turns one filled-in request into one output and an exit status. The logs go into a workspace in
 * the order given, the filter is applied to what they hold, and one branch of the switch on the
 * request's kind builds the whole result as bytes. Only then are the bytes written, to the named
 * file or else to the stream passed in. The check kind leaves from inside the switch, because its
 * status comes from the figures rather than from whether the writing worked.
 */
#include "ReportCommand.h"

#include "JsonReport.h"
#include "LogPath.h"
#include "model/SiteTree.h"
#include "platform/Exception.h"
#include "reports/AttentionReport.h"
#include "reports/ConnReport.h"
#include "reports/DailyReport.h"
#include "reports/ReportWriter.h"
#include "workspace/LogWorkspace.h"

namespace kelvane {

namespace {

// Writes bytes fully; false when the stream refuses them.
bool WriteAll(std::FILE* out, const std::string& bytes) {
    // A short count means the stream took only part. A full count may still sit in the stream's
    // buffer, so callers flush as well before they trust the result.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

// One line per row: the level as 0 or 1, each column led by a tab, then a last field that is
// "grey" or empty. The last tab is written either way, so a row without the mark keeps the same
// number of fields.
std::string TreeText(const TAlSiteList& sites, const Locale& locale) {
    std::string text;
    for (const TreeRow& row : BuildTreeRows(sites)) {
        text += row.level == 0 ? "0" : "1";
        for (int column = 0; column < TreeRow::ColumnCount; ++column) {
            text += '\t';
            text += TreeRowText(row, static_cast<TreeRow::Column>(column), locale);
        }
        text += '\t';
        if (row.noConnection) text += "grey";
        text += '\n';
    }
    return text;
}

}  // namespace

int RunReport(const ReportRequest& request, std::FILE* out, std::FILE* err) {
    // Each fault gets the same answer without asking anyone: true, or false when the request says
    // to stop. The text goes to err, which keeps out for the report alone.
    auto prompt = [&](const std::string& caption, const std::string& text) {
        // Written as bytes: a faulty line may hold any byte, NUL included.
        const std::string both = caption + "\n" + text + "\n";
        std::fwrite(both.data(), 1, both.size(), err);
        return !request.stopOnError;
    };

    // The first log is opened and every further one added, as the window's Open and Add do.
    LogWorkspace workspace(request.locale, request.logDateOrder, request.today);
    try {
        // At least one log is needed, since the list dereferenced after the loop comes from the
        // opened log. main refuses an empty list before it calls.
        for (qsizetype i = 0; i < request.logs.size(); ++i) {
            const QString& log = request.logs.at(i);
            const ReadHooks hooks{prompt, {}};
            if (i == 0) {
                workspace.Open(LogPathBytes(log), log.toStdString(), hooks);
            } else {
                workspace.Add(LogPathBytes(log), log.toStdString(), hooks);
            }
        }
    } catch (const Exception& e) {
        // One log that fails ends the run even when earlier ones were loaded, and no report is
        // built from part of them.
        if (request.kind == ReportRequest::Kind::Check) {
            // A monitoring system reads the status line; the reason goes there too.
            std::fprintf(out, "%s\n", UnknownCheck(e.what()).line.c_str());
            std::fflush(out);
            return static_cast<int>(CheckStatus::Unknown);
        }
        std::fprintf(err, "%s\n", e.what());
        return 1;
    }
    workspace.ApplyFilter(request.filter);
    const TAlSiteList& sites = *workspace.Sites();  // an opened log always gives a list

    AttentionOptions attentionOptions;
    attentionOptions.overdueHours = request.overdueHours;
    attentionOptions.now = request.now;
    // Only check swaps a zero for the system's time. For the other kinds the zero is passed on as
    // it is, and a moment given with the request leaves nowIsClock unset.
    if (request.kind == ReportRequest::Kind::Check && request.now == 0) {
        attentionOptions.now = LocalTime();
        attentionOptions.nowIsClock = true;
    }

    std::string text;
    switch (request.kind) {
        case ReportRequest::Kind::Tree:
            text = request.json ? TreeJson(sites) : TreeText(sites, request.locale);
            break;
        case ReportRequest::Kind::Site: {
            if (request.json) {
                text = SiteJson(sites, request.reportOptions);
                break;
            }
            SiteReport report(sites, request.reportOptions, request.locale, request.today);
            text = ReportFileBytes(report.Build());
            break;
        }
        case ReportRequest::Kind::Conn: {
            if (request.json) {
                text = ConnJson(sites, request.reportOptions);
                break;
            }
            ConnReport report(sites, request.reportOptions, request.locale, request.today);
            text = ReportFileBytes(report.Build());
            break;
        }
        case ReportRequest::Kind::Daily: {
            DailyReport report(sites, request.reportOptions, request.locale, request.today);
            // An exception from the daily figures is caught before the output file or stream has
            // been touched, so a failed run leaves just the message on err and status 1.
            try {
                text = request.json ? DailyJson(sites) : ReportFileBytes(report.Build());
            } catch (const Exception& e) {
                std::fprintf(err, "%s\n", e.what());
                return 1;
            }
            break;
        }
        case ReportRequest::Kind::Attention: {
            const Attention attention(sites, attentionOptions);
            if (request.json) {
                text = AttentionJson(attention);
                break;
            }
            AttentionReport report(sites, attention, request.reportOptions, request.locale, request.today);
            text = ReportFileBytes(report.Build());
            break;
        }
        case ReportRequest::Kind::Worst: {
            const Attention attention(sites, attentionOptions);
            if (request.json) {
                text = WorstJson(attention, request.top);
                break;
            }
            WorstReport report(sites, attention, request.top, request.reportOptions, request.locale,
                               request.today);
            text = ReportFileBytes(report.Build());
            break;
        }
        case ReportRequest::Kind::Check: {
            // The line must be out before its status is returned: a failed write or flush gives
            // UNKNOWN, whatever the figures said. The output file name is not looked at here; main
            // refuses that option for check.
            const CheckResult result = RunCheck(Attention(sites, attentionOptions), request.thresholds);
            text = result.line + "\n";
            if (!WriteAll(out, text) || std::fflush(out) != 0) return static_cast<int>(CheckStatus::Unknown);
            return static_cast<int>(result.status);
        }
    }

    if (!request.output.isEmpty()) {
        // The file name in the file system's own bytes, which is also how the error names it.
        const std::string fileName = PathBytes(request.output);
        try {
            ReportWriter().Save(fileName, text);
        } catch (const Exception& e) {
            std::fprintf(err, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    // The flush makes a late failure, such as a full disk behind a redirected stream, show up here
    // instead of after status 0 has been returned.
    if (!WriteAll(out, text) || std::fflush(out) != 0) {
        std::fprintf(err, "Stream write error\n");
        return 1;
    }
    return 0;
}

}  // namespace kelvane
