// Gzip-compressed logs: recognised by their first bytes whatever their name, read with the list,
// prompts, line numbers and tree rows of the plain file; damaged or cut-off data keeps what came
// before it, as a file ending there would, and then names the file in its error.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GzipSupport.h"
#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "log/LogFollowState.h"
#include "model/AlSiteList.h"
#include "model/SiteTree.h"

namespace kelvane {
namespace {

using namespace test;

const DateFilter kAutumn{At(2006, 9, 1), At(2006, 12, 31), 0};

std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a load left: the whole list, the tree rows' texts, the prompts and the error, if any.
struct Loaded {
    std::string model;
    std::string tree;
    std::vector<Prompt> prompts;
    std::string error;
};

std::string TreeText(TAlSiteList& sites) {
    sites.SetFilter(kAutumn);
    std::string text;
    for (const TreeRow& row : BuildTreeRows(sites)) {
        text += std::to_string(row.level);
        for (int column = 0; column < TreeRow::ColumnCount; ++column)
            text += "\t" + TreeRowText(row, static_cast<TreeRow::Column>(column), Locale::Default());
        text += row.noConnection ? "\tgrey\n" : "\t\n";
    }
    return text;
}

Loaded Finish(TAlSiteList& sites, PromptRecorder& recorder, std::string error) {
    return {DumpModel(sites), TreeText(sites), recorder.prompts, std::move(error)};
}

// Reads a file as Open does, Cancel answered at the cancelAt-th prompt (0: never).
Loaded LoadFile(const std::string& path, int cancelAt = 0) {
    PromptRecorder recorder(cancelAt);
    TAlSiteList sites;
    std::string error;
    try {
        TBrelLogParser(Locale::Default(), recorder.Callback()).ParseFile(path, sites);
    } catch (const Exception& e) {
        error = e.Message();
    }
    return Finish(sites, recorder, error);
}

// Reads text in memory: what a plain file holding it gives.
Loaded LoadText(const std::string& text, int cancelAt = 0) {
    PromptRecorder recorder(cancelAt);
    TAlSiteList sites;
    TBrelLogParser(Locale::Default(), recorder.Callback()).ParseText(text, sites);
    return Finish(sites, recorder, {});
}

void ExpectSame(const Loaded& got, const Loaded& want) {
    EXPECT_EQ(got.model, want.model);
    EXPECT_EQ(got.tree, want.tree);
    EXPECT_EQ(got.prompts, want.prompts);
}

TEST(GzipLogs, ReadLikeThePlainFileWhateverTheirName) {
    struct Case {
        const char* fixture;
        std::vector<std::size_t> cuts;  // where one gzip member ends and the next begins
        int level;
    };
    const Case cases[] = {
        {"report_sites.log", {}, Z_DEFAULT_COMPRESSION},
        {"report_sites.log", {}, 0},                // stored, not compressed
        {"report_sites.log", {1, 200}, 9},          // three members, one cut inside a line
        {"errors.log", {}, Z_DEFAULT_COMPRESSION},  // prompts and their line numbers
        {"crlf.log", {}, Z_DEFAULT_COMPRESSION},
        {"long_line.log", {}, Z_DEFAULT_COMPRESSION},
        {"indented.log", {}, Z_DEFAULT_COMPRESSION},
        {"blank_only.log", {}, Z_DEFAULT_COMPRESSION},
        {"empty.log", {}, Z_DEFAULT_COMPRESSION},
        {"empty.log", {0, 0}, Z_DEFAULT_COMPRESSION},  // empty members only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ", " + std::to_string(c.cuts.size() + 1) +
                     " member(s), level " + std::to_string(c.level));
        const std::string text = ReadFixture(c.fixture);
        const TempLog compressed(Gzip(text, c.cuts, c.level));  // named .log, not .gz
        const Loaded plain = LoadFile(FixturePath(c.fixture));
        const Loaded got = LoadFile(compressed.Path());
        EXPECT_EQ(got.error, "");
        ExpectSame(got, plain);

        // The window's load, which also notes where to follow a file from, reads it the same way
        // and does not follow it: its text cannot be continued from a byte position.
        PromptRecorder recorder;
        TAlSiteList sites;
        LogFollowState follow;
        TBrelLogParser(Locale::Default(), recorder.Callback()).ParseFile(compressed.Path(), sites, follow);
        ExpectSame(Finish(sites, recorder, {}), plain);
        EXPECT_FALSE(follow.followable);
    }
}

TEST(GzipLogs, LargeTextIsReadWholeWhileTheSameFilePlainIsReadInParts) {
    std::string text;
    char line[160];
    for (int i = 0; i < 40000; ++i) {
        std::snprintf(line, sizeof line,
                      "*** [%04d] %02d/11/2006 10:00:00 Site: D:\\Logs\\S%d\\\nOnline: %d\n"
                      "Unit 2 alarms: \"LOW TEMPERATURE\"\n",
                      i % 10000, 1 + i % 28, i % 97, i % 500);
        text += line;
        if (i % 5000 == 7) text += "Unit x trips: 1\n";  // a faulty line now and then
    }
    const TempLog plainFile(text);
    const TempLog compressed(Gzip(text));

    const auto load = [](const std::string& path, std::uint64_t& lastDone, std::uint64_t& lastTotal) {
        PromptRecorder recorder;
        TAlSiteList sites;
        TBrelLogParser parser(Locale::Default(), recorder.Callback());
        parser.SetParallelism(3, 0, 64 << 10);  // a plain file this size is read in parts
        parser.SetProgress([&](std::uint64_t done, std::uint64_t total) {
            EXPECT_GE(done, lastDone);
            lastDone = done;
            lastTotal = total;
        });
        parser.ParseFile(path, sites);
        return Finish(sites, recorder, {});
    };
    std::uint64_t done = 0, total = 0;
    const Loaded inParts = load(plainFile.Path(), done, total);
    done = total = 0;
    const Loaded got = load(compressed.Path(), done, total);
    ExpectSame(got, inParts);
    EXPECT_EQ(got.prompts.size(), 8u);
    // Progress counts the compressed bytes, up to the file's size.
    EXPECT_EQ(total, std::filesystem::file_size(compressed.Path()));
    EXPECT_EQ(done, total);
}

TEST(GzipLogs, OnlyTheFirstTwoBytesMakeAFileCompressed) {
    const std::string log = "*** [0001] 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\\nOnline: 60\n";
    const std::string cases[] = {
        std::string("\x1f") + "\n" + log,  // the first byte alone
        std::string("\x8b\x1f") + "\n" + log,
        std::string("\x1f"),
    };
    for (const std::string& text : cases) {
        const TempLog file(text);
        const Loaded got = LoadFile(file.Path());
        EXPECT_EQ(got.error, "");
        ExpectSame(got, LoadText(text));
    }
}

TEST(GzipLogs, CutOffDataKeepsTheTextBeforeTheCutThenNamesTheFile) {
    const std::string text = ReadFixture("report_sites.log");
    const std::string whole = Gzip(text);
    ASSERT_GT(whole.size(), 100u);
    struct Case {
        const char* what;
        std::size_t keep;  // bytes of the compressed file kept
        bool allText;      // everything but the check at the end is there
    };
    const Case cases[] = {
        {"the first two bytes only", 2, false},
        {"the header only", 10, false},
        {"cut a third of the way", whole.size() / 3, false},
        {"cut in the middle", whole.size() / 2, false},
        {"the trailer missing", whole.size() - 8, true},
        {"the last byte missing", whole.size() - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = whole.substr(0, c.keep);
        const TempLog file(cut);
        const Loaded got = LoadFile(file.Path());
        EXPECT_EQ(got.error, "Error reading compressed file: " + file.Path() + ": the data ends part way");
        // What was read up to the cut is kept, exactly as a plain file ending there gives it.
        const std::string decoded = DecodedText(cut);
        EXPECT_EQ(decoded.size() == text.size(), c.allText);
        ExpectSame(got, LoadText(decoded));
    }
}

TEST(GzipLogs, DamagedDataKeepsTheTextBeforeTheDamageThenNamesTheFile) {
    const std::string text = ReadFixture("report_sites.log");
    const std::string whole = Gzip(text);
    const auto flipped = [&](std::size_t at, char with) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ with);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;  // after the file name; empty: read without error
        std::string kept;    // the text whose records are kept
    };
    const std::string damaged = ": the data is damaged (";
    const Case cases[] = {
        {"checksum wrong", flipped(whole.size() - 8, 1), damaged + "incorrect data check)", text},
        {"length wrong", flipped(whole.size() - 2, 1), damaged + "incorrect length check)", text},
        {"compression method unknown", flipped(2, 1), damaged + "unknown compression method)", ""},
        {"deflate data damaged early", flipped(12, 0x5a), damaged, DecodedText(flipped(12, 0x5a))},
        {"other bytes after the data", whole + "junk", damaged + "unknown data after the compressed data)",
         text},
        {"zero bytes after the data", whole + std::string(700, '\0'), "", text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempLog file(c.bytes);
        const Loaded got = LoadFile(file.Path());
        if (c.reason.empty()) {
            EXPECT_EQ(got.error, "");
        } else {
            // The reason names zlib's finding; an early damage may be found in more than one way.
            const std::string prefix = "Error reading compressed file: " + file.Path() + c.reason;
            EXPECT_EQ(got.error.substr(0, prefix.size()), prefix);
        }
        ExpectSame(got, LoadText(c.kept));
    }
}

TEST(GzipLogs, DamageKeepsWhatWasLoadedBeforeAndWhatCameBeforeIt) {
    const std::string first = ReadFixture("merge_a.log");
    const std::string second = ReadFixture("merge_b.log");
    std::string damaged = Gzip(second);
    damaged[damaged.size() - 6] = static_cast<char>(damaged[damaged.size() - 6] ^ 0x10);  // the checksum
    const TempLog file(damaged);

    PromptRecorder recorder;
    TBrelLogParser parser(Locale::Default(), recorder.Callback());
    TAlSiteList sites;
    parser.ParseFile(FixturePath("merge_a.log"), sites);
    EXPECT_TRUE(ThrowsMessage(
        [&] { TBrelLogParser(Locale::Default()).ParseFile(file.Path(), sites); },
        "Error reading compressed file: " + file.Path() + ": the data is damaged (incorrect data check)"));

    // As Open then Add of the two plain logs.
    TAlSiteList want;
    TBrelLogParser(Locale::Default()).ParseText(first, want);
    TBrelLogParser(Locale::Default()).ParseText(second, want);
    EXPECT_EQ(DumpModel(sites), DumpModel(want));
}

TEST(GzipLogs, CancelAtAPromptStopsBeforeTheDamageMatters) {
    const std::string text = ReadFixture("errors.log");
    std::string damaged = Gzip(text);
    damaged[damaged.size() - 8] = static_cast<char>(damaged[damaged.size() - 8] ^ 1);
    const TempLog file(damaged);
    const Loaded got = LoadFile(file.Path(), 2);
    EXPECT_EQ(got.error, "");
    ExpectSame(got, LoadText(text, 2));
    EXPECT_EQ(got.prompts.size(), 2u);
}

}  // namespace
}  // namespace kelvane
