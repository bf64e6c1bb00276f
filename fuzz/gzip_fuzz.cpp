// A gzip-compressed log read from a file against zlib's decoding of the same bytes read as text.
//
// Input: byte 0 picks the locale (see PickLocale); byte 1 the prompt at which Cancel is answered
// (0: OK to every prompt); byte 2 how the compressed file is made: bits 0-1 0 the log compressed
// whole, 1 compressed and cut after some bytes, 2 compressed with one byte changed, 3 the log's own
// bytes are the compressed data (after 1f 8b when they lack them); bits 2-3 one to four gzip members;
// bit 4 stored rather than compressed; bytes 3-4 where the cut or the change falls (16 bits, taken
// modulo the size), byte 5 the bits the change flips (0 taken as 1); the rest is the log.
//
// Checked: the file gives (a file no longer starting with 1f 8b being plain text) the prompts, line numbers
// and list of the text zlib decodes from its bytes (all members, up to any damage) read from memory; a Cancel
// at a prompt behaves as for that text; the load ends in an error naming the file exactly when the data is
// damaged or cut off and no Cancel came first; progress never runs backwards and, for sound data, ends at the
// file's size.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzEntry.h"
#include "FuzzSupport.h"
#include "ModelChecks.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "platform/Exception.h"

namespace kelvane::fuzz {
namespace {

std::string Member(std::string_view text, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    KELVANE_FUZZ_CHECK(rc == Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The text zlib decodes from gzip data in one pass with ample room, member after member; damaged is
// set when damage or the end of the data stops it early. After the last member only zero bytes may
// follow.
std::string Decode(std::string_view data, bool& damaged) {
    std::string text;
    damaged = false;
    std::size_t at = 0;
    do {
        z_stream z{};
        inflateInit2(&z, 16 + MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
        z.avail_in = static_cast<uInt>(data.size() - at);
        int rc = Z_OK;
        while (rc == Z_OK) {
            char block[1 << 16];
            z.next_out = reinterpret_cast<Bytef*>(block);
            z.avail_out = sizeof block;
            rc = inflate(&z, Z_NO_FLUSH);
            text.append(block, sizeof block - z.avail_out);
        }
        at += z.total_in;
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            damaged = true;
            return text;
        }
    } while (data.size() - at >= 2 && static_cast<unsigned char>(data[at]) == 0x1f &&
             static_cast<unsigned char>(data[at + 1]) == 0x8b);
    for (; at < data.size(); ++at) damaged = damaged || data[at] != '\0';
    return text;
}

// Answers OK until the chosen prompt, which is answered Cancel; records every prompt.
struct Prompter {
    explicit Prompter(unsigned at) : cancelAt(at) {}
    ParsePrompt Callback() {
        return [this](const std::string& caption, const std::string& text) {
            prompts.push_back(caption + "\n" + text);
            return prompts.size() != cancelAt;
        };
    }
    unsigned cancelAt;
    std::vector<std::string> prompts;
};

// The compressed file the input asks for.
std::string MakeFile(unsigned how, unsigned at, unsigned flip, std::string_view log) {
    if ((how & 3u) == 3u) {
        const bool marked = log.size() >= 2 && static_cast<unsigned char>(log[0]) == 0x1f &&
                            static_cast<unsigned char>(log[1]) == 0x8b;
        return marked ? std::string(log) : "\x1f\x8b" + std::string(log);
    }
    const int level = (how & 16u) ? 0 : Z_DEFAULT_COMPRESSION;
    const std::size_t members = 1 + ((how >> 2) & 3u);
    std::string bytes;
    for (std::size_t i = 0; i < members; ++i)
        bytes += Member(
            log.substr(log.size() * i / members, log.size() * (i + 1) / members - log.size() * i / members),
            level);
    if ((how & 3u) == 1u) bytes.resize(at % (bytes.size() + 1));
    if ((how & 3u) == 2u)
        bytes[at % bytes.size()] = static_cast<char>(bytes[at % bytes.size()] ^ (flip ? flip : 1u));
    return bytes;
}

}  // namespace
}  // namespace kelvane::fuzz

KELVANE_FUZZ_ENTRY(gzip) {
    using namespace kelvane;
    using namespace kelvane::fuzz;
    FuzzInput in(data, size);
    const Locale locale = PickLocale(in.Byte());
    const unsigned cancelAt = in.Byte();
    const unsigned how = in.Byte();
    const unsigned at = in.U16();
    const unsigned flip = in.Byte();
    const std::string bytes = MakeFile(how, at, flip, in.Rest());

    // A change or a cut in the first two bytes leaves a plain file, read as it is.
    bool damaged = false;
    const bool compressed = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
                            static_cast<unsigned char>(bytes[1]) == 0x8b;
    const std::string text = compressed ? Decode(bytes, damaged) : bytes;
    Prompter fromText(cancelAt);
    TAlSiteList expected;
    TBrelLogParser(locale, fromText.Callback()).ParseText(text, expected);

    ScratchFile file(bytes);
    Prompter fromFile(cancelAt);
    TAlSiteList got;
    TBrelLogParser parser(locale, fromFile.Callback());
    std::uint64_t lastDone = 0;
    parser.SetProgress([&](std::uint64_t done, std::uint64_t total) {
        KELVANE_FUZZ_CHECK(total == bytes.size());
        KELVANE_FUZZ_CHECK(lastDone <= done && done <= total);
        lastDone = done;
    });
    std::string error;
    try {
        parser.ParseFile(file.Path(), got);
    } catch (const Exception& e) {
        error = e.Message();
    }

    const bool cancelled = cancelAt > 0 && fromFile.prompts.size() >= cancelAt;
    const std::string named = "Error reading compressed file: " + file.Path() + ": ";
    if (damaged && !cancelled) {
        KELVANE_FUZZ_CHECK_MSG(error.compare(0, named.size(), named) == 0, "error: " + error);
    } else {
        KELVANE_FUZZ_CHECK_MSG(error.empty(), "error: " + error);
    }
    if (!damaged && !cancelled) KELVANE_FUZZ_CHECK(lastDone == bytes.size());
    KELVANE_FUZZ_CHECK_MSG(fromFile.prompts == fromText.prompts,
                           std::to_string(fromFile.prompts.size()) + " prompts from the file, " +
                               std::to_string(fromText.prompts.size()) + " from the text");
    const std::vector<std::string> want = DumpList(expected);
    const std::vector<std::string> have = DumpList(got);
    KELVANE_FUZZ_CHECK_MSG(have == want, "file | text: " + FirstDifference(have, want));
    CheckSortedList(got);
    return 0;
}
