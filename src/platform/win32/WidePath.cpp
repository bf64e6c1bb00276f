/*
 * Converts in two passes, one to count the UTF-16 units and one to fill them in.
 */
#include "platform/win32/WidePath.h"

#include <windows.h>

namespace kelvane {

std::wstring WidePath::From(const std::string& utf8) {
    // MultiByteToWideChar fails on a length of zero.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    if (count > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
    return wide;
}

}  // namespace kelvane
