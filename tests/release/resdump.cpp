// Writes one resource of a program to a file, for the release tests, which
// check the programs the installer carries as they are in it.
//   resdump PROGRAM TYPE ID OUT
#include <windows.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  HMODULE m = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!m) return 1;
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(_wtoi(argv[3])), argv[2]);
  const void* data = r ? LockResource(LoadResource(m, r)) : nullptr;
  if (!data) return 1;
  HANDLE out = CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 1;
  DWORD n = 0, size = SizeofResource(m, r);
  BOOL ok = WriteFile(out, data, size, &n, nullptr) && n == size;
  CloseHandle(out);
  return ok ? 0 : 1;
}
