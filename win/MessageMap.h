#pragma once
// Message maps: each window class lists (message, condition, handler) entries
// that are tried in order. A handler runs with `handled` set to true and may
// clear it; the message then goes on to the next matching entry, and in the
// end to the default procedure.
//
// One form throughout: the entries are lambdas that unpack the parameters and
// call the class's OnXxx, in a map struct beside the class (in its .cpp, or
// after a template in its header) that the class names as a friend, so that
// the OnXxx stay private. A new message touches its entry and its OnXxx:
//
//   struct CFooMap {
//     using F = CFoo;
//     static constexpr CMsgEntry<F> kMap[] = {
//         MsgEntry<F>(WM_SIZE, [](F& f, WPARAM, LPARAM lp, bool&) { return f.OnSize(lp); }),
//     };
//   };
//   bool CFoo::ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) {
//     return DispatchMessageMap(*this, CFooMap::kMap, msg, wp, lp, r);
//   }
//
// A mix-in's map is offered the message before the class's own entries (see
// CDlgBase in ui/): ProcessMixinMessage(msg, wp, lp, r) || DispatchMessageMap(...).
#include <windows.h>

#include <stddef.h>

namespace tov {

// What a window object offers its window procedure.
class CMessageMap {
 public:
  // True when the map handled the message; `result` is then its answer.
  virtual bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result) = 0;

 protected:
  ~CMessageMap() = default;
};

constexpr int kAnyId = -1;

// One entry. Messages first..last match; for WM_COMMAND an id other than
// kAnyId must also equal the command id (low word of wParam). Handlers are
// small adapters that unpack the parameters and call the object's OnXxx.
template <class T>
struct CMsgEntry {
  UINT first;
  UINT last;
  int id;
  LRESULT (*handler)(T& self, WPARAM wParam, LPARAM lParam, bool& handled);
};

template <class T>
constexpr CMsgEntry<T> MsgEntry(UINT msg, LRESULT (*fn)(T&, WPARAM, LPARAM, bool&)) {
  return {msg, msg, kAnyId, fn};
}
template <class T>
constexpr CMsgEntry<T> MsgRangeEntry(UINT first, UINT last,
                                     LRESULT (*fn)(T&, WPARAM, LPARAM, bool&)) {
  return {first, last, kAnyId, fn};
}
// WM_COMMAND from control `id`, any notification code.
template <class T>
constexpr CMsgEntry<T> CommandEntry(int id, LRESULT (*fn)(T&, WPARAM, LPARAM, bool&)) {
  return {WM_COMMAND, WM_COMMAND, id, fn};
}

template <class T>
bool DispatchMessageMap(T& self, const CMsgEntry<T>* map, size_t count, UINT msg,
                        WPARAM wParam, LPARAM lParam, LRESULT& result) {
  for (size_t i = 0; i < count; ++i) {
    const CMsgEntry<T>& e = map[i];
    if (msg < e.first || msg > e.last) continue;
    if (e.id != kAnyId && (msg != WM_COMMAND || LOWORD(wParam) != static_cast<WORD>(e.id)))
      continue;
    bool handled = true;
    LRESULT r = e.handler(self, wParam, lParam, handled);
    if (handled) {
      result = r;
      return true;
    }
  }
  return false;
}

template <class T, size_t N>
bool DispatchMessageMap(T& self, const CMsgEntry<T> (&map)[N], UINT msg, WPARAM wParam,
                        LPARAM lParam, LRESULT& result) {
  return DispatchMessageMap(self, map, N, msg, wParam, lParam, result);
}

}  // namespace tov
