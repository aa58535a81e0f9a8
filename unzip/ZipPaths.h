#pragma once
// Path helpers of the reader: joining into MAX_PATH buffers without cutting,
// and the test that keeps entry names inside the target folder.
#include <stddef.h>

inline bool IsZipSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// buf = a followed by b. False (buf then empty) when the whole does not fit
// cap units with its terminator: a cut-off path would name another file.
bool ZipJoinPath(wchar_t* buf, size_t cap, const wchar_t* a, const wchar_t* b);

// True when the entry name (or the folder part of a relative target),
// appended to a folder path that ends in a separator, names something inside
// that folder; the one test of that for the reader. Refused: an empty name, a
// leading "/" or "\", any ":" (drive letters and alternate data streams), a
// ".." component with either separator (and look-alikes of it that Windows
// trims to "..", such as "..." or ".. "), and reserved device names (CON,
// NUL, COM1, ...), which open a device instead of a file.
bool IsContainedEntryName(const wchar_t* name);
