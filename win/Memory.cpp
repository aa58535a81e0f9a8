// The programs' operator new and delete, on the process heap. The C++
// runtime's own would bring in its exception machinery (bad_alloc, the
// unwinder, a verbose terminate handler with a demangler).
// Code that can live with a failed allocation uses new (std::nothrow) and
// checks for null; a plain new that cannot be satisfied ends the process
// with exit code -1, the code of every other way out of the installer.
#include <windows.h>

#include <new>

namespace {

void* Allocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }

}  // namespace

void* operator new(size_t size) {
  void* p = Allocate(size);
  if (!p) ExitProcess(static_cast<UINT>(-1));
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* p) noexcept {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
