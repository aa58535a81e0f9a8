#pragma once
// Payload staging helpers.
#include <windows.h>

namespace tov {

// Makes a new, empty folder under `parent` (a path ending in a backslash)
// named by a signed decimal number: `first`, or the next numbers after it
// when folders or files of those names exist already, so that files left by
// an earlier run are never taken for this run's. Stores its path in `out`.
// False, with `out` empty, if no folder could be made. `security` (may be
// null: the default) is the new folder's descriptor.
bool CreateFreshNumberedFolder(const wchar_t* parent, int first, wchar_t (&out)[MAX_PATH],
                               PSECURITY_DESCRIPTOR security = nullptr);

}  // namespace tov
