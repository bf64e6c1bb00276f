#include "log/BrelLogParser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

#include "log/GzipReader.h"
#include "log/LineReader.h"
#include "log/ParallelLoader.h"
#include "model/Alarmconsts.h"
#include "platform/Exception.h"
#include "platform/FileReader.h"
#include "platform/LoadCancelled.h"
#include "platform/TextScan.h"

namespace kelvane {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

bool Contains(std::string_view s, std::string_view what) { return ContainsText(s, what); }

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

// The site name: the last folder of the path, that is the part before its last backslash
// back to the backslash before that one (or the start of the path).
std::string_view SiteNameOf(std::string_view path) {
    const std::size_t last = path.rfind('\\');
    if (last == std::string_view::npos) return {};
    const std::size_t before = last == 0 ? std::string_view::npos : path.rfind('\\', last - 1);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    return path.substr(start, last - start);
}

}  // namespace

TBrelLogParser::TBrelLogParser(Locale locale, ParsePrompt prompt)
    : locale_(std::move(locale)), prompt_(std::move(prompt)) {}

TBrelLogParser::~TBrelLogParser() = default;

std::unique_ptr<TAlSiteList> TBrelLogParser::ParseFile(const std::string& fileName) {
    auto sites = std::make_unique<TAlSiteList>();
    ParseFile(fileName, *sites);
    return sites;
}

void TBrelLogParser::ParseFile(const std::string& fileName, TAlSiteList& sites) {
    fileName_ = fileName;
    FileReader file;
    if (!file.Open(fileName, cancel_)) throw FileOpenError("Error opening file: " + fileName);

    // The first bytes tell a compressed log from a plain one, whatever the file is called.
    std::string start = ReadStart(file);
    if (GzipReader::IsGzip(start)) return ParseCompressed(file, std::move(start), fileName, sites);

    if (file.IsRegular()) {
        // A file still being written is read up to the size it had when opened: a consistent prefix.
        const std::uint64_t size = file.SizeAtOpen();
        if (size >= parallelMinBytes_ && threads_ != 1) {
            const int threads =
                threads_ > 0 ? threads_ : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
            ParallelLoader(*this, threads, chunkBytes_).Load(file, size, sites);
            return;
        }
        LineReader reader(file, 0, size);
        ParseLines(reader, sites, size);
    } else {
        LineReader reader(file);
        reader.Unread(start);
        ParseLines(reader, sites, 0);
    }
}

std::string TBrelLogParser::ReadStart(FileReader& file) {
    std::string start(2, '\0');
    std::size_t got = 0;
    while (got < start.size()) {
        const std::size_t n = file.Read(start.data() + got, start.size() - got);
        if (n == 0) break;
        got += n;
    }
    start.resize(got);
    return start;
}

void TBrelLogParser::ParseCompressed(FileReader& file, std::string start, const std::string& fileName,
                                     TAlSiteList& sites) {
    // One sequential pass, decompressing as it goes: parts of a compressed file cannot be found
    // without decompressing all that comes before them.
    GzipReader text(file, std::move(start), fileName);
    LineReader reader(text);
    const RunEnd end = ParseLines(reader, &sites, file.SizeAtOpen(), true, LineRun{});
    // What came before damage is in the list, as from a file that ends there; a Cancel at a prompt
    // stopped the reading before anything after that line mattered.
    if (end == RunEnd::Done) text.ThrowIfDamaged();
}

void TBrelLogParser::ParseText(std::string_view text, TAlSiteList& sites) {
    LineReader reader(text);
    ParseLines(reader, sites, text.size());
}

void TBrelLogParser::SetParallelism(int threads, std::uint64_t minBytes, std::uint64_t chunkBytes) {
    threads_ = threads;
    parallelMinBytes_ = minBytes;
    chunkBytes_ = chunkBytes > 0 ? chunkBytes : kChunkBytes;
}

void TBrelLogParser::ParseLines(LineReader& reader, TAlSiteList& sites, std::uint64_t total) {
    ParseLines(reader, &sites, total, true, LineRun{});
}

TBrelLogParser::RunEnd TBrelLogParser::ParseLines(LineReader& reader, TAlSiteList* sites, std::uint64_t total,
                                                  bool summarize, const LineRun& run) {
    LoadCancelled::ThrowIfCancelled(cancel_);
    Begin(sites);
    if (run.reopen && run.reopen->has)
        part_.Reopen(run.reopen->siteName, run.reopen->sitePath, run.reopen->time);
    RunEnd end = RunEnd::Done;
    std::string_view line;
    std::uint64_t nextReport = 0;
    try {
        while (reader.Next(line)) {
            lineNo_ = run.lineBase + reader.LineNo();
            if (run.stopBeforeLine > 0 && lineNo_ >= run.stopBeforeLine) break;
            if (run.keepLastLine) lastLineText_.assign(line);
            try {
                ParseLine(line);
            } catch (const Exception& e) {
                if (run.collected) {
                    if (run.collected->size() >= kMaxCollectedErrors) {
                        end = RunEnd::TooManyErrors;
                        break;
                    }
                    run.collected->push_back(LineError{lineNo_, e.Message(), std::string(line)});
                } else if (!ReportError(e.Message(), line)) {
                    end = RunEnd::PromptCancel;
                    break;
                } else {
                    LoadCancelled::ThrowIfCancelled(cancel_);  // raised while the prompt was up
                }
            }
            if (progress_ && reader.BytesRead() >= nextReport) {
                progress_(reader.BytesRead(), total);
                nextReport = reader.BytesRead() + (4u << 20);
                LoadCancelled::ThrowIfCancelled(cancel_);
            }
        }
        LoadCancelled::ThrowIfCancelled(cancel_);
        linesRead_ = run.lineBase + reader.LineNo();
        NoteEnd();
    } catch (const LoadCancelled&) {
        // The list being loaded into goes to waste: nothing more is put into it.
        part_.Clear();
        sites_ = nullptr;
        reading_ = false;
        throw;
    } catch (...) {
        // A read error part way: keep what was read, then let the caller know.
        if (sites) {
            Finish();
            if (summarize) sites->UpdateSummaries();
        }
        reading_ = false;
        throw;
    }
    if (progress_) progress_(reader.BytesRead(), total);
    if (sites) {
        Finish();
        if (summarize) sites->UpdateSummaries();
    }
    reading_ = false;
    return end;
}

void TBrelLogParser::Begin(TAlSiteList* sites) {
    reading_ = true;
    sites_ = sites;
    part_.Clear();
    lineNo_ = 0;
}

void TBrelLogParser::Attach(TAlSiteList& sites) { Begin(&sites); }

void TBrelLogParser::Finish() {
    if (sites_ && !part_.Empty()) part_.TakeInto(*sites_);
    sites_ = nullptr;
    reading_ = false;
}

bool TBrelLogParser::ReportError(const std::string& message, std::string_view line) {
    if (!prompt_ && !faultyLog_) return true;
    std::string text = "Line " + std::to_string(lineNo_) + ": \"";
    text.append(line);
    text += "\"";
    if (faultyLog_) {
        faultyLog_->push_back(
            FaultyLine{fileName_, lineNo_, "BrelLogParser Error: " + message, std::move(text)});
        return true;
    }
    return prompt_("BrelLogParser Error: " + message, text);
}

void TBrelLogParser::NoteEnd() {
    endAttempt_.has = part_.Current(endAttempt_.siteName, endAttempt_.sitePath, endAttempt_.time);
}

void TBrelLogParser::ParseLine(std::string_view line) {
    if (line.empty() || !reading_) return;
    if (line[0] == '*' && StartsWith(line, "***")) return DoSiteLine(line);
    if (Contains(line, "Portix Error")) return DoConnErrorLine(line);
    if (line[0] == 'O' && StartsWith(line, "Online:")) return DoOnlineLine(line);
    if (line[0] == 'U' && StartsWith(line, "Unit")) {
        if (Contains(line, "alarms")) return DoUnitAlarmsLine(line);
        if (Contains(line, "trips")) return DoUnitTripsLine(line);
    }
}

void TBrelLogParser::ReadSiteHeader(std::string_view line, TDateTime& time, std::string_view& name,
                                    std::string_view& path) const {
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
    name = SiteNameOf(path);
    if (name.empty()) throw Exception("Site - no name");
}

void TBrelLogParser::DoSiteLine(std::string_view line) {
    TDateTime siteTime = 0;
    std::string_view name;
    std::string_view path;
    ReadSiteHeader(line, siteTime, name, path);

    // A good header ends the current attempt, so the batch can go into the list here whole.
    if (sites_ && part_.AttemptCount() >= kBatchAttempts) part_.TakeInto(*sites_);
    part_.AddAttempt(part_.SiteFor(name, path), siteTime);
}

void TBrelLogParser::DoConnErrorLine(std::string_view line) {
    if (!part_.HasAttempt()) throw Exception("Conn - status without connection");
    const int code = AppLinkErrCode(line);
    part_.AddStatus(1u << code);
}

void TBrelLogParser::DoOnlineLine(std::string_view line) {
    std::int64_t secs = 0;
    const std::string_view number = line.size() > 7 ? line.substr(7, 20) : std::string_view();
    // A negative time online is as meaningless as one that does not convert: passed over.
    if (!ParseOnlineSecs(number, secs) || secs < 0) return;
    if (!part_.HasAttempt()) return;
    part_.SetOnline(static_cast<std::uint32_t>(secs));
}

void TBrelLogParser::DoUnitAlarmsLine(std::string_view line) {
    const std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view();
    std::int32_t unitNo = 0;
    if (!ScanInt(text, unitNo)) throw Exception("Unit - no number");
    const std::size_t quote = text.find('"');
    if (quote == std::string_view::npos) throw Exception("Unit - no alarms");
    if (!part_.HasAttempt()) throw Exception("Unit - no site/conn");
    ForEachCommaItem(text.substr(quote), [&](std::string_view item) {
        const int code = AppAlarmCode(item);
        if (code == 0) throw Exception("Unit - unknown alarm");
        part_.AddEvent(unitNo, static_cast<std::uint32_t>(code), false);
    });
}

void TBrelLogParser::DoUnitTripsLine(std::string_view line) {
    const std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view();
    std::int32_t unitNo = 0;
    if (!ScanInt(text, unitNo)) throw Exception("Unit - no number");
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos) throw Exception("Unit trips - bad format");
    std::uint32_t bits = 0;
    if (!ScanHex(text.substr(colon + 2), bits)) throw Exception("Unit trips - no trips");
    if (!part_.HasAttempt()) throw Exception("Unit trips - no site/conn");
    if (bits != 0) part_.AddEvent(unitNo, bits, true);
}

}  // namespace kelvane
