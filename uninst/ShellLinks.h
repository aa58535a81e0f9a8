#pragma once
// Reading a shell link's target. COM must be initialised on the thread.
#include <windows.h>

namespace tov {

// Reads the target path stored in the link file `link` into `target`
// (MAX_PATH characters), as stored, without resolving it. False if the link
// cannot be loaded or holds no path.
bool ReadLinkTarget(const wchar_t* link, wchar_t (&target)[MAX_PATH]);

}  // namespace tov
