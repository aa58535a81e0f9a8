#pragma once
// File, process and desktop utilities of the install engine. Plain functions
// over UTF-16 paths shorter than MAX_PATH; none keeps state or shows anything.
#include <windows.h>

#include "FileRules.h"  // ClearFileAttributes, DeleteFileForce
#include "Unzip.h"

namespace tov {

// Creates the folder and its missing parents: the ZIP reader's rule, the
// one for every folder chain (Unzip.h).
using ::CreateDirectoryTree;

// The i-th number of a series of fresh names that starts at `first` (a tick
// count, say). Counted in unsigned, so that it wraps past INT_MAX to negative
// numbers instead of overflowing.
inline int FreshNumber(int first, int i) {
  return static_cast<int>(static_cast<unsigned>(first) + static_cast<unsigned>(i));
}

// True if a new file can be created in the folder. The probe file has a
// fresh name and is created only if no file of that name exists, so nothing
// already in the folder is ever touched; it is deleted as it is closed.
bool IsDirectoryWritable(const wchar_t* folder);

// Deletes the folder with everything in it, read-only and hidden entries
// included. Links (junctions, symbolic links) inside the tree, and the folder
// itself when it is a link, are removed themselves; what they point to is
// left alone. True if the folder (or the link) was removed.
bool DeleteDirectoryTree(const wchar_t* folder);

// The running copies of a program: every process other than the calling one
// whose executable path begins with `path` (compared case-insensitively,
// character for character, each path in its long form, so that a copy
// started through a short 8.3 name counts too), so that a copy moved aside
// under a longer name (FileSwap.h) counts too. A process whose executable
// path cannot be read whole never counts. This is the one rule; the
// functions below use it.

// True if a copy of `path` runs (false for a null or empty path, or when the
// process list cannot be read).
bool IsProgramRunning(const wchar_t* path);

// Asks the running copies of `path` to end, the way Windows asks programs
// for an update, so that they can save their work. Every copy is asked
// before any is waited for, each from a thread of its own, so that one
// that takes its time does not use up another's: WM_QUERYENDSESSION to each
// of its top-level windows and, if all of them agree, WM_ENDSESSION (TRUE),
// both with ENDSESSION_CLOSEAPP; where some agreed and another refused or
// did not answer, the ones that agreed are told that nothing ends
// (WM_ENDSESSION, FALSE). Every send has a time-out within `timeoutMs`, and
// none a time-out of 0 (which Wine takes as no limit). Then all copies are
// waited for together, up to `timeoutMs` from the start in all; one that
// refused, did not answer or has no window gets that wait too (it may be
// asking its user to save).
//
// A copy still running then is left running: it may be saving, or asking
// its user, and ending it would lose that work. Only for a program that
// holds no work of the user's (the install's own uninstaller) does the
// caller ask for EndByForce: what still runs is then ended by force and
// waited for up to `timeoutMs` more.
enum class IfStillRunning { Leave, EndByForce };
enum class EndResult {
  NothingRan,    // no copy ran (or path is null or empty, or the process
                 // list cannot be read)
  EndedAsked,    // every copy ended by itself once asked
  EndedByForce,  // some had to be ended by force (EndByForce); all are gone
  StillRunning,  // some are still there when the wait is over
};
EndResult EndProcessesByPath(const wchar_t* path, DWORD timeoutMs, IfStillRunning ifStill);

// Starts the program at `path` (no arguments), quoted on its command line so
// that a path with blanks can name no other program, with the show command
// given and the caller's current folder. With waitMs 0: true once started.
// Otherwise true only if it ended within waitMs. False if it could not be
// started.
bool RunProgram(const wchar_t* path, int show, DWORD waitMs);

// Tells all top-level windows that settings changed, from a short thread of
// its own (WM_WININICHANGE, at most 5 s per window, hung windows skipped).
void BroadcastSettingChangeAsync();

}  // namespace tov
