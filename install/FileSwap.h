#pragma once
// Replacing a file the user relies on (an installed program) whole or not at
// all. The new file is written beside the old one under its pending name,
// flushed, and checked by the caller; then one rename puts it in place of the
// old one. A cut at that point leaves the old file or the new one at the
// path, never a part of either. Only a swap that has to move the old file
// aside (SwapMovingAside) takes two renames, and between them the path holds
// neither: the old file is then under its aside name, and RecoverSwap on the
// next run (install or uninstall) puts it back. What else a cut leaves beside
// the path, RecoverSwap removes.
//
// Names beside a file `X`, made by an install only, so that nothing a user
// put there (an "X.new" or "X.old" kept as a backup, say) is ever taken for
// one of them:
//   "X.~tov.new"           the new file until it is put in place;
//   "X.~tovNNNNNNNNNNNNNNNN.old"  the old file moved aside while it still
//       runs; the N are sixteen upper-case hexadecimal digits, the time of the
//       move (UTC, in 100 ns units), so each move has a name of its own and a
//       later move the greater name.
#include <windows.h>

namespace tov {

// The pending name of `file`, and the aside name with number `number`.
// False, with `out` empty, when `file` is not a full path or the name does
// not fit.
bool PendingPathOf(wchar_t (&out)[MAX_PATH], const wchar_t* file);
bool AsidePathOf(wchar_t (&out)[MAX_PATH], const wchar_t* file, ULONGLONG number);

// Writes a copy of `source` as the new file `target`: every byte written and
// flushed to the disk, then the source's last-write time and attributes. An
// existing `target` is replaced. False when anything fails (an unreadable
// source, a full disk): then no file is left at `target`.
bool CopyFileWhole(const wchar_t* source, const wchar_t* target);

// Puts `source` at `target` as CopyFileWhole does, without writing it again
// where it can: on the same volume, `source` is flushed to the disk and
// renamed to `target`, which then takes its folder's security, as a new file
// there would (a moved file keeps the entries of the folder it came from),
// and keeps its attributes. On another volume it is copied. An existing
// `target` is replaced. False when anything fails: then no file is left at
// `target`, and `source`, if it was moved, is gone.
bool MoveFileWhole(const wchar_t* source, const wchar_t* target);

// Puts `pending` in place of `target` (which may be missing) by one rename
// that replaces it, written through to the disk; a read-only target is
// replaced too. One try: a target in use by a running program fails at once
// rather than be waited on (callers wait for a held file under the rule in
// FileRules.h). False when the target cannot be replaced: `pending` and the
// target are then as they were, but for the target's read-only attribute.
bool SwapIntoPlace(const wchar_t* pending, const wchar_t* target);

// For a target that cannot be replaced because it is in use: Windows lets a
// running program be renamed, though not replaced. The target is renamed to
// an aside name of its own (the time now, or past every aside name there if
// the clock is behind them), `pending` into its place, and the aside file is
// deleted at the next restart: a delete registered by one move never meets
// another move's file. False if that cannot be done, or the
// target is not a plain file (a folder, a link); the target is then back in
// place.
bool SwapMovingAside(const wchar_t* pending, const wchar_t* target);

// Renames `target` (a plain file: a program still running, say) to an aside
// name of its own, as SwapMovingAside does, and registers its delete at the
// next restart. False, with the target in place, if that cannot be done.
bool MoveAside(const wchar_t* target);

// Puts right what an earlier run left beside `target`: with no file at
// `target` and its pending file there (a cut between SwapMovingAside's two
// renames, the only thing that leaves both), the latest aside file is put
// back; the pending file is deleted; aside files are deleted unless they
// still run (they then go at the next restart, as registered). Only the
// names above are touched. True if no pending file is left.
bool RecoverSwap(const wchar_t* target);

// Deletes the aside files of `target` that can go (those of copies that no
// longer run), each tried once: one held stays for the next restart. True if
// none is left.
bool DeleteAsideFiles(const wchar_t* target);

}  // namespace tov
