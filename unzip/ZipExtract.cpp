// Writing one entry out: the reader's Extract and the folder chain it makes
// for relative targets.
#include <stdlib.h>
#include <wchar.h>

#include "Unzip.h"
#include "ZipPaths.h"
#include "ZipPlatform.h"
#include "ZipReader.h"

void CreateNestedFolders(const wchar_t* base, const wchar_t* relative) {
  if (!relative || !relative[0] || !base || !base[0]) return;
  // a/b/c makes base+a, base+a/b, base+a/b/c. A joined path that does not
  // fit is not made at all (never cut short).
  wchar_t joined[MAX_PATH];
  if (ZipJoinPath(joined, MAX_PATH, base, relative)) CreateDirectoryTree(joined);
}

ZipStatus CZipReader::Extract(int index, const wchar_t* targetPath) {
  if (!catalog) return ZIPST_BAD_ARGUMENT;
  if (catalog->HasOpenEntry()) CZipCatalog::CloseEntry(catalog);
  if (index < 0 || static_cast<uint32_t>(index) >= catalog->EntryCount()) return ZIPST_BAD_ARGUMENT;
  lastDetail = 0;
  if (!PositionOn(index)) {
    lastDetail = ZCAT_END_OF_LIST;  // the walk cannot reach this entry
    return ZIPST_BAD_LOCAL_HEADER;
  }
  ZipEntryInfo info;
  ZipStatus st = GetEntry(index, &info);
  if (st != ZIPST_OK) return st;  // the record would not be filled

  if (info.attributes & FILE_ATTRIBUTE_DIRECTORY) {
    wchar_t name[MAX_PATH];
    if (!NarrowToWide(kZipWideNameUnits, info.name, name)) return ZIPST_NAME_TOO_LONG;
    if (!IsContainedEntryName(name)) return ZIPST_UNSAFE_NAME;
    CreateNestedFolders(baseFolder, name);
    return ZIPST_OK;
  }

  if (!targetPath) return ZIPST_BAD_ARGUMENT;
  if (wcslen(targetPath) >= MAX_PATH) return ZIPST_NAME_TOO_LONG;  // never cut short
  const wchar_t* lastSep = nullptr;
  for (const wchar_t* p = targetPath; *p; ++p)
    if (IsZipSeparator(*p)) lastSep = p;
  if (lastSep) {
    wchar_t folder[MAX_PATH];
    size_t n = static_cast<size_t>(lastSep - targetPath);
    wmemcpy(folder, targetPath, n);
    folder[n] = L'\0';
    // Folders are made only for a folder part that stays below the base
    // folder, by the rule for entry names: never for an absolute one, nor
    // for one with a ".." component, trailing or not.
    if (IsContainedEntryName(folder)) CreateNestedFolders(baseFolder, folder);
  }

  // Allocated before the file exists, so that a failure here leaves none.
  unsigned char* buffer = static_cast<unsigned char*>(malloc(kZipBlockSize));
  if (!buffer) return ZIPST_NO_MEMORY;
  ZipFileHandle file = zipos::CreateForWrite(targetPath, info.attributes);
  if (!zipos::IsValid(file)) {
    lastDetail = static_cast<int>(zipos::LastError());
    free(buffer);
    return ZIPST_OPEN_FAILED;
  }

  bool failed = false;
  st = CZipCatalog::OpenEntry(catalog);
  if (st != ZCAT_OK) {
    failed = true;
    lastDetail = st;
  }
  while (!failed) {
    int n = CZipCatalog::ReadEntry(catalog, buffer, kZipBlockSize);
    if (n < 0) {
      failed = true;
      lastDetail = n;
    } else if (n == 0) {
      break;  // the declared size was produced
    } else if (!zipos::Write(file, buffer, static_cast<uint32_t>(n))) {
      failed = true;
      lastDetail = static_cast<int>(zipos::LastError());
    }
  }
  if (catalog->HasOpenEntry()) {
    // Only a fully read entry reaches here without a failure, so its CRC-32
    // is checked; a mismatch fails the entry like any corrupt data.
    st = CZipCatalog::CloseEntry(catalog);
    if (!failed && st != ZCAT_OK) {
      failed = true;
      lastDetail = st;
    }
  }
  if (!failed && zipos::IsDisk(file))
    zipos::SetTimes(file, &info.creationTime, &info.accessTime, &info.writeTime);
  zipos::Close(file);
  free(buffer);
  if (failed) {
    // No file that looks complete is left behind.
    zipos::DeleteFileForce(targetPath);
    return ZIPST_EXTRACT_FAILED;
  }
  return ZIPST_OK;
}
