// The control for the planted-DLL test: loads DLLs by bare name with the
// default search, as a program without protection would.
//   naive_loader NAME...
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) LoadLibraryW(argv[i]);
  return 0;
}
