#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CommaText.h"

namespace kelvane {

// Number of alarm codes (bits 0-15 of an alarm set), trip codes (bits 0-15 of a trip set) and
// link-error codes (bits 0-9 of an attempt's status).
inline constexpr int kAlarmCodeCount = 16;
inline constexpr int kTripCodeCount = 16;
inline constexpr int kLinkErrCodeCount = 10;

// The form in which a code is written.
enum class CodeText {
    Abbrev,  // for table cells: two letters for an alarm, up to three for a trip, three for a link error
    Short,   // a short name of at most eight characters (link errors: a short phrase)
    Long,    // the full name, as the log writes it
};

// The text of alarm code index (0-15) in a form; throws for any other index.
std::string AppAlarmStr(int index, CodeText form);

// The text of trip code index (0-15) in a form; throws for any other index.
std::string AppTripStr(int index, CodeText form);

// One text per set alarm bit in ascending bit order; an empty list for no bits.
StringList AppAlarmStrList(std::uint32_t bits, CodeText form);

// One text per set trip bit in ascending bit order; an empty list for no bits.
StringList AppTripStrList(std::uint32_t bits, CodeText form);

// The 16 alarm key lines: abbreviation, short and long name of each code as comma text.
StringList AppAlarmKeyList();

// The 16 trip key lines: abbreviation, short and long name of each code as comma text.
StringList AppTripKeyList();

// The bit of the first alarm name that begins with name; 0x0080 for an empty name; 0 when none matches.
int AppAlarmCode(std::string_view name);

// The first link-error code 1-9 whose text occurs in the line, else 0.
int AppLinkErrCode(std::string_view text);

// The texts of a link-error bit set in a form; empty for none. Bits above the last code are skipped.
StringList AppLinkErrStrList(std::uint32_t bits, CodeText form);

}  // namespace kelvane
