#pragma once

// The log generator's output: lines are built in one large buffer that goes out in large blocks.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace kelvane::genlog {

class Output {
public:
    Output(std::FILE* file, bool crlf);

    void Text(std::string_view text) {
        std::memcpy(buf_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void Char(char c) { buf_[used_++] = c; }

    // Two digits, zero-padded.
    void Two(int v) {
        buf_[used_++] = static_cast<char>('0' + v / 10);
        buf_[used_++] = static_cast<char>('0' + v % 10);
    }

    void Number(std::uint64_t v) {
        char* p = buf_.data() + used_;
        used_ = static_cast<std::size_t>(std::to_chars(p, p + 20, v).ptr - buf_.data());
    }

    // Four upper-case hexadecimal digits.
    void Hex4(unsigned v) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4) buf_[used_++] = kDigits[(v >> shift) & 0xF];
    }

    // Ends the line; flushes when the buffer is nearly full. Lines are far shorter than the slack.
    void Eol() {
        Text(eol_);
        if (used_ >= kFlushAt) Flush();
    }

    // Writes out what the buffer holds; false once any write has failed.
    bool Flush();

    std::uint64_t BytesOut() const { return written_ + used_; }
    bool Failed() const { return failed_; }

private:
    static constexpr std::size_t kFlushAt = std::size_t{8} << 20;
    static constexpr std::size_t kCapacity = kFlushAt + (64 << 10);

    std::FILE* file_;
    std::string_view eol_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    bool failed_ = false;
};

}  // namespace kelvane::genlog
