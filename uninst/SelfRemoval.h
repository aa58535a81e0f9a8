#pragma once
// Removing the uninstaller's own file, which cannot be deleted while it runs.
//
// The technique: the uninstaller copies itself into a fresh folder under the
// temporary directory and starts the copy with the switch below, a handle
// to its own process (inherited, so it cannot name another process) and its
// own path. The copy waits for that process to end, deletes the file (only
// an "UnInst.exe") and then its folder, only if empty. The copy cannot
// delete itself either: it leaves itself and its folder to be removed at
// the next restart (MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT, which
// needs the administrator rights that the uninstaller runs with). Nothing
// outside these three paths and the copy's own folder is touched.
#include <windows.h>

namespace tov {

// Marks the command line of the copy: "/RemoveAfter HANDLE PATH".
constexpr const wchar_t* kRemoveAfterSwitch = L"/RemoveAfter";

// Starts the copy that removes `selfPath` (this program's file) and its
// folder once this process has ended. True if the copy runs. On failure
// nothing is left behind in the temporary folder.
bool StartSelfRemoval(const wchar_t* selfPath);

// Outcome of the copy's work; also the copy's exit code.
enum SelfRemovalResult : int {
  kSelfRemoved = 0,           // the target is gone now
  kSelfRemovalAtRestart = 1,  // the target goes at the next restart
  kSelfRemovalRefused = 2,    // not the arguments of StartSelfRemoval; nothing touched
};

// The copy's work: waits on the process handle given as decimal text, then
// removes `target` and its folder if empty (at the next restart if the file
// is still in use).
SelfRemovalResult RunSelfRemoval(const wchar_t* processHandle, const wchar_t* target);

// Fallback when no copy can run: removal of `path` and then its folder (if
// empty by then) at the next restart. True if it was scheduled.
bool RemoveAtRestart(const wchar_t* path);

}  // namespace tov
