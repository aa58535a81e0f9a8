#pragma once
// Starting the installed product as the user would start it. The installer
// runs elevated; a program it starts itself would inherit its administrator
// token (no drag and drop from Explorer, none of the user's mapped drives,
// everything it opens elevated). The desktop shell runs as the user, so the
// product is started by the shell.
#include <windows.h>

namespace tov {

// Starts `path` (no arguments, in its own folder, as its links start it)
// through the desktop shell: the shell windows
// object gives the desktop's browser (FindWindowSW, SWC_DESKTOP), its active
// view gives the shell's dispatch object, and that object's ShellExecute
// starts the program in the shell's process, with the shell's token. False if
// any step fails (no shell running, say); whether the program then came up
// is not known. COM must be initialised on the calling thread.
bool StartThroughShell(const wchar_t* path, int show);

// Finds the shell's dispatch object ahead, on the thread that will start
// the product (the worker, while the window is up), so that after the click
// only the start itself remains: each step of the way is a call into the
// shell's process. Without a shell this does nothing.
void WarmUpShellStart();

// Starts the installed product at `path`, shown normally, not waited for:
// through the shell (`throughShell`; tests give one that fails), else, so
// that it always starts, as the installer's own child (RunProgram). False
// only if neither way started it.
using ShellStarter = bool (*)(const wchar_t* path, int show);
bool StartProduct(const wchar_t* path, ShellStarter throughShell = StartThroughShell);

}  // namespace tov
