#pragma once
// Shell links of the install: the product and its uninstaller.
#include <windows.h>

namespace tov {

// Saves a shell link at `linkFile` to `target`, whose folder becomes the
// link's working folder; `arguments` may be null. An existing link of that
// name is replaced. True if the link file was saved. COM must be initialised
// on the calling thread.
bool CreateShortcut(const wchar_t* target, const wchar_t* linkFile, const wchar_t* arguments);

}  // namespace tov
