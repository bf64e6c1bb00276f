// The file reader on POSIX systems: descriptors, fstat, read and pread, and poll for waiting reads.
#include "platform/FileReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/LoadCancelled.h"

namespace kelvane {

namespace {

// How long one wait for input lasts before the cancel flag is looked at again.
constexpr int kWaitSliceMs = 50;

[[noreturn]] void ThrowReadError(int error) {
    throw Exception(std::string("Read error: ") + std::strerror(error));
}

// Waits until fd has input (or its writer went away); false when the token fired first.
bool WaitReadable(int fd, const CancelToken* cancel) {
    for (;;) {
        if (cancel && cancel->IsCancelled()) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, cancel ? kWaitSliceMs : -1);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the read itself reports the failure
    }
}

// True for the device that /dev/null names, however it was reached (standard input, /dev/fd/0).
bool IsNullDevice(const struct stat& st) {
    struct stat null {};
    return ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == st.st_rdev;
}

}  // namespace

bool FileReader::RegularFileSize(const std::string& path, std::uint64_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool FileReader::Open(const std::string& path, const CancelToken* cancel) {
    Close();
    cancel_ = cancel;
    LoadCancelled::ThrowIfCancelled(cancel_);
    // Not blocking: opening a FIFO must not wait for its writer; reads wait instead, in slices.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    openFoundNothing_ = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
    if (fd < 0) return false;
    struct stat st {};
    // Text comes from files, pipes and terminals; folders and other devices are no logs, except the
    // null device, which reads as an empty stream as an empty file or an empty pipe does.
    const bool readable =
        ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
                                  (S_ISCHR(st.st_mode) && (::isatty(fd) || IsNullDevice(st))));
    if (!readable) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    regular_ = S_ISREG(st.st_mode);
    sizeAtOpen_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

std::uint64_t FileReader::CurrentSize() const {
    struct stat st {};
    if (!regular_ || ::fstat(static_cast<int>(handle_), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

FileIdentity FileReader::Identity() const {
    struct stat st {};
    if (handle_ == kNoHandle || ::fstat(static_cast<int>(handle_), &st) != 0) return {};
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

std::size_t FileReader::Read(char* data, std::size_t size) {
    const int fd = static_cast<int>(handle_);
    for (;;) {
        LoadCancelled::ThrowIfCancelled(cancel_);
        // A stream waits for input in slices; a regular file never blocks.
        if (!regular_ && !WaitReadable(fd, cancel_)) throw LoadCancelled();
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) ThrowReadError(errno);
    }
}

std::size_t FileReader::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
    for (;;) {
        LoadCancelled::ThrowIfCancelled(cancel_);
        const ssize_t n = ::pread(static_cast<int>(handle_), data, size, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) ThrowReadError(errno);
    }
}

void FileReader::Close() {
    if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
    regular_ = false;
    sizeAtOpen_ = 0;
}

}  // namespace kelvane
