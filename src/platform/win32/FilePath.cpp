// Paths compared as Windows compares file names: CompareStringOrdinal ignoring case, the wide forms
// with every '/' read as '\'.
#include "platform/FilePath.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/WidePath.h"

namespace kelvane {

bool SameFilePath(const std::string& a, const std::string& b) {
    std::wstring wideA = WidePath::From(a);
    std::wstring wideB = WidePath::From(b);
    std::replace(wideA.begin(), wideA.end(), L'/', L'\\');
    std::replace(wideB.begin(), wideB.end(), L'/', L'\\');
    if (wideA.size() != wideB.size()) return false;
    if (wideA.empty()) return true;
    return ::CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                  static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace kelvane
