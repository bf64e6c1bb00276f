/*
 * Sets up the line buffer and empties it into the file; a short write marks the output failed for
 * good.
 */
#include "GenLogOutput.h"

namespace kelvane::genlog {

Output::Output(std::FILE* file, bool crlf) : file_(file), eol_(crlf ? "\r\n" : "\n") {
    buf_.resize(kCapacity);
}

bool Output::Flush() {
    if (used_ != 0 && std::fwrite(buf_.data(), 1, used_, file_) != used_) failed_ = true;
    written_ += used_;
    used_ = 0;
    return !failed_;
}

}  // namespace kelvane::genlog
