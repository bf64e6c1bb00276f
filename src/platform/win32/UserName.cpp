/*
 * Fetches the user's name as UTF-16 and converts it to UTF-8 in two passes, one to measure and one
 * to fill.
 */
#include "platform/UserName.h"

#include <windows.h>

namespace kelvane {

std::string CurrentUserName() {
    wchar_t name[257];
    DWORD size = 257;
    // A size of 1 is the NUL alone, an empty name.
    if (!::GetUserNameW(name, &size) || size <= 1) return "unknown";
    const int wideCount = static_cast<int>(size - 1);  // size counts the terminating NUL
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, name, wideCount, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return "unknown";
    std::string utf8(static_cast<std::size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name, wideCount, utf8.data(), count, nullptr, nullptr);
    return utf8;
}

}  // namespace kelvane
