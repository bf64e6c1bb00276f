/*
 * Holds the line building that the reports share. Build() clears the state and calls the derived
 * WriteReport, which collects fields with AddField and turns them into a line with EndLine. The
 * site list is held by reference and must outlive the builder, while the options and the locale
 * are its own.
 */
#include "reports/ReportBuilder.h"

#include <utility>

namespace kelvane {

ReportBuilder::ReportBuilder(const TAlSiteList& sites, const ReportOptions& options, Locale locale,
                             TDateTime today)
    : sites_(sites), options_(options), locale_(std::move(locale)), today_(today) {}

ReportLines ReportBuilder::Build() {
    fields_.clear();
    lines_.clear();
    WriteReport();
    // Drops fields that no EndLine() has closed; they do not reach the result.
    fields_.clear();
    ReportLines result;
    // The swap hands the lines over without copying them and leaves lines_ empty.
    result.swap(lines_);
    return result;
}

void ReportBuilder::AddField(std::string text) { fields_.push_back(std::move(text)); }

void ReportBuilder::EndLine() {
    // Tab mode writes the fields as they are; with no fields both modes give an empty line.
    if (TabMode() && !fields_.empty()) {
        lines_.push_back(JoinTabs(fields_));
    } else {
        lines_.push_back(JoinCommaText(fields_));
    }
    fields_.clear();
}

void ReportBuilder::AppendLine(std::string line) { lines_.push_back(std::move(line)); }

void ReportBuilder::AddHeaderBlock(const std::vector<std::pair<std::string, std::string>>& extra) {
    if (!options_.filterDates) return;
    AddField("Report");
    AddField(DateText(today_));
    EndLine();
    AddField("Start");
    AddField(DateText(sites_.Filter().start));
    EndLine();
    AddField("End");
    // The day after End: the period's closing time, as the site windows use it.
    AddField(DateText(sites_.Filter().EndExclusive()));
    EndLine();
    AddField("Days");
    AddField(IntText(sites_.Filter().days));
    EndLine();
    for (const auto& [name, value] : extra) {
        AddField(name);
        AddField(value);
        EndLine();
    }
    // No fields are pending here, so this adds the empty line that closes the block.
    EndLine();
}

bool ReportBuilder::IncludesSite(const TAlSite& site) const {
    // Only the start is tested: a last attempt exactly at the start, or after the period's end,
    // still includes the site.
    return options_.inactiveSites || !(site.LastAttempt < sites_.Filter().start);
}

void ReportBuilder::AddConnStats(const TAlSite& site) {
    // Adds no fields at all when the option is off, so a heading line must leave out its two
    // columns under the same test.
    if (!options_.connStats) return;
    std::int32_t count = 0;
    std::uint32_t onlineSecs = 0;
    site.ConnStatsInFilter(count, onlineSecs);
    AddField(IntText(count));
    AddField(MinutesText(onlineSecs));
}

std::string ReportBuilder::DateText(TDateTime value) const { return locale_.FormatShortDate(value); }

std::string ReportBuilder::MinutesText(std::uint64_t seconds) const { return locale_.FormatMinutes(seconds); }

std::string ReportBuilder::IntText(std::int64_t value) { return std::to_string(value); }

std::string ReportBuilder::JoinTabs(const StringList& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out.push_back('\t');
        out += texts[i];
    }
    return out;
}

}  // namespace kelvane
