// Saving reports: the file bytes, replacing a previous report only when the new one is complete,
// writing devices, pipes and links in place, and the two error messages.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "reports/ReportWriter.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using test::ThrowsMessage;

// An empty folder of its own for each test, removed with everything in it afterwards.
class ReportWriterTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for the tests within one process. Removing the folder first clears what an earlier process
    // with the same id may have left.
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("kelvane_writer_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // One test takes write permission from the folder, and without it nothing inside could be
    // deleted, so the owner's rights are restored first. The calls take an error code, so a failed
    // clean-up is not thrown as an exception.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        // Windows deletes no read-only file: every file is made writable first.
        for (const auto& entry : fs::directory_iterator(dir_, ec))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Joining does not normalise the name, so parts such as ".." and a trailing slash reach the
    // writer as the test wrote them.
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // The names in the test's folder: a leftover temporary file shows up here.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
        return names;
    }

    // Binary mode keeps carriage returns visible on Windows too. A file that cannot be opened
    // reads as an empty string, so a test that expects an empty file must also check that it
    // exists.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the test goes on.
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path dir_;
};

TEST(ReportFileBytes, EveryLineEndsWithCarriageReturnAndLineFeed) {
    struct Case {
        ReportLines lines;
        std::string bytes;
    };
    // A report of no lines gives no bytes, while one empty line gives two. The last line gets its
    // line end like the others.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"Report,01/12/2006"}, "Report,01/12/2006\r\n"},
        {{"a", "", "b\tc"}, "a\r\n\r\nb\tc\r\n"},
        {{"Caf\xe9,\"x y\""}, "Caf\xe9,\"x y\"\r\n"},  // bytes kept as they are
    };
    for (const Case& c : cases) EXPECT_EQ(ReportFileBytes(c.lines), c.bytes);
}

TEST_F(ReportWriterTest, WritesANewFileAndReplacesAnOldOne) {
    const std::string path = PathOf("report.csv");
    ReportWriter().Save(path, ReportLines{"Site,Alarms", "North,SE"});
    EXPECT_EQ(Read(path), "Site,Alarms\r\nNorth,SE\r\n");

    // A shorter report leaves nothing of the longer one behind.
    ReportWriter().Save(path, ReportLines{"x"});
    EXPECT_EQ(Read(path), "x\r\n");

    // An empty report makes an empty file.
    ReportWriter().Save(path, ReportLines{});
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(Read(path), "");
    // Three saves must leave one name behind, so no temporary file outlives a successful save.
    EXPECT_EQ(Names(), std::set<std::string>{"report.csv"});
}

TEST_F(ReportWriterTest, ReplacingKeepsThePermissionBits) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows files carry a read-only attribute, not owner and group permission bits";
#endif
    const std::string path = PathOf("report.csv");
    Write(path, "old\r\n");
    // Owner read and write plus group read, 0640, is unlikely to be what a newly made file gets by
    // default, so a replacement that forgot to take over the old bits would show.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Text passed as a whole is written byte for byte; line ends are added just when the report is
    // passed as lines.
    ReportWriter().Save(path, std::string_view("new\r\n"));
    EXPECT_EQ(Read(path), "new\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReportWriterTest, FilesThatCannotBeCreatedAreNamedAsGiven) {
    fs::create_directory(dir_ / "folder");
    // The message must repeat the name exactly as the caller gave it, whether the parent folder is
    // missing or the name is that of a folder.
    const std::string cases[] = {
        PathOf("missing/report.csv"),
        PathOf("folder/../missing/./report.csv"),  // not normalised in the message
        PathOf("folder"),                          // a folder is not a file
        PathOf("folder/"),
    };
    for (const std::string& name : cases) {
        EXPECT_TRUE(
            ThrowsMessage([&] { ReportWriter().Save(name, ReportLines{"a"}); }, "Cannot create file " + name))
            << name;
    }
    // A refused save must leave no stray file either, next to the folder or inside it.
    EXPECT_EQ(Names(), std::set<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

// A write that gives up after some bytes: the operating system does not fail on demand.
ReportWriter::WriteFunction FailingAfter(std::size_t goodBytes, std::ptrdiff_t failure, int error) {
    // The count lives behind a shared pointer, so copies of the returned function go on from one
    // total. A new call of FailingAfter starts again at zero.
    auto written = std::make_shared<std::size_t>(0);
    return [=](OutputFile& out, const char* data, std::size_t size) -> std::ptrdiff_t {
        if (*written >= goodBytes) {
            errno = error;
            return failure;
        }
        // The last good write is cut to what is left of the allowance. With 100 good bytes and a
        // report of 10000, the first full-size request really writes 100 bytes and the next one
        // fails.
        const std::size_t n = std::min(size, goodBytes - *written);
        const std::ptrdiff_t done = out.WriteSome(data, n);
        if (done > 0) *written += static_cast<std::size_t>(done);
        return done;
    };
}

TEST_F(ReportWriterTest, AWriteFailingPartWayLeavesThePreviousReport) {
    struct Case {
        const char* name;
        std::ptrdiff_t failure;
        int error;
    };
    // A write that returns 0 makes no progress and must count as a failure like -1 does; simply
    // trying again would never end.
    const Case cases[] = {{"error", -1, EIO}, {"disk full", -1, ENOSPC}, {"nothing written", 0, 0}};
    const std::string report(10000, 'r');
    for (const Case& c : cases) {
        const std::string path = PathOf("report.csv");
        Write(path, "previous\r\n");
        EXPECT_TRUE(
            ThrowsMessage([&] { ReportWriter(FailingAfter(100, c.failure, c.error)).Save(path, report); },
                          "Stream write error"))
            << c.name;
        // The 100 bytes that did get out must not have touched the old report, and the partial
        // file must be gone.
        EXPECT_EQ(Read(path), "previous\r\n") << c.name;
        EXPECT_EQ(Names(), std::set<std::string>{"report.csv"}) << c.name;

        // Without a previous report there is no file at all afterwards.
        fs::remove(path);
        EXPECT_TRUE(
            ThrowsMessage([&] { ReportWriter(FailingAfter(100, c.failure, c.error)).Save(path, report); },
                          "Stream write error"))
            << c.name;
        EXPECT_TRUE(Names().empty()) << c.name;
    }
}

// A short write must be continued from where it stopped, and an interrupted one repeated, without
// losing or doubling bytes. The report has 45 bytes, so at 7 per call it takes at least seven good
// writes, with calls 3, 6 and 9 interrupted in between.
TEST_F(ReportWriterTest, ShortAndInterruptedWritesAreContinued) {
    int calls = 0;
    const ReportWriter writer([&](OutputFile& out, const char* data, std::size_t size) -> std::ptrdiff_t {
        if (++calls % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        return out.WriteSome(data, std::min<std::size_t>(size, 7));
    });
    const std::string path = PathOf("report.csv");
    const std::string report = ReportFileBytes({"Report,01/12/2006", "Start,01/11/2006", "", "Site"});
    writer.Save(path, report);
    EXPECT_EQ(Read(path), report);
}

TEST_F(ReportWriterTest, DevicesAreWrittenInPlaceAndReportFailures) {
#if defined(_WIN32)
    // NUL takes anything and stays a device; Windows has no device that fails every write.
    ReportWriter().Save("NUL", ReportLines{"a"});
    EXPECT_TRUE(Names().empty());
#else
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    EXPECT_TRUE(
        ThrowsMessage([] { ReportWriter().Save("/dev/full", ReportLines{"a"}); }, "Stream write error"));
    ReportWriter().Save("/dev/full", ReportLines{});  // nothing to write, nothing fails
    ReportWriter().Save("/dev/null", ReportLines{"a"});
    struct stat info {};
    // The device must still be a character device afterwards. Had the report been moved over its
    // name, a regular file would be found here; lstat looks at the name itself and follows no
    // link.
    ASSERT_EQ(::lstat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
#endif
}

TEST_F(ReportWriterTest, ALinkIsWrittenThroughAndStaysALink) {
#if defined(_WIN32)
    GTEST_SKIP() << "making a symbolic link on Windows needs a privilege ordinary users lack";
#endif
    const std::string target = PathOf("target.csv");
    const std::string link = PathOf("link.csv");
    // The old text is longer than the new one, so writing through the link without emptying the
    // target first would leave a tail behind.
    Write(target, "previous report, longer than the new one\r\n");
    fs::create_symlink(target, link);
    ReportWriter().Save(link, ReportLines{"new"});
    // Renaming a finished file onto the link would replace the link and leave the target old,
    // which this line and the next would both reveal.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "new\r\n");
    EXPECT_EQ(Names(), (std::set<std::string>{"link.csv", "target.csv"}));
}

TEST_F(ReportWriterTest, APipeIsWrittenInPlace) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows keeps named pipes in a namespace of their own, never among files";
#else
    const std::string path = PathOf("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe for writing waits until somebody opens it for reading, so the reader has to
    // run in its own thread before Save is called. It ends when the writer closes the pipe, and
    // the join must come before the received text is looked at.
    std::thread reader([&] { received = Read(path); });
    ReportWriter().Save(path, ReportLines{"a", "b"});
    reader.join();
    EXPECT_EQ(received, "a\r\nb\r\n");
    EXPECT_TRUE(fs::is_fifo(path));
#endif
}

// The permission cases mean nothing to the superuser, who may write anything (wine run as root
// included): whether a read-only file refuses this process is tried first.
bool ReadOnlyBinds(const std::string& path) { return !std::ofstream(path, std::ios::app).is_open(); }

TEST_F(ReportWriterTest, AReadOnlyReportIsNotReplaced) {
    const std::string path = PathOf("report.csv");
    Write(path, "kept\r\n");
    fs::permissions(path, fs::perms::owner_read);
    // The probe opens the file for appending, which does not empty it, so the content checked
    // below is still there.
    if (!ReadOnlyBinds(path)) GTEST_SKIP() << "permissions do not bind the superuser";
    // On POSIX systems, replacing a file by renaming needs write permission on the folder, not on
    // the file. The refusal must therefore come from looking at the old report's own permission.
    EXPECT_TRUE(
        ThrowsMessage([&] { ReportWriter().Save(path, ReportLines{"a"}); }, "Cannot create file " + path));
    EXPECT_EQ(Read(path), "kept\r\n");
}

TEST_F(ReportWriterTest, AWritableReportInAReadOnlyFolderIsWrittenInPlace) {
#if defined(_WIN32)
    GTEST_SKIP() << "a Windows folder's read-only attribute does not stop files being made in it";
#else
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
#endif
    const std::string path = PathOf("report.csv");
    Write(path, "previous report\r\n");
    // No new file can be made in the folder now, so a temporary file is out of the question, but
    // the existing report may still be opened and overwritten.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    ReportWriter().Save(path, ReportLines{"new"});
    EXPECT_EQ(Read(path), "new\r\n");
    // A report that does not exist yet has no such way out, since creating it needs write
    // permission on the folder.
    EXPECT_TRUE(ThrowsMessage([&] { ReportWriter().Save(PathOf("other.csv"), ReportLines{"a"}); },
                              "Cannot create file " + PathOf("other.csv")));
}

}  // namespace
}  // namespace kelvane
