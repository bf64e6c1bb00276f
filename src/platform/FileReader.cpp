/*
 * Exactly one reader owns an open handle at a time: a move takes it and leaves kNoHandle behind,
 * so the source no longer counts as open.
 */
#include "platform/FileReader.h"

#include <utility>

namespace kelvane {

// What every platform shares: ownership of the open file moves with the reader.

FileReader::~FileReader() { Close(); }

FileReader::FileReader(FileReader&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      regular_(other.regular_),
      console_(other.console_),
      sizeAtOpen_(other.sizeAtOpen_),
      position_(other.position_),
      cancel_(other.cancel_),
      openFoundNothing_(other.openFoundNothing_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        // The old handle would be lost once overwritten, so it is closed first; the check above
        // keeps a self-assignment from closing its own file.
        Close();
        handle_ = std::exchange(other.handle_, kNoHandle);
        regular_ = other.regular_;
        console_ = other.console_;
        sizeAtOpen_ = other.sizeAtOpen_;
        position_ = other.position_;
        cancel_ = other.cancel_;
        openFoundNothing_ = other.openFoundNothing_;
    }
    return *this;
}

}  // namespace kelvane
