// Extract-all: every entry of an archive into a target folder, entries whose
// names would leave the folder refused.
#include <wchar.h>

#include "Unzip.h"
#include "ZipPaths.h"
#include "ZipPlatform.h"
#include "ZipReader.h"

namespace {

void Report(UnzipReportFn report, void* context, int index, const wchar_t* name, bool isFolder,
            ZipStatus status, int detail) {
  if (!report) return;
  UnzipEntryResult r = {index, name, isFolder, status, detail};
  report(context, r);
}

}  // namespace

bool CreateDirectoryIfMissing(const wchar_t* path) {
  return zipos::CreateDir(path) != zipos::kDirFailed;
}

bool CreateDirectoryTree(const wchar_t* path) {
  if (!path || !path[0]) return false;
  size_t len = wcslen(path);
  if (len >= MAX_PATH) return false;
  wchar_t prefix[MAX_PATH];
  bool result = false;
  for (size_t i = 1; i <= len; ++i) {
    // A level ends at a separator or at the end; a trailing separator ends
    // the last level, so the whole path is not made a second time.
    if (i < len ? !IsZipSeparator(path[i]) : IsZipSeparator(path[i - 1])) continue;
    if (IsZipSeparator(path[i - 1])) continue;  // leading or doubled separators
    wmemcpy(prefix, path, i);
    prefix[i] = L'\0';
    // Only the last level decides: "C:" or "\\server" cannot be made, and
    // need not be.
    result = CreateDirectoryIfMissing(prefix);
  }
  return result;
}

namespace {

// Every entry of the open archive `reader` under targetFolder; closes it.
bool ExtractAll(ZipReaderHandle* reader, ZipStatus status, const wchar_t* targetFolder,
                UnzipReportFn report, void* context) {
  if (!reader) {
    Report(report, context, -1, nullptr, false, status, 0);
    return false;
  }
  // The folder with a trailing "\"; one that does not fit is not cut short.
  wchar_t folder[MAX_PATH];
  size_t len = wcslen(targetFolder);
  bool needSep = targetFolder[len - 1] != L'\\';
  if (!ZipJoinPath(folder, MAX_PATH, targetFolder, needSep ? L"\\" : L"") ||
      !CreateDirectoryTree(folder)) {
    ZipReaderClose(reader);
    return false;
  }

  ZipEntryInfoW entry;
  ZipReaderGetEntry(reader, -1, &entry);
  int count = entry.index;
  wchar_t path[MAX_PATH];
  for (int i = 0; i < count; ++i) {
    ZipStatus st = ZipReaderGetEntry(reader, i, &entry);
    if (st != ZIPST_OK) {
      Report(report, context, i, nullptr, false, st, ZipReaderLastDetail(reader));
      continue;
    }
    bool isFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!IsContainedEntryName(entry.name)) {
      Report(report, context, i, entry.name, isFolder, ZIPST_UNSAFE_NAME, 0);
      continue;
    }
    if (!ZipJoinPath(path, MAX_PATH, folder, entry.name)) {
      Report(report, context, i, entry.name, isFolder, ZIPST_NAME_TOO_LONG, 0);
      continue;
    }
    if (isFolder) {
      st = CreateDirectoryTree(path) ? ZIPST_OK : ZIPST_OPEN_FAILED;
      Report(report, context, i, entry.name, true, st, 0);
    } else {
      st = ZipReaderExtract(reader, i, path);
      Report(report, context, i, entry.name, false, st, ZipReaderLastDetail(reader));
    }
  }
  ZipReaderClose(reader);
  return true;
}

}  // namespace

bool UnzipToFolderEx(const wchar_t* zipPath, const wchar_t* targetFolder, UnzipReportFn report,
                    void* context) {
  if (!zipPath || !zipPath[0] || !targetFolder || !targetFolder[0]) return false;
  ZipStatus status = ZIPST_OK;
  ZipReaderHandle* reader = ZipReaderOpen(zipPath, &status);
  return ExtractAll(reader, status, targetFolder, report, context);
}

bool UnzipMemoryToFolder(const void* data, uint32_t size, const wchar_t* targetFolder) {
  if (!data || !targetFolder || !targetFolder[0]) return false;
  ZipStatus status = ZIPST_OK;
  ZipReaderHandle* reader = ZipReaderOpenMemory(data, size, &status);
  return ExtractAll(reader, status, targetFolder, nullptr, nullptr);
}

bool UnzipToFolder(const wchar_t* zipPath, const wchar_t* targetFolder) {
  return UnzipToFolderEx(zipPath, targetFolder, nullptr, nullptr);
}
