#pragma once
// The ZIP reader's extract-all entry point, as the install engine uses it.

// Unpacks every entry of the archive at zipPath under targetFolder (created
// if missing). Returns 1 when the archive was opened and the target folder is
// in place, whatever happened to single entries; 0 otherwise.
int UnzipToFolder(const wchar_t* zipPath, const wchar_t* targetFolder);
