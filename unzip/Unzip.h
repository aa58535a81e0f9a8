#pragma once
// The ZIP reader's extract-all entry point, as the install engine uses it.
#include "ZipTypes.h"

// Unpacks every entry of the archive at zipPath under targetFolder (created
// if missing). True when the archive was opened and the target folder is in
// place, whatever happened to single entries.
bool UnzipToFolder(const wchar_t* zipPath, const wchar_t* targetFolder);

// UnzipToFolder for an archive in memory (`size` bytes at `data`: a resource
// of the running program, say), so that nothing but the entries is written.
bool UnzipMemoryToFolder(const void* data, uint32_t size, const wchar_t* targetFolder);

// What became of one entry (or, with index -1, of opening the archive).
struct UnzipEntryResult {
  int index;
  const wchar_t* name;  // null when the entry's information was unreadable
  bool isFolder;
  ZipStatus status;     // ZIPST_* (opening: also a negative ZCAT_* status)
  int detail;           // the catalog status or OS error behind it, 0 if none
};
typedef void (*UnzipReportFn)(void* context, const UnzipEntryResult& result);

// UnzipToFolder that also reports every entry's outcome (report may be null).
bool UnzipToFolderEx(const wchar_t* zipPath, const wchar_t* targetFolder, UnzipReportFn report,
                    void* context);

// The one way to make a folder with its missing parents: every prefix of
// path that ends at a separator ("\" or "/"; leading ones make no prefix),
// shortest first, then the whole path. True if path is a folder afterwards;
// a level that cannot be made fails every level below it, and the levels
// above stay. Null or empty: false.
bool CreateDirectoryTree(const wchar_t* path);

// True when the folder was made or a folder of that name already exists.
bool CreateDirectoryIfMissing(const wchar_t* path);
// Makes relative and its parents below base (which ends in a separator).
void CreateNestedFolders(const wchar_t* base, const wchar_t* relative);
