/*
 * Holds the settings of a reading and hands the work to a reader created for each call. Whole
 * files and text go through LogFileReader, and appended lines through LogContinuation. Lines given
 * singly go to a LineHandler that lives from Attach to Finish, so those calls must come in that
 * order.
 */
#include "log/BrelLogParser.h"

#include "log/LineHandler.h"
#include "log/LogContinuation.h"
#include "log/LogFileReader.h"

namespace kelvane {

TBrelLogParser::TBrelLogParser(Locale locale, ParsePrompt prompt) {
    settings_.locale = std::move(locale);
    settings_.prompt = std::move(prompt);
}

// Defined here because destroying the unique_ptr needs the complete LineHandler type, which the
// header only declares.
TBrelLogParser::~TBrelLogParser() = default;

void TBrelLogParser::SetParallelism(int threads, std::uint64_t minBytes, std::uint64_t chunkBytes) {
    settings_.threads = threads;
    settings_.parallelMinBytes = minBytes;
    settings_.chunkBytes = chunkBytes > 0 ? chunkBytes : kChunkBytes;
}

void TBrelLogParser::ParseFile(const std::string& fileName, TAlSiteList& sites) {
    LogFileReader(settings_).Read(fileName, sites);
}

std::unique_ptr<TAlSiteList> TBrelLogParser::ParseFile(const std::string& fileName) {
    auto sites = std::make_unique<TAlSiteList>();
    ParseFile(fileName, *sites);
    return sites;
}

void TBrelLogParser::ParseFile(const std::string& fileName, TAlSiteList& sites, LogFollowState& follow,
                               bool wholeFile) {
    LogFileReader(settings_).Read(fileName, sites, &follow, wholeFile);
}

void TBrelLogParser::ParseText(std::string_view text, TAlSiteList& sites) {
    LogFileReader(settings_).ReadText(text, sites);
}

// Only a pointer to sites is kept, so the list must live until Finish. Attaching again replaces
// the handler, so call Finish first to move its records.
void TBrelLogParser::Attach(TAlSiteList& sites) {
    attached_ = std::make_unique<LineHandler>(settings_.locale);
    attached_->SetBatchList(&sites);
    attachedList_ = &sites;
}

void TBrelLogParser::ParseLine(std::string_view line) {
    if (attached_) attached_->Handle(line);
}

void TBrelLogParser::Finish() {
    if (attached_ && !attached_->Records().Empty()) attached_->Records().TakeInto(*attachedList_);
    attached_.reset();
    attachedList_ = nullptr;
}

ContinueStatus TBrelLogParser::Continue(LogFollowState& follow, TAlSiteList& sites) {
    // The records' arrays are kept from one continuation to the next, so a log followed for long is
    // read into memory already in place.
    AppendedLines& appended = continued_;
    const ContinueStatus status = ReadAppended(follow, appended);
    if (status != ContinueStatus::Appended && status != ContinueStatus::NotFollowable) return status;
    // follow is still unchanged here. If it was already not followable, nothing was read; if it
    // was followable, reading stopped during this call and the lines before that point must still
    // be taken.
    if (status == ContinueStatus::NotFollowable && !follow.followable) return status;
    const ContinueStatus taken = TakeInto(appended, sites, follow);
    // A successful take keeps the read's status, so NotFollowable still reaches the caller; a
    // failed take replaces it.
    return taken == ContinueStatus::Appended ? status : taken;
}

ContinueStatus TBrelLogParser::ReadAppended(const LogFollowState& follow, AppendedLines& appended) {
    return LogContinuation(settings_).ReadAppended(follow, appended);
}

ContinueStatus TBrelLogParser::TakeInto(AppendedLines& appended, TAlSiteList& sites, LogFollowState& follow) {
    return LogContinuation::TakeInto(appended, sites, follow);
}

void TBrelLogParser::AnchorFollowState(LogFollowState& follow, const TAlSiteList& sites) {
    LogContinuation::Anchor(follow, sites);
}

}  // namespace kelvane
