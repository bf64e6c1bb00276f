#pragma once

// What the record tests share: a folder of their own for real SQLite files, records at fixed times,
// and a way to run a case as an ordinary user (file permissions do not bind the superuser).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/DateTime.h"
#include "store/RecordStore.h"

namespace kelvane::store_test {

// A moment of 17 November 2006.
inline TDateTime At(int hour, int minute = 0, int day = 17) {
    return EncodeDate(2006, 11, day) + EncodeTime(hour, minute, 0, 0);
}

inline NewRecord Note(const std::string& site, const std::string& text, TDateTime written) {
    NewRecord record;
    record.kind = RecordKind::Note;
    record.site = site;
    record.text = text;
    record.written = written;
    record.author = "operator";
    return record;
}

inline NewRecord OverdueAck(const std::string& site, TDateTime seen, TDateTime written) {
    NewRecord record = Note(site, "known, engineer booked", written);
    record.kind = RecordKind::Acknowledgement;
    record.seen = seen;
    return record;
}

inline NewRecord CodeAck(const std::string& site, int unit, CodeKind kind, int code, TDateTime seen,
                         TDateTime written) {
    NewRecord record = OverdueAck(site, seen, written);
    record.unit = unit;
    record.codeKind = kind;
    record.code = code;
    return record;
}

inline NewRecord Suspension(const std::string& site, TDateTime from, TDateTime until, TDateTime written) {
    NewRecord record = Note(site, "refit", written);
    record.kind = RecordKind::Suspension;
    record.from = from;
    record.until = until;
    return record;
}

// The whole content of a file, as bytes.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs body in a child process as an ordinary user (nobody) when this one is the superuser, so that
// permissions bind; the body returns what went wrong, empty for nothing. Returns the same.
inline std::string AsOrdinaryUser(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string failure;
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            failure = "cannot become an ordinary user";
        } else {
            try {
                failure = body();
            } catch (const std::exception& e) {
                failure = std::string("thrown: ") + e.what();
            }
        }
        const ssize_t written = ::write(fds[1], failure.data(), failure.size());
        ::_exit(written == static_cast<ssize_t>(failure.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string failure;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        failure.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failure += " (the child did not end normally)";
    return failure;
}

// A test with a folder of its own (readable by every user) for its record files.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvane_store_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::permissions(dir_, std::filesystem::perms::all);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

}  // namespace kelvane::store_test
