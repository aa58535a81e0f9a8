#pragma once
// Ending the installed product before its file is removed.
#include <windows.h>

namespace tov {

// Ends every process whose executable is exactly `exePath` (same file, not
// merely a path that begins the same way) and waits up to `timeoutMs` for
// them to end. The calling process is never ended. Returns the number of
// processes ended, or -1 if the process list could not be read.
int EndProcessesOf(const wchar_t* exePath, DWORD timeoutMs);

}  // namespace tov
