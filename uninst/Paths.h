#pragma once
// Path comparison for the uninstaller's ownership checks.
#include <windows.h>

namespace tov {

// True if both name the same file or folder: equal ignoring case (as the
// file system compares names), or equal once both are turned into their long
// forms (one may be an 8.3 short path). Never true for an empty path.
bool SamePath(const wchar_t* a, const wchar_t* b);

// The last component of `path` (after the last backslash or slash).
const wchar_t* FileNameOf(const wchar_t* path);

}  // namespace tov
