// Process entry. (The window and the start-up sequence live in app/ and ui/.)
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  return -1;
}
