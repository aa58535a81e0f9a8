#pragma once
// DLLs of the system only. An installer typically runs from a Downloads
// folder, where anything may lie beside it: a DLL that is not one of the
// system's known DLLs must never be looked for there.
#include <windows.h>

namespace tov {

// Limits the process's DLL search to the system folder (and removes the
// current folder from it). Call first thing in the entry point, before
// anything can load a DLL. False when the system offers neither way.
bool RestrictDllSearchToSystem();

// Loads `name` (a bare file name such as L"gdiplus.dll") from the system
// folder, never from the program's folder or the current folder, whatever
// the process's search order. Null on failure. The caller frees it, or
// keeps it for the life of the process.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The function `name` of the loaded system DLL named `module` (a DLL the
// program imports, such as L"user32.dll"), typed `Fn`: the one way
// the programs call what only newer systems have. Null when the DLL or the
// function is absent.
template <class Fn>
Fn BindSystemFunction(const wchar_t* module, const char* name) {
  HMODULE dll = GetModuleHandleW(module);
  return dll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
}

}  // namespace tov
