#pragma once
// Small move-only owners for Win32 handles and heap blocks. Each kind names
// its empty value and its close call; an owner closes what it holds exactly
// once, when it is destroyed or given something else.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <unknwn.h>

namespace tov {

template <class Traits>
class CUnique {
 public:
  using Type = typename Traits::Type;
  CUnique() = default;
  explicit CUnique(Type h) : m_h(h) {}
  ~CUnique() { Reset(); }
  CUnique(CUnique&& o) noexcept : m_h(o.Release()) {}
  CUnique& operator=(CUnique&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  CUnique(const CUnique&) = delete;
  CUnique& operator=(const CUnique&) = delete;

  Type Get() const { return m_h; }
  explicit operator bool() const { return m_h != Traits::Empty(); }
  Type Release() {
    Type h = m_h;
    m_h = Traits::Empty();
    return h;
  }
  void Reset(Type h = Traits::Empty()) {
    if (m_h != Traits::Empty()) Traits::Close(m_h);
    m_h = h;
  }
  // For out-parameters: closes what is held and hands out the slot.
  Type* Put() {
    Reset();
    return &m_h;
  }

 private:
  Type m_h = Traits::Empty();
};

struct HandleTraits {  // kernel objects whose "none" is null
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::CloseHandle(h); }
};
struct FileTraits {  // CreateFileW's "none" is INVALID_HANDLE_VALUE
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};
struct FindTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::FindClose(h); }
};
struct GdiTraits {
  using Type = HGDIOBJ;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DeleteObject(h); }
};

struct BitmapTraits {  // every bitmap (fonts, brushes and regions: GdiTraits)
  using Type = HBITMAP;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DeleteObject(h); }
};

struct IconTraits {  // icons made by LoadImageW without LR_SHARED
  using Type = HICON;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DestroyIcon(h); }
};

struct LocalTraits {  // LocalAlloc'd blocks (what many Win32 calls hand out)
  using Type = HLOCAL;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::LocalFree(h); }
};

struct GlobalTraits {  // GlobalAlloc'd blocks (what stream-on-memory calls take)
  using Type = HGLOBAL;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::GlobalFree(h); }
};

struct CoTaskMemTraits {  // blocks the shell and COM hand out (item lists)
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { ::CoTaskMemFree(p); }
};
struct HeapTraits {  // blocks of the process heap (CHeapBlock below)
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { ::HeapFree(::GetProcessHeap(), 0, p); }
};
struct MemoryDcTraits {  // CreateCompatibleDC's device contexts
  using Type = HDC;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DeleteDC(h); }
};
struct ScreenDcTraits {  // GetDC(nullptr): the screen's device context
  using Type = HDC;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::ReleaseDC(nullptr, h); }
};
struct ImageListTraits {
  using Type = HIMAGELIST;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::ImageList_Destroy(h); }
};
struct BstrTraits {  // strings for COM automation calls (SysAllocString)
  using Type = BSTR;
  static Type Empty() { return nullptr; }
  static void Close(Type s) { ::SysFreeString(s); }
};

using CHandle = CUnique<HandleTraits>;
using CFileHandle = CUnique<FileTraits>;
using CFindHandle = CUnique<FindTraits>;
using CGdiObject = CUnique<GdiTraits>;
using CBitmap = CUnique<BitmapTraits>;
using CIcon = CUnique<IconTraits>;
using CLocalMemory = CUnique<LocalTraits>;
using CGlobalMemory = CUnique<GlobalTraits>;
using CCoTaskMemory = CUnique<CoTaskMemTraits>;
using CMemoryDC = CUnique<MemoryDcTraits>;
using CScreenDC = CUnique<ScreenDcTraits>;
using CImageList = CUnique<ImageListTraits>;
using CBstr = CUnique<BstrTraits>;

// The one way to a block of the process heap: `count` zeroed T, or empty
// when they cannot be had (the heap is out of room, or their size does not
// fit in a size_t). Move-only; freed when the owner goes.
template <class T>
class CHeapBlock {
 public:
  CHeapBlock() = default;
  explicit CHeapBlock(size_t count)
      : m_block(count <= static_cast<size_t>(-1) / sizeof(T)
                    ? ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(T))
                    : nullptr) {}

  T* Get() const { return static_cast<T*>(m_block.Get()); }
  explicit operator bool() const { return static_cast<bool>(m_block); }

 private:
  CUnique<HeapTraits> m_block;
};

// COM interface pointer: releases once.
template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  ~CComPtr() { Reset(); }
  CComPtr(CComPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  CComPtr& operator=(CComPtr&& o) noexcept {
    if (this != &o) {
      Reset();
      m_p = o.m_p;
      o.m_p = nullptr;
    }
    return *this;
  }
  CComPtr(const CComPtr&) = delete;
  CComPtr& operator=(const CComPtr&) = delete;

  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  void Reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }
  // For CoCreateInstance / QueryInterface.
  void** PutVoid() {
    Reset();
    return reinterpret_cast<void**>(&m_p);
  }

 private:
  T* m_p = nullptr;
};

}  // namespace tov
