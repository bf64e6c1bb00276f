// What differs on Windows: paths with drive letters, backslashes, UNC and extended-length forms;
// names outside ASCII, UTF-8 inside and UTF-16 at the system calls; a log that the poller holds open
// for writing while it is read and followed; standard input as '-' from a pipe or a file; reports
// with CR LF; recent-file paths compared without case. Built and run only in the Windows build
// (under wine on Linux).
#if defined(_WIN32)

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FollowTestSupport.h"
#include "platform/FilePath.h"
#include "platform/FileReader.h"
#include "platform/win32/WidePath.h"
#include "reports/ReportWriter.h"
#include "workspace/LogWorkspace.h"

namespace kelvane {
namespace {

using follow_test::Everything;
using follow_test::November;
using follow_test::Shown;

// UTF-8 text from UTF-16, the other way round from WidePath.
std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), count, nullptr, nullptr);
    return text;
}

// A folder of its own under the temporary folder, named through the wide calls, removed at the end.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH + 1];
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
        path_ = std::wstring(base, n) + L"kelvane_win_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                std::to_wstring(counter_++);
        ::CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() {
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name != L"." && name != L"..") ::DeleteFileW((path_ + L"\\" + name).c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(path_.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Wide() const { return path_; }
    // The UTF-8 path of a file in the folder, with backslashes as Windows writes them.
    std::string File(const std::wstring& name) const { return Utf8(path_ + L"\\" + name); }

private:
    static inline int counter_ = 0;
    std::wstring path_;
};

// Writes a whole file through the wide calls.
void WriteWide(const std::wstring& path, const std::string& bytes) {
    const HANDLE h =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(h);
}

// A whole file's bytes through the wide calls; "<missing>" when it cannot be opened.
std::string ReadWide(const std::wstring& path) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(h);
    return bytes;
}

std::string ReadAll(FileReader& file) {
    std::string all;
    char buffer[512];
    while (const std::size_t n = file.Read(buffer, sizeof buffer)) all.append(buffer, n);
    return all;
}

// Two attempts of a poller's log, with CR LF line ends as the poller writes them on Windows.
std::string Attempt(int day, const char* site, int online) {
    return std::string("*** [0042] ") + (day < 10 ? "0" : "") + std::to_string(day) +
           "/11/2006 09:00:00 Site: D:\\Logs\\" + site +
           "\\\r\nConnected 9600 baud\r\nOnline: " + std::to_string(online) + "\r\n";
}
const std::string kFirstPart = Attempt(1, "Ashford", 60) + Attempt(2, "Bury", 120);
const std::string kSecondPart = Attempt(17, "Ashford", 90) + Attempt(18, "Crewe", 45);

// What a whole load of the text gives, to compare a followed log with.
std::string WholeLoad(const std::string& text) {
    TempFolder folder;
    const std::string path = folder.File(L"whole.log");
    WriteWide(folder.Wide() + L"\\whole.log", text);
    LogWorkspace workspace(Locale::Default(), LogDateOrder::DMY, test::At(2006, 12, 1));
    workspace.Open(path, "whole.log");
    workspace.ApplyFilter(November());
    return Shown(*workspace.Sites());
}

// The same file named with a drive letter in either case, backslashes or slashes, the extended-length
// prefix, and as a relative path from the current folder: each opens the same bytes.
TEST(WindowsPaths, EveryFormOfALocalPathOpensTheSameFile) {
    TempFolder folder;
    WriteWide(folder.Wide() + L"\\Plant.log", kFirstPart);
    const std::string backslashed = folder.File(L"Plant.log");
    ASSERT_GE(backslashed.size(), 3u);
    ASSERT_EQ(backslashed.substr(1, 2), ":\\") << backslashed;

    std::string slashed = backslashed;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    std::string mixed = backslashed;
    mixed[2] = '/';
    std::string otherDriveCase = backslashed;
    otherDriveCase[0] = static_cast<char>(otherDriveCase[0] ^ 0x20);
    std::string otherNameCase = backslashed;
    otherNameCase.replace(otherNameCase.size() - 9, 9, "PLANT.LOG");

    wchar_t previous[MAX_PATH + 1];
    ::GetCurrentDirectoryW(MAX_PATH + 1, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.Wide().c_str()));
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"backslashes", backslashed},
        {"slashes", slashed},
        {"both", mixed},
        {"drive letter in the other case", otherDriveCase},
        {"name in the other case", otherNameCase},
        {"extended-length prefix", "\\\\?\\" + backslashed},
        {"relative with a backslash", ".\\Plant.log"},
        {"relative, no folder", "Plant.log"},
    };
    for (const Case& c : cases) {
        FileReader file;
        ASSERT_TRUE(file.Open(c.path)) << c.what << ": " << c.path;
        EXPECT_TRUE(file.IsRegular()) << c.what;
        EXPECT_EQ(ReadAll(file), kFirstPart) << c.what;
    }
    ::SetCurrentDirectoryW(previous);
}

// A UNC path reaches the system call as the user wrote it: a share that cannot be reached is a log
// that does not open, not a crash or a path read as another; a UNC path to this machine's own drive
// opens where the system offers administrative shares.
TEST(WindowsPaths, UncPathsPassUnchanged) {
    EXPECT_EQ(WidePath::From("\\\\server\\share\\log.txt"), L"\\\\server\\share\\log.txt");
    EXPECT_EQ(WidePath::From("\\\\?\\UNC\\server\\share\\log.txt"), L"\\\\?\\UNC\\server\\share\\log.txt");
    for (const char* path :
         {"\\\\kelvane-no-such-server\\share\\log.txt", "\\\\?\\UNC\\kelvane-no-such-server\\share\\log.txt",
          "//kelvane-no-such-server/share/log.txt"}) {
        FileReader file;
        EXPECT_FALSE(file.Open(path)) << path;
        EXPECT_FALSE(file.IsOpen()) << path;
        std::uint64_t size = 0;
        EXPECT_FALSE(FileReader::RegularFileSize(path, size)) << path;
    }
}

// Names in several scripts: the UTF-8 a path arrives in becomes the UTF-16 the wide calls take, for
// reading a log, for following it, and for writing a report beside it.
TEST(WindowsPaths, NamesOutsideAsciiReadAndWrite) {
    TempFolder folder;
    struct Case {
        const wchar_t* name;
        const char* utf8;
    };
    const Case cases[] = {
        {L"K\u00fchlhaus S\u00fcd.log",
         "K\xc3\xbchlhaus S\xc3\xbc"
         "d.log"},
        {L"\u0421\u043a\u043b\u0430\u0434.log", "\xd0\xa1\xd0\xba\xd0\xbb\xd0\xb0\xd0\xb4.log"},
        {L"\u51b7\u51cd\u5eab.log", "\xe5\x86\xb7\xe5\x87\x8d\xe5\xba\xab.log"},
        {L"\U0001F9CA ice.log", "\xf0\x9f\xa7\x8a ice.log"},  // outside the BMP: a surrogate pair
    };
    for (const Case& c : cases) {
        const std::wstring wide = folder.Wide() + L"\\" + c.name;
        const std::string utf8 = Utf8(folder.Wide()) + "\\" + c.utf8;
        EXPECT_EQ(WidePath::From(utf8), wide) << c.utf8;
        WriteWide(wide, kFirstPart);

        FileReader file;
        ASSERT_TRUE(file.Open(utf8)) << c.utf8;
        EXPECT_EQ(ReadAll(file), kFirstPart) << c.utf8;
        file.Close();

        LogWorkspace workspace(Locale::Default(), LogDateOrder::DMY, test::At(2006, 12, 1));
        workspace.Open(utf8, c.utf8);
        workspace.ApplyFilter(November());
        EXPECT_EQ(Shown(*workspace.Sites()), WholeLoad(kFirstPart)) << c.utf8;

        const std::wstring report = wide + L".csv";
        ReportWriter().Save(utf8 + ".csv", ReportLines{"Site,Online", "Ashford,60"});
        EXPECT_EQ(ReadWide(report), "Site,Online\r\nAshford,60\r\n") << c.utf8;
    }
    // Bytes that are not UTF-8 become U+FFFD rather than another name.
    EXPECT_EQ(WidePath::From("bad\xff.log"), L"bad\ufffd.log");
}

// The poller keeps its log open for writing, with whatever sharing it chose that allows readers, and
// goes on writing, renaming or deleting it while the log is read: opening must not fail for it, and
// continuing reads exactly what a whole load of the final file gives.
TEST(WindowsFiles, ALogHeldOpenForWritingIsReadAndFollowed) {
    struct Case {
        const char* what;
        DWORD writerShare;
    };
    const Case cases[] = {
        {"writer shares reading", FILE_SHARE_READ},
        {"writer shares reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"writer shares everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::wstring wide = folder.Wide() + L"\\poll.log";
        const HANDLE writer = ::CreateFileW(wide.c_str(), GENERIC_WRITE, c.writerShare, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE) << c.what;
        const auto write = [&](const std::string& text) {
            DWORD written = 0;
            ASSERT_TRUE(::WriteFile(writer, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
            ASSERT_EQ(written, text.size());
        };
        write(kFirstPart);

        LogWorkspace workspace(Locale::Default(), LogDateOrder::DMY, test::At(2006, 12, 1));
        workspace.Open(Utf8(wide), "poll.log");
        workspace.ApplyFilter(November());
        EXPECT_EQ(Shown(*workspace.Sites()), WholeLoad(kFirstPart)) << c.what;

        write(kSecondPart);
        const WorkspaceChange change = workspace.Continue();
        EXPECT_TRUE(change.listChanged) << c.what;
        workspace.ApplyFilter(November());
        EXPECT_EQ(Shown(*workspace.Sites()), WholeLoad(kFirstPart + kSecondPart)) << c.what;
        ::CloseHandle(writer);
    }

    // While our reader holds the log, the poller may still rename it away and delete it.
    TempFolder folder;
    const std::wstring wide = folder.Wide() + L"\\poll.log";
    WriteWide(wide, kFirstPart);
    FileReader file;
    ASSERT_TRUE(file.Open(Utf8(wide)));
    EXPECT_TRUE(::MoveFileExW(wide.c_str(), (wide + L".1").c_str(), 0)) << ::GetLastError();
    EXPECT_EQ(ReadAll(file), kFirstPart);
    EXPECT_TRUE(::DeleteFileW((wide + L".1").c_str())) << ::GetLastError();
}

// "-" reaches the core as /dev/stdin: standard input is read from a pipe (a command's output) and
// from a file (a redirection), whatever handle the process was given.
TEST(WindowsFiles, StandardInputFromAPipeAndFromAFile) {
    const HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(writeEnd, kFirstPart.data(), static_cast<DWORD>(kFirstPart.size()), &written, nullptr));
    ::CloseHandle(writeEnd);  // the writing command has ended
    ::SetStdHandle(STD_INPUT_HANDLE, readEnd);
    {
        FileReader file;
        ASSERT_TRUE(file.Open("/dev/stdin"));
        EXPECT_FALSE(file.IsRegular());
        EXPECT_EQ(ReadAll(file), kFirstPart);
    }
    ::CloseHandle(readEnd);

    TempFolder folder;
    const std::wstring wide = folder.Wide() + L"\\input.log";
    WriteWide(wide, kFirstPart + kSecondPart);
    const HANDLE input = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    ::SetStdHandle(STD_INPUT_HANDLE, input);
    {
        LogWorkspace workspace(Locale::Default(), LogDateOrder::DMY, test::At(2006, 12, 1));
        workspace.Open("/dev/stdin", "-");
        workspace.ApplyFilter(November());
        EXPECT_EQ(Shown(*workspace.Sites()), WholeLoad(kFirstPart + kSecondPart));
    }
    ::CloseHandle(input);
    ::SetStdHandle(STD_INPUT_HANDLE, saved);
}

// The null device reads as an empty log, by its name in any case and as redirected standard input,
// as /dev/null does elsewhere; a workspace opened on it holds no site, as after an empty pipe.
TEST(WindowsFiles, TheNullDeviceReadsAsEmpty) {
    for (const char* name : {"NUL", "nul", "\\\\.\\NUL"}) {
        FileReader file;
        ASSERT_TRUE(file.Open(name)) << name;
        EXPECT_FALSE(file.IsRegular()) << name;
        EXPECT_EQ(ReadAll(file), "") << name;
    }
    // Not every three-letter device is the null one, nor a name that only starts like it.
    FileReader other;
    EXPECT_FALSE(other.Open("NULL.log"));

    const HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE null = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(null, INVALID_HANDLE_VALUE);
    ::SetStdHandle(STD_INPUT_HANDLE, null);
    {
        LogWorkspace workspace(Locale::Default(), LogDateOrder::DMY, test::At(2006, 12, 1));
        workspace.Open("/dev/stdin", "-");
        ASSERT_NE(workspace.Sites(), nullptr);
        EXPECT_EQ(workspace.Sites()->Count(), 0);
    }
    ::CloseHandle(null);
    ::SetStdHandle(STD_INPUT_HANDLE, saved);
}

// A report file ends every line with CR LF, the last one too, and a line's own CR LF is not doubled by
// any text mode on the way.
TEST(WindowsFiles, ReportsAreWrittenWithCrLf) {
    TempFolder folder;
    ReportWriter().Save(folder.File(L"report.csv"), ReportLines{"a,b", "", "c"});
    EXPECT_EQ(ReadWide(folder.Wide() + L"\\report.csv"), "a,b\r\n\r\nc\r\n");
}

// Recent-file paths name one file however its case or slashes are written; other files stay apart.
TEST(WindowsPaths, SameFileComparesWithoutCaseAndSlashKind) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"C:\\Logs\\poll.log", "C:\\Logs\\poll.log", true},
        {"C:\\Logs\\poll.log", "c:\\logs\\POLL.LOG", true},
        {"C:\\Logs\\poll.log", "C:/Logs/poll.log", true},
        {"\\\\Server\\Share\\poll.log", "\\\\server\\SHARE\\Poll.log", true},
        {"C:\\Logs\\K\xc3\xbchl.log", "C:\\LOGS\\K\xc3\x9cHL.LOG", true},  // u and U with umlaut
        {"C:\\Logs\\poll.log", "C:\\Logs\\poll.log.1", false},
        {"C:\\Logs\\poll.log", "D:\\Logs\\poll.log", false},
        {"C:\\Logs\\poll.log", "C:\\Logs\\pol.log", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameFilePath(c.a, c.b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(SameFilePath(c.b, c.a), c.same) << c.b << " | " << c.a;
    }
}

}  // namespace
}  // namespace kelvane

#else  // POSIX

#include <gtest/gtest.h>

#include "platform/FilePath.h"

// On POSIX a file name is its bytes: another case or a backslash names another file.
TEST(PosixPaths, SameFileComparesBytes) {
    EXPECT_TRUE(kelvane::SameFilePath("/var/log/poll.log", "/var/log/poll.log"));
    EXPECT_FALSE(kelvane::SameFilePath("/var/log/poll.log", "/var/log/POLL.log"));
    EXPECT_FALSE(kelvane::SameFilePath("/var/log/poll.log", "\\var\\log\\poll.log"));
}

#endif
