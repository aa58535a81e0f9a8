#include "SelfRemoval.h"

#include <shlwapi.h>
#include <wchar.h>

#include "FileRules.h"
#include "Format.h"
#include "Handles.h"
#include "PathRules.h"
#include "Product.h"

namespace tov {

namespace {

constexpr const wchar_t* kCopyFolderFormat = L"%sTovUninst%u";  // temp path ends in '\'
constexpr int kFolderTries = 100;

bool IsUninstallerName(const wchar_t* path) {
  return CompareStringOrdinal(FileNameOf(path), -1, kUninstExe, -1, TRUE) == CSTR_EQUAL;
}

// The folder part of `path`; false if there is none.
bool FolderOf(const wchar_t* path, wchar_t (&folder)[MAX_PATH]) {
  return FormatW(folder, L"%s", path) && PathRemoveFileSpecW(folder) && folder[0] &&
         !PathIsRootW(folder);
}

}  // namespace

bool RemoveAtRestart(const wchar_t* path) {
  ClearFileAttributes(path);
  if (!MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
  // Entries run in order: the folder after its file, and only if empty then.
  wchar_t folder[MAX_PATH];
  if (FolderOf(path, folder)) MoveFileExW(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return true;
}

bool StartSelfRemoval(const wchar_t* selfPath) {
  wchar_t temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return false;

  // A fresh folder of our own: never reuse one that exists.
  wchar_t folder[MAX_PATH];
  bool made = false;
  DWORD seed = GetTickCount() ^ GetCurrentProcessId();
  for (int i = 0; i < kFolderTries && !made; ++i) {
    if (!FormatW(folder, kCopyFolderFormat, temp, seed + i)) return false;
    if (CreateDirectoryW(folder, nullptr))
      made = true;
    else if (GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  if (!made) return false;

  wchar_t copy[MAX_PATH];
  if (!JoinPath(copy, folder, kUninstExe) || !CopyFileW(selfPath, copy, TRUE)) {
    RemoveDirectoryW(folder);
    return false;
  }
  ClearFileAttributes(copy);  // the installed file is read-only

  // The copy waits on this handle; inheriting it means it names this process
  // and no other, even if this one has ended before the copy looks.
  CHandle self;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), self.Put(),
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    DeleteFileForce(copy);
    RemoveDirectoryW(folder);
    return false;
  }

  wchar_t cmd[3 * MAX_PATH];
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // The copy's current folder is its own, so that no folder of the install
  // is held open by it.
  bool started = FormatW(cmd, L"\"%s\" %s %lu \"%s\"", copy, kRemoveAfterSwitch,
                         static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(self.Get())),
                         selfPath) &&
                 CreateProcessW(copy, cmd, nullptr, nullptr, TRUE, 0, nullptr, folder, &si, &pi);
  if (!started) {
    DeleteFileForce(copy);
    RemoveDirectoryW(folder);
    return false;
  }
  CHandle thread(pi.hThread), process(pi.hProcess);
  return true;
}

SelfRemovalResult RunSelfRemoval(const wchar_t* processHandle, const wchar_t* target) {
  // Only what StartSelfRemoval passes is acted on: an "UnInst.exe" other
  // than this copy, and a handle that can be waited on.
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (!processHandle || !target || n == 0 || n >= MAX_PATH) return kSelfRemovalRefused;
  if (!IsUninstallerName(target) || SamePath(self, target) || !PathExists(target))
    return kSelfRemovalRefused;
  wchar_t* end = nullptr;
  unsigned long value = wcstoul(processHandle, &end, 10);
  if (end == processHandle || *end || value == 0) return kSelfRemovalRefused;
  CHandle process(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)));
  // Must be a process handle that can be waited on; anything else is not
  // ours to close either.
  if (GetProcessId(process.Get()) == 0 ||
      WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
    process.Release();
    return kSelfRemovalRefused;
  }

  SelfRemovalResult result = kSelfRemoved;
  // The image may stay locked briefly after exit, and a scanner may hold it:
  // waited for under the held-file rule.
  bool gone = DeleteFileForce(target);
  wchar_t folder[MAX_PATH];
  if (gone) {
    // Removed only if empty: files the install did not put there stay.
    if (FolderOf(target, folder)) RemoveDirectoryW(folder);
  } else {
    RemoveAtRestart(target);
    result = kSelfRemovalAtRestart;
  }

  // This copy and its folder go at the next restart.
  RemoveAtRestart(self);
  return result;
}

}  // namespace tov
