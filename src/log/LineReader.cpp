#include "log/LineReader.h"

#include <cstring>

#include "log/GzipReader.h"
#include "platform/TextScan.h"

namespace kelvane {

LineReader::LineReader(FileReader& file, std::uint64_t offset, std::uint64_t limit, std::size_t blockSize)
    : file_(&file),
      positioned_(offset != 0 || limit != kNoLimit),
      offset_(offset),
      remaining_(limit),
      buf_(blockSize < 256 ? 256 : blockSize) {
    data_ = buf_.data();
}

LineReader::LineReader(GzipReader& source, std::size_t blockSize)
    : gzip_(&source), buf_(blockSize < 256 ? 256 : blockSize) {
    data_ = buf_.data();
}

LineReader::LineReader(std::string_view text)
    : data_(text.data()), end_(text.size()), eof_(true), bytesRead_(text.size()) {}

void LineReader::Unread(std::string_view bytes) {
    if (bytes.empty() || file_ == nullptr) return;
    if (buf_.size() < end_ + bytes.size()) buf_.resize(end_ + bytes.size());
    std::memmove(buf_.data() + bytes.size(), buf_.data(), end_);
    std::memcpy(buf_.data(), bytes.data(), bytes.size());
    data_ = buf_.data();
    end_ += bytes.size();
    bytesRead_ += bytes.size();
}

void LineReader::Ensure(std::size_t want) {
    if (end_ - pos_ >= want || eof_ || (file_ == nullptr && gzip_ == nullptr)) return;
    // Move the unread tail to the front, then read until enough is there.
    if (pos_ > 0) {
        std::memmove(buf_.data(), data_ + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    while (end_ - pos_ < want && !eof_) {
        std::size_t room = buf_.size() - end_;
        if (remaining_ < room) room = static_cast<std::size_t>(remaining_);
        if (room == 0) {
            eof_ = true;
            break;
        }
        const std::size_t n = gzip_         ? gzip_->Read(buf_.data() + end_, room)
                              : positioned_ ? file_->ReadAt(offset_, buf_.data() + end_, room)
                                            : file_->Read(buf_.data() + end_, room);
        if (n == 0) {
            eof_ = true;
        } else {
            end_ += n;
            bytesRead_ += n;
            offset_ += n;
            if (remaining_ != kNoLimit) remaining_ -= n;
        }
        // A compressed file counts what it took from the file, also when that gave no more text.
        if (gzip_) bytesRead_ = gzip_->CompressedBytesRead();
    }
}

bool LineReader::Refill() {
    if (file_ == nullptr && gzip_ == nullptr) return false;
    pos_ = end_ = 0;
    Ensure(1);
    return end_ > 0;
}

bool LineReader::NextSlow(std::string_view& line) {
    maskValid_ = false;  // the position moves here, and the buffer may move under it
    // Skip blanks, tabs and newlines before the line, counting the newlines. The loop works on
    // copies of the position and count, stored back once it stops.
    for (;;) {
        std::size_t pos = pos_;
        const std::size_t end = end_;
        std::int32_t lineNo = lineNo_;
        bool refill = true;
        while (pos < end) {
            const char c = data_[pos];
            if (static_cast<unsigned char>(c) > ' ') {
                refill = false;
                break;
            }
            if (c == ' ' || c == '\t') {
                ++pos;
            } else if (c == '\n') {
                ++pos;
                ++lineNo;
            } else if (c == '\r') {
                if (pos + 1 == end) break;  // whether a newline follows is in the next block
                if (data_[pos + 1] != '\n') {
                    refill = false;
                    break;  // a lone carriage return is an ordinary character
                }
                pos += 2;
                ++lineNo;
            } else {
                refill = false;
                break;
            }
        }
        pos_ = pos;
        lineNo_ = lineNo;
        if (!refill) break;
        if (pos_ == end_) {
            if (!Refill()) return false;
            continue;
        }
        // A carriage return at the end of the block: bring in what follows it.
        Ensure(2);
        if (end_ - pos_ >= 2) continue;
        break;  // the input ends with a lone carriage return: it makes a line of its own
    }

    // Enough for a full line and its CR LF, unless the input ends first.
    if (end_ - pos_ < kMaxLine + 2) Ensure(kMaxLine + 2);
    const char* p = data_ + pos_;
    const std::size_t avail = end_ - pos_;
    const std::size_t window = avail < kMaxLine + 1 ? avail : kMaxLine + 1;
    ++lineNo_;
    if (const std::size_t k = FindByte(p, window, '\n'); k < window) {
        const std::size_t len = (k > 0 && p[k - 1] == '\r') ? k - 1 : k;
        line = std::string_view(p, len);
        pos_ += k + 1;
        return true;
    }
    if (avail <= kMaxLine) {
        // The input ends within the line.
        line = std::string_view(p, avail);
        pos_ = end_;
        return true;
    }
    // An over-long line: keep its first characters and skip the rest of the physical line.
    // The kept text must survive the refills below, so it is copied aside.
    overflow_.assign(p, kMaxLine);
    pos_ += kMaxLine;
    for (;;) {
        if (pos_ == end_ && !Refill()) break;
        const void* nl = std::memchr(data_ + pos_, '\n', end_ - pos_);
        if (nl) {
            pos_ = static_cast<std::size_t>(static_cast<const char*>(nl) - data_) + 1;
            break;
        }
        pos_ = end_;
    }
    line = std::string_view(overflow_.data(), overflow_.size());
    return true;
}

}  // namespace kelvane
