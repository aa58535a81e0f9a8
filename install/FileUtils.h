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
// character for character), so that a copy moved aside under a longer name
// (FileSwap.h) counts too. A process whose executable path cannot be read
// whole never counts. This is the one rule; the functions below use it.

// Ends the running copies of `path` by force, then waits up to `timeoutMs`
// for them.
enum class KillResult {
  NothingEnded,  // no process matched (or path is null or empty, or the
                 // process list cannot be read)
  Ended,         // every process ended was gone within timeoutMs
  TimedOut,      // some were still there when timeoutMs ran out
  WaitFailed,    // waiting for them failed
};
KillResult KillProcessesByPath(const wchar_t* path, DWORD timeoutMs);

// Ends the running copies of `path` the way Windows ends programs for an
// update, so that they can save their work: each copy is asked first,
// WM_QUERYENDSESSION and, if every one of its top-level windows agrees,
// WM_ENDSESSION (TRUE), both with ENDSESSION_CLOSEAPP and a time-out per
// window; a copy that refused, did not answer or has no window is not asked
// again. Every copy is given up to `timeoutMs` in all (asking included) to
// end; what still runs then is ended by force, and waited for up to
// `timeoutMs` more.
enum class EndResult {
  NothingRan,    // no copy ran (or path is null or empty, or the process
                 // list cannot be read)
  EndedAsked,    // every copy ended by itself once asked
  EndedByForce,  // some had to be ended by force; all are gone
  StillRunning,  // some are still there after the forced end's wait
};
EndResult EndProcessesByPath(const wchar_t* path, DWORD timeoutMs);

// Starts the program at `path` (no arguments), quoted on its command line so
// that a path with blanks can name no other program, with the show command
// given and the caller's current folder. With waitMs 0: true once started.
// Otherwise true only if it ended within waitMs. False if it could not be
// started.
bool RunProgram(const wchar_t* path, int show, DWORD waitMs);

// Writes resource (type, id) of this executable to `file`, replacing it.
// True if the whole resource was written; a partial file is removed.
bool WriteResourceToFile(const wchar_t* file, const wchar_t* type, int id);

// Tells all top-level windows that settings changed, from a short thread of
// its own (WM_WININICHANGE, at most 5 s per window, hung windows skipped).
void BroadcastSettingChangeAsync();

}  // namespace tov
