// Stand-in for the product's main program: a plain window titled "Tovelin".
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int show) {
  HWND w = CreateWindowExW(0, L"STATIC", L"Tovelin", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 320, 160, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(w, show);
  MSG msg;
  while (IsWindow(w) && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
