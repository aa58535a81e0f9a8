#pragma once
// Loading DLLs from the system folder only. An installer typically runs from
// a Downloads folder, where anything may lie beside it: a DLL that is not
// one of the system's known DLLs must never be looked for there.
#include <windows.h>

namespace tov {

// Limits the process's DLL search to the system folder (and removes the
// current folder from it). Call first thing in the entry point, before
// anything can load a DLL. False when the system offers neither way.
bool RestrictDllSearchToSystem();

// Loads `name` (a bare file name such as L"gdiplus.dll") from the system
// folder, never from the program's folder or the current folder. Null on
// failure. The caller frees it (or keeps it for the life of the process).
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace tov
