#pragma once
// Shell links of the install: the product and its uninstaller.
#include <windows.h>

namespace tov {

// Saves a shell link at `linkFile` to `target`, whose folder becomes the
// link's working folder; `arguments` may be null. An existing link of that
// name is replaced. True if the link file was saved. COM must be initialised
// on the calling thread.
bool CreateShortcut(const wchar_t* target, const wchar_t* linkFile, const wchar_t* arguments);

// Makes the shell's link object once and lets it go, saving nothing, so that
// the shell's COM server and the DLLs behind it are loaded before the user
// asks for the install: the first link would otherwise load them between
// the click and the product's window. `target` should name an
// existing file (the path is parsed as for a real link).
void WarmUpShortcuts(const wchar_t* target);

}  // namespace tov
