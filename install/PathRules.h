#pragma once
// The one rule for the paths of an install (the install context's folders,
// and the uninstaller's, which come from them): a path is a full path below
// a root, or it is empty. A lookup that fails, or a joined path that does not
// fit in MAX_PATH, leaves the path empty, and an empty path means "no such
// folder". Nothing is ever put relative to the current drive or folder, or
// at a bare root.
#include <windows.h>

namespace tov {

// True for "X:\name..." and "\\server\share\name...": a full path that names
// something below a root. False for "", "\x", "C:x", "x", "C:\", "\\s\share"
// and the "\\?\" and "\\.\" forms.
bool IsFullPath(const wchar_t* path);

// Stores `folder`\`name` in `out` when `folder` is a full path and the whole
// result fits; otherwise `out` is empty and the result false.
bool JoinPath(wchar_t (&out)[MAX_PATH], const wchar_t* folder, const wchar_t* name);

// A shell folder by CSIDL number, not created if missing. False, and `out`
// empty, when the lookup fails or gives no full path (a lookup that fails
// may leave a partial path behind; it is never used).
bool GetShellFolder(int csidl, wchar_t (&out)[MAX_PATH]);

// Reads a text value (REG_SZ, or REG_EXPAND_SZ as the shell expands it) of a
// key under HKEY_LOCAL_MACHINE. False, and `value` empty, when the value is
// missing, of another type, or does not fit with its terminator: a cut-off
// path would name some other file.
bool ReadMachineString(const wchar_t* key, const wchar_t* name, wchar_t (&value)[MAX_PATH]);

// True if both name the same file or folder: equal ignoring case (as the
// file system compares names), or equal once both are turned into their long
// forms (one may be an 8.3 short path). Never true for an empty path.
bool SamePath(const wchar_t* a, const wchar_t* b);

// The last component of `path` (after the last backslash or slash).
const wchar_t* FileNameOf(const wchar_t* path);

}  // namespace tov
