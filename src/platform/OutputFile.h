#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvane {

// A file open for writing through the operating system, closed when it goes.
class OutputFile {
public:
    OutputFile() = default;
    // Takes over an open descriptor (POSIX) or HANDLE (Windows), given as an integer.
    explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
    ~OutputFile() { Close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Moves the open file to another owner.
    OutputFile(OutputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
    // Closes this file and takes over the other's.
    OutputFile& operator=(OutputFile&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            other.handle_ = kNoHandle;
        }
        return *this;
    }

    bool IsOpen() const { return handle_ != kNoHandle; }

    // Writes up to size bytes: the count written, or -1 with errno set (EIO on Windows).
    std::ptrdiff_t WriteSome(const char* data, std::size_t size);

    // Puts what was written on the disk itself; false when the system reports a failure.
    bool Flush();

    // Closes the file; false when closing reports a failure of an earlier write.
    bool Close();

    // The descriptor or HANDLE, as an integer.
    std::intptr_t Handle() const { return handle_; }

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
};

}  // namespace kelvane
