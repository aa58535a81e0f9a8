#include "ProductProcesses.h"

#include <psapi.h>

#include "Handles.h"
#include "Paths.h"

namespace tov {

namespace {
constexpr DWORD kMaxProcesses = 1024;
}

int EndProcessesOf(const wchar_t* exePath, DWORD timeoutMs) {
  if (!exePath || !*exePath) return 0;
  DWORD ids[kMaxProcesses];
  DWORD bytes = 0;
  if (!EnumProcesses(ids, sizeof ids, &bytes)) return -1;
  DWORD count = bytes / sizeof ids[0];
  DWORD self = GetCurrentProcessId();
  DWORD start = GetTickCount();

  int ended = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (ids[i] == self || ids[i] == 0) continue;
    CHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE,
                                FALSE, ids[i]));
    if (!process) continue;
    wchar_t image[MAX_PATH];
    DWORD len = MAX_PATH;
    // A path that cannot be read, or does not fit, is never taken for a match.
    if (!QueryFullProcessImageNameW(process.Get(), 0, image, &len) || len >= MAX_PATH - 1) continue;
    if (!SamePath(image, exePath)) continue;
    if (!TerminateProcess(process.Get(), 0)) continue;
    ++ended;
    // Wait for each within what is left of the one time-out, so that its
    // file is no longer in use when the caller deletes it.
    DWORD spent = GetTickCount() - start;
    WaitForSingleObject(process.Get(), spent >= timeoutMs ? 0 : timeoutMs - spent);
  }
  return ended;
}

}  // namespace tov
