#pragma once
// Replacing a file the user relies on (an installed program) whole or not at
// all. The new file is written beside the old one under its pending name,
// flushed, and checked by the caller; then one rename puts it in place of the
// old one. Whenever the process is cut off, the path holds the old file or
// the new one, never a part of either; what a cut leaves beside it is put
// right by RecoverSwap on the next run.
//
// Names beside a file `X`: "X.new", the new file until it is put in place;
// "X.old", the old file moved aside while it still runs (SwapMovingAside).
#include <windows.h>

namespace tov {

// The pending ("X.new") and aside ("X.old") names of `file`. False, with
// `out` empty, when `file` is not a full path or the name does not fit.
bool PendingPathOf(wchar_t (&out)[MAX_PATH], const wchar_t* file);
bool AsidePathOf(wchar_t (&out)[MAX_PATH], const wchar_t* file);

// Writes a copy of `source` as the new file `target`: every byte written and
// flushed to the disk, then the source's last-write time and attributes. An
// existing `target` is replaced. False when anything fails (an unreadable
// source, a full disk): then no file is left at `target`.
bool CopyFileWhole(const wchar_t* source, const wchar_t* target);

// Puts `pending` in place of `target` (which may be missing) by one rename
// that replaces it, written through to the disk; a read-only target is
// replaced too. False when the target cannot be replaced (a running
// program, say): `pending` and the target are then as they were, but for the
// target's read-only attribute.
bool SwapIntoPlace(const wchar_t* pending, const wchar_t* target);

// For a target that cannot be replaced because it is in use: Windows lets a
// running program be renamed, though not replaced. The target is renamed to
// `aside`, `pending` into its place, and `aside` is deleted at the next
// restart. False if that cannot be done, or the target is not a plain file
// (a folder, a link); the target is then back in place.
// (A cut between the two renames leaves the old file at `aside`, which
// RecoverSwap puts back.)
bool SwapMovingAside(const wchar_t* pending, const wchar_t* target, const wchar_t* aside);

// Puts right what an earlier run cut off left beside `target`: an old file
// left aside with no file at `target` is put back; a pending file is
// deleted; an aside file is deleted unless it still runs (it then goes at
// the next restart, as scheduled). True if no pending file is left.
bool RecoverSwap(const wchar_t* target);

}  // namespace tov
