#pragma once
// A growable array of plain values (handles, pointers, small structs) on the
// process heap, for the few lists the window code keeps (message filters,
// idle handlers, the thread-to-loop map). Elements are copied bytewise, so
// T must be trivially copyable.
#include <windows.h>

#include <string.h>
#include <type_traits>

namespace tov {

template <class T>
class CSimpleArray {
  static_assert(std::is_trivially_copyable<T>::value, "plain values only");

 public:
  CSimpleArray() = default;
  ~CSimpleArray() { RemoveAll(); }
  CSimpleArray(const CSimpleArray&) = delete;
  CSimpleArray& operator=(const CSimpleArray&) = delete;

  int GetSize() const { return m_nSize; }
  T& operator[](int i) { return m_pData[i]; }
  const T& operator[](int i) const { return m_pData[i]; }

  // Appends a copy of `value`. False when memory ran out (nothing changed).
  bool Add(const T& value) {
    if (m_nSize == m_nCapacity) {
      int cap = m_nCapacity ? m_nCapacity * 2 : 4;
      void* p = m_pData ? HeapReAlloc(GetProcessHeap(), 0, m_pData, cap * sizeof(T))
                        : HeapAlloc(GetProcessHeap(), 0, cap * sizeof(T));
      if (!p) return false;
      m_pData = static_cast<T*>(p);
      m_nCapacity = cap;
    }
    m_pData[m_nSize++] = value;
    return true;
  }

  // Removes the element at `i`, keeping the order of the rest.
  void RemoveAt(int i) {
    if (i < 0 || i >= m_nSize) return;
    memmove(m_pData + i, m_pData + i + 1, (m_nSize - i - 1) * sizeof(T));
    --m_nSize;
  }

  void RemoveAll() {
    if (m_pData) HeapFree(GetProcessHeap(), 0, m_pData);
    m_pData = nullptr;
    m_nSize = m_nCapacity = 0;
  }

 private:
  T* m_pData = nullptr;
  int m_nSize = 0;
  int m_nCapacity = 0;
};

}  // namespace tov
