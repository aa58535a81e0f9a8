// A small program for the process tests. On start it creates the file
// "<its own path>.ran" (so a test can tell which program Windows started),
// then stays alive for 60 s, unless its file name contains "quick", in which
// case it exits at once.
#include <windows.h>
#include <wchar.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  wchar_t self[MAX_PATH + 8];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 2;
  wcscat(self, L".ran");
  HANDLE h = CreateFileW(self, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!wcsstr(self, L"quick")) Sleep(60000);
  return 0;
}
