/*
 * Gives fuzz targets their common tools: a failure report that aborts, typed reads from the input
 * bytes, a temporary file holding given bytes, a locale chosen by one byte, and hex text. The
 * FuzzInput readers share one position that only moves forward, so the order of reads decides
 * which bytes a value gets.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kelvane::fuzz {

void Fail(const char* file, int line, const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
    // abort() need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

std::uint8_t FuzzInput::Byte() {
    // Past the end the reads give 0 and the position stays put, so a short input still yields a
    // value.
    if (pos_ >= size_) return 0;
    return data_[pos_++];
}

std::uint16_t FuzzInput::U16() {
    // Separate statements fix the order of the two reads, low byte first: 34 12 gives 0x1234.
    const auto lo = static_cast<std::uint16_t>(Byte());
    const auto hi = static_cast<std::uint16_t>(Byte());
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t FuzzInput::U32() {
    const std::uint32_t lo = U16();
    const std::uint32_t hi = U16();
    return lo | (hi << 16);
}

double FuzzInput::RawDouble() {
    const std::uint64_t bits = U32() | (static_cast<std::uint64_t>(U32()) << 32);
    double value;
    // Copying the bits lets any pattern through, including NaN and the infinities.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string_view FuzzInput::Take(std::size_t n) {
    // Compares n with what is left, since pos_ + n could wrap for a huge n.
    const std::size_t count = n < size_ - pos_ ? n : size_ - pos_;
    const std::string_view text(reinterpret_cast<const char*>(data_) + pos_, count);
    pos_ += count;
    return text;
}

std::string_view FuzzInput::Rest() { return Take(size_ - pos_); }

ScratchFile::ScratchFile(std::string_view bytes) {
    // Unique within the run by the counter, and across runs by the clock.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = (std::filesystem::temp_directory_path() /
             ("kelvane-fuzz-" + std::to_string(stamp) + "-" + std::to_string(counter++)))
                .string();
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so a late write error shows in the check below.
    out.close();
    KELVANE_FUZZ_CHECK(out.good());
}

ScratchFile::~ScratchFile() {
    // With an error code, remove reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

// Bits 0-1 choose the date order and pattern, 2-4 the date separator, 5-6 the time separator and 7
// the decimal separator. 0x85 gives MDY, '-', ':' and ",", with the pattern M-d-yyyy.
Locale PickLocale(std::uint8_t selector) {
    static constexpr std::array<char, 8> kDateSeparators{'/', '-', '.', ' ', ':', ',', '\\', '\t'};
    static constexpr std::array<char, 4> kTimeSeparators{':', '.', ' ', 'h'};

    Locale locale;
    const char sep = kDateSeparators[(selector >> 2) & 7u];
    switch (selector & 3u) {
        case 0:
            locale.dateOrder = DateOrder::DMY;
            locale.shortDatePattern = "dd/MM/yyyy";
            break;
        case 1:
            locale.dateOrder = DateOrder::MDY;
            locale.shortDatePattern = "M/d/yyyy";
            break;
        case 2:
            locale.dateOrder = DateOrder::YMD;
            locale.shortDatePattern = "yyyy/MM/dd";
            break;
        default:
            locale.dateOrder = DateOrder::DMY;
            locale.shortDatePattern = "d/M/yy";
            break;
    }
    std::replace(locale.shortDatePattern.begin(), locale.shortDatePattern.end(), '/', sep);
    locale.dateSeparator = sep;
    locale.timeSeparator = kTimeSeparators[(selector >> 5) & 3u];
    locale.decimalSeparator = (selector & 0x80u) ? "," : ".";
    return locale;
}

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // A plain char may be negative, which would make a bad index into kDigits.
        const auto u = static_cast<unsigned char>(c);
        out.push_back(kDigits[u >> 4]);
        out.push_back(kDigits[u & 15u]);
    }
    return out;
}

}  // namespace kelvane::fuzz
