/*
 * Runs one pass: lines flow from the reader into the handler, whose records then go into the
 * pass's site list or stay with the handler for the caller. A line that fails is collected or put
 * to the user, and the pass goes on unless the limit is reached or the user stops it. Cancelling
 * drops the records still held, while other errors deliver them before being rethrown.
 */
#include "log/LinePass.h"

#include "log/LineHandler.h"
#include "log/LineReader.h"
#include "model/AlSiteList.h"
#include "platform/Exception.h"
#include "platform/LoadCancelled.h"

namespace kelvane {

namespace {

// Puts the handler's records into the pass's list, when it has one.
void Deliver(LineHandler& handler, const PassOptions& options) {
    if (!options.sites) return;
    if (!handler.Records().Empty()) handler.Records().TakeInto(*options.sites);
    // Runs even when no records are left, since full batches may have entered the list during the
    // pass.
    if (options.summarize) options.sites->UpdateSummaries();
}

}  // namespace

PassResult RunLines(LineHandler& handler, LineReader& reader, const ReadSettings& settings,
                    const PassOptions& options) {
    const CancelToken* cancel = settings.cancel;
    const ParseProgress& progress = options.progress ? *options.progress : settings.progress;
    LoadCancelled::ThrowIfCancelled(cancel);
    handler.Records().Clear();
    handler.Records().WriteInto(options.sites ? &options.sites->Records() : options.listMemory);
    // Comes after Clear, because reopening puts the attempt into the handler's records.
    if (options.reopen) handler.Reopen(*options.reopen);
    handler.SetBatchList(options.sites);
    PassResult result;
    std::string_view line;
    std::uint64_t nextReport = 0;
    try {
        while (reader.Next(line)) {
            const std::int32_t lineNo = options.lineBase + reader.LineNo();
            // Blank lines are skipped but counted, so the number may jump past the stop line;
            // hence >= rather than equality.
            if (options.stopBeforeLine > 0 && lineNo >= options.stopBeforeLine) break;
            if (options.keepLastLine) result.lastLine.assign(line);
            try {
                handler.Handle(line);
            } catch (const Exception& e) {
                if (options.collected) {
                    // With 10000 errors already held, the next faulty line ends the pass without
                    // being stored.
                    if (options.collected->size() >= kMaxCollectedErrors) {
                        result.end = PassEnd::TooManyErrors;
                        break;
                    }
                    options.collected->push_back(LineError{lineNo, e.Message(), std::string(line)});
                } else if (!settings.ReportFaultyLine(options.fileName, lineNo, e.Message(), line)) {
                    result.end = PassEnd::PromptCancel;
                    break;
                } else {
                    LoadCancelled::ThrowIfCancelled(cancel);  // raised while the prompt was up
                }
            }
            if (progress && reader.BytesRead() >= nextReport) {
                progress(reader.BytesRead(), options.totalBytes);
                // Reports are at least 4 MiB apart: after one at 131072 bytes, the next waits for
                // 4325376.
                nextReport = reader.BytesRead() + (4u << 20);
                LoadCancelled::ThrowIfCancelled(cancel);
            }
        }
        // Catches a cancel since the last report, before anything more is delivered.
        LoadCancelled::ThrowIfCancelled(cancel);
        result.lines = options.lineBase + reader.LineNo();
        result.endAttempt = handler.Current();
    } catch (const LoadCancelled&) {
        // The list being loaded into goes to waste: nothing more is put into it.
        handler.Records().Clear();
        handler.SetBatchList(nullptr);
        throw;
    } catch (...) {
        // A read error midway: keep what was read, then let the caller know.
        Deliver(handler, options);
        handler.SetBatchList(nullptr);
        throw;
    }
    if (progress) progress(reader.BytesRead(), options.totalBytes);
    Deliver(handler, options);
    handler.SetBatchList(nullptr);
    return result;
}

}  // namespace kelvane
