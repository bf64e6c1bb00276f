// The platform's file reader and memory regions: what opens as a log and what is refused, sizes at
// opening and after growth, sequential and positioned reads, and regions that can be written whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/CancelToken.h"
#include "platform/FileReader.h"
#include "platform/LoadCancelled.h"
#include "platform/MemoryRegion.h"

namespace kelvane {
namespace {

using test::TempLog;

std::string ReadAll(FileReader& file, std::size_t block) {
    std::string all;
    std::vector<char> buffer(block);
    while (const std::size_t n = file.Read(buffer.data(), buffer.size())) all.append(buffer.data(), n);
    return all;
}

TEST(FileReader, WhatOpensAsALogAndWhatIsRefused) {
    TempLog log("*** header\nOnline: 5\n");
    const std::string folder = std::filesystem::temp_directory_path().string();
    struct Case {
        std::string path;
        bool opens;
        bool regular;
    };
    std::vector<Case> cases = {
        {log.Path(), true, true},
        {log.Path() + ".missing", false, false},
        {folder, false, false},
    };
#if !defined(_WIN32)
    cases.push_back({"/dev/null", true, false});   // reads as an empty stream, as an empty pipe does
    cases.push_back({"/dev/zero", false, false});  // any other device that is not a terminal
#else
    cases.push_back({"NUL", true, false});    // the null device, as /dev/null elsewhere
    cases.push_back({"COM1", false, false});  // a port, if there is one, is no log
#endif
    for (const Case& c : cases) {
        FileReader file;
        EXPECT_EQ(file.Open(c.path), c.opens) << c.path;
        EXPECT_EQ(file.IsOpen(), c.opens) << c.path;
        EXPECT_EQ(file.IsRegular(), c.regular) << c.path;
    }
}

TEST(FileReader, SizesSequentialAndPositionedReads) {
    const std::string text = "0123456789abcdefghij\nline two\n";
    TempLog log(text);
    FileReader file;
    ASSERT_TRUE(file.Open(log.Path()));
    EXPECT_EQ(file.SizeAtOpen(), text.size());
    EXPECT_EQ(file.CurrentSize(), text.size());

    // Positioned reads see the bytes at their offset, from any point, and nothing past the end.
    struct Case {
        std::uint64_t offset;
        std::size_t size;
        std::string expected;
    };
    const Case cases[] = {{0, 4, "0123"}, {10, 5, "abcde"}, {21, 100, "line two\n"}, {text.size(), 8, ""}};
    for (const Case& c : cases) {
        std::string got(c.size, '\0');
        got.resize(file.ReadAt(c.offset, got.data(), got.size()));
        EXPECT_EQ(got, c.expected) << c.offset;
    }
    // Sequential reads are not moved by the positioned ones.
    EXPECT_EQ(ReadAll(file, 7), text);

    // A growing file: the size at opening stays, the current size follows.
    std::ofstream(log.Path(), std::ios::binary | std::ios::app) << "more\n";
    EXPECT_EQ(file.SizeAtOpen(), text.size());
    EXPECT_EQ(file.CurrentSize(), text.size() + 5);
}

TEST(FileReader, ACancelledTokenStopsOpeningAndReading) {
    TempLog log("*** header\n");
    CancelToken cancel;
    FileReader file;
    ASSERT_TRUE(file.Open(log.Path(), &cancel));
    cancel.Cancel();
    char buffer[16];
    EXPECT_THROW(file.Read(buffer, sizeof buffer), LoadCancelled);
    EXPECT_THROW(file.ReadAt(0, buffer, sizeof buffer), LoadCancelled);
    FileReader other;
    EXPECT_THROW(other.Open(log.Path(), &cancel), LoadCancelled);
    EXPECT_FALSE(other.IsOpen());
}

TEST(FileReader, MovingKeepsTheOpenFile) {
    TempLog log("abc\n");
    FileReader first;
    ASSERT_TRUE(first.Open(log.Path()));
    FileReader second(std::move(first));
    EXPECT_TRUE(second.IsOpen());
    EXPECT_EQ(ReadAll(second, 2), "abc\n");
    second.Close();
    EXPECT_FALSE(second.IsOpen());
}

TEST(MemoryRegion, RegionsAreWritableWholeAndComeBack) {
    for (const std::size_t size : {MemoryRegion::kGranularity, 3 * MemoryRegion::kGranularity}) {
        auto* region = static_cast<unsigned char*>(MemoryRegion::Reserve(size));
        ASSERT_NE(region, nullptr);
        // The arena hands out blocks aligned to 64 bytes from the region's start.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region) % 4096, 0u);
        std::memset(region, 0xA5, size);
        EXPECT_EQ(region[0], 0xA5);
        EXPECT_EQ(region[size - 1], 0xA5);
        MemoryRegion::Release(region, size);
    }
}

}  // namespace
}  // namespace kelvane
