// The window framework against real windows: routing to objects, map order
// with a mix-in, taking over a control, dialogs from a template, the message
// loop's filters and the module's per-thread loops; the heap block owner.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppModule.h"
#include "Dialog.h"
#include "FrameworkTestIds.h"
#include "Handles.h"
#include "MessageLoop.h"
#include "Window.h"

using namespace tov;

namespace {

constexpr UINT WM_PROBE = WM_APP + 1;    // both maps see it; the class answers
constexpr UINT WM_MIXIN = WM_APP + 2;    // the mix-in answers
constexpr UINT WM_DECLINE = WM_APP + 3;  // every entry declines

// A mix-in with its own map, offered each message before the class's map.
template <class T>
class CRecordingMixin {
 public:
  std::vector<std::string> m_log;

 protected:
  bool ProcessMixinMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) {
    return DispatchMessageMap(*this, kMixinMap, msg, wp, lp, r);
  }

 private:
  static LRESULT Probe(CRecordingMixin& m, WPARAM, LPARAM, bool& handled) {
    m.m_log.push_back("mixin");
    handled = false;
    return 0;
  }
  static LRESULT Mixin(CRecordingMixin& m, WPARAM, LPARAM, bool&) {
    m.m_log.push_back("mixin-own");
    return 7;
  }
  static constexpr CMsgEntry<CRecordingMixin> kMixinMap[] = {
      MsgEntry<CRecordingMixin>(WM_PROBE, &Probe),
      MsgEntry<CRecordingMixin>(WM_MIXIN, &Mixin),
  };
};

class CTestWindow : public CWindowImpl<CTestWindow>, public CRecordingMixin<CTestWindow> {
 public:
  static const wchar_t* GetWndClassName() { return L"TovFrameworkTestWindow"; }
  UINT m_firstMsg = 0;
  HWND m_finalHwnd = nullptr;

  bool ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    if (!m_firstMsg) m_firstMsg = msg;
    return ProcessMixinMessage(msg, wp, lp, r) || DispatchMessageMap(*this, kMap, msg, wp, lp, r);
  }

 protected:
  void OnFinalMessage(HWND hWnd) override { m_finalHwnd = hWnd; }

 private:
  static LRESULT Probe(CTestWindow& w, WPARAM wp, LPARAM, bool&) {
    w.m_log.push_back("own");
    return static_cast<LRESULT>(wp) * 2;
  }
  static LRESULT Decline(CTestWindow& w, WPARAM, LPARAM, bool& handled) {
    w.m_log.push_back("decline");
    handled = false;
    return 99;
  }
  static LRESULT Command5(CTestWindow& w, WPARAM, LPARAM, bool&) {
    w.m_log.push_back("cmd5");
    return 0;
  }
  static constexpr CMsgEntry<CTestWindow> kMap[] = {
      MsgEntry<CTestWindow>(WM_PROBE, &Probe),
      MsgEntry<CTestWindow>(WM_DECLINE, &Decline),
      CommandEntry<CTestWindow>(5, &Command5),
  };
};

TEST(WindowFramework, RoutesEveryMessageToItsObjectInMapOrder) {
  CTestWindow w;
  HWND h = w.Create(nullptr, L"routed", WS_POPUP);
  ASSERT_TRUE(h);
  EXPECT_EQ(w.m_hWnd, h);
  EXPECT_EQ(CWindowImplBase::FromHandle(h), &w);
  // The very first message of the window (before WM_NCCREATE) reached it.
  EXPECT_NE(w.m_firstMsg, 0u);

  EXPECT_EQ(SendMessageW(h, WM_PROBE, 21, 0), 42);  // mix-in first, declines; then own
  EXPECT_EQ(SendMessageW(h, WM_MIXIN, 0, 0), 7);    // mix-in handles: own map not asked
  EXPECT_EQ(SendMessageW(h, WM_DECLINE, 0, 0), 0);  // declined: default procedure answers
  SendMessageW(h, WM_COMMAND, MAKEWPARAM(6, 0), 0);  // other id: no entry
  SendMessageW(h, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), 0);
  EXPECT_EQ(w.m_log, (std::vector<std::string>{"mixin", "own", "mixin-own", "decline", "cmd5"}));

  wchar_t text[32] = L"";
  GetWindowTextW(h, text, 32);  // unhandled messages get DefWindowProc
  EXPECT_STREQ(text, L"routed");

  DestroyWindow(h);
  EXPECT_EQ(w.m_finalHwnd, h);
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(CWindowImplBase::FromHandle(h), nullptr);
}

TEST(WindowFramework, RegistersTheClassOnceWhateverTheThreads) {
  // Windows of one class created at the same time on several threads: the
  // class is registered once and every creation succeeds.
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([i, &ok] {
      CTestWindow w;
      HWND h = w.Create(HWND_MESSAGE);
      ok[i] = h && SendMessageW(h, WM_PROBE, 1, 0) == 2;
      if (h) DestroyWindow(h);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, (std::vector<int>{1, 1, 1, 1}));
}

// Takes over a standard button: answers one message itself, passes the rest.
class CTakeOver : public CWindowImplBase {
 public:
  int m_finals = 0;
  bool ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) override {
    if (msg != WM_PROBE) return false;
    r = 1234;
    return true;
  }

 protected:
  void OnFinalMessage(HWND) override { ++m_finals; }
};

TEST(WindowFramework, TakesOverAControlAndGivesItBack) {
  HWND button = CreateWindowExW(0, L"BUTTON", L"text", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(button);
  LONG_PTR original = GetWindowLongPtrW(button, GWLP_WNDPROC);

  CTakeOver t;
  ASSERT_TRUE(t.SubclassWindow(button));
  EXPECT_FALSE(CTakeOver().SubclassWindow(button));  // one object per window
  EXPECT_EQ(SendMessageW(button, WM_PROBE, 0, 0), 1234);
  SetWindowTextW(button, L"changed");  // the button's own procedure still works
  wchar_t text[32] = L"";
  GetWindowTextW(button, text, 32);
  EXPECT_STREQ(text, L"changed");

  EXPECT_EQ(t.UnsubclassWindow(), button);
  EXPECT_EQ(GetWindowLongPtrW(button, GWLP_WNDPROC), original);
  EXPECT_EQ(SendMessageW(button, WM_PROBE, 0, 0), 0);

  // Destroyed while taken over: the object lets go after the last message.
  ASSERT_TRUE(t.SubclassWindow(button));
  DestroyWindow(button);
  EXPECT_EQ(t.m_finals, 1);
  EXPECT_EQ(t.m_hWnd, nullptr);
}

class CTestDialog : public CDialogImpl<CTestDialog>, public CMessageFilter {
 public:
  enum { IDD = IDD_TEST_DIALOG };
  LPARAM m_initParam = -1;
  bool m_finalSeen = false;
  bool m_finalInsideCommand = false;
  bool m_inCommand = false;
  int m_filtered = 0;

  bool ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    return DispatchMessageMap(*this, kMap, msg, wp, lp, r);
  }
  bool PreTranslateMessage(MSG* m) override {
    if (m->message != WM_PROBE) return false;
    ++m_filtered;
    return true;
  }

 protected:
  void OnFinalMessage(HWND) override {
    m_finalSeen = true;
    m_finalInsideCommand = m_inCommand;
  }

 private:
  static LRESULT OnInit(CTestDialog& d, WPARAM, LPARAM lp, bool&) {
    d.m_initParam = lp;
    return TRUE;
  }
  static LRESULT OnProbe(CTestDialog&, WPARAM, LPARAM, bool&) { return 77; }
  static LRESULT OnButton(CTestDialog& d, WPARAM, LPARAM, bool&) {
    d.m_inCommand = true;
    DestroyWindow(d.m_hWnd);
    d.m_inCommand = false;
    return 0;
  }
  static constexpr CMsgEntry<CTestDialog> kMap[] = {
      MsgEntry<CTestDialog>(WM_INITDIALOG, &OnInit),
      MsgEntry<CTestDialog>(WM_PROBE, &OnProbe),
      CommandEntry<CTestDialog>(IDC_TEST_BUTTON, &OnButton),
  };
};

TEST(WindowFramework, CreatesModelessDialogsFromTemplates) {
  CTestDialog d;
  HWND h = d.Create(nullptr, 55);
  ASSERT_TRUE(h);
  EXPECT_EQ(d.m_initParam, 55);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_TRUE(GetDlgItem(h, IDC_TEST_BUTTON));
  EXPECT_EQ(SendMessageW(h, WM_PROBE, 0, 0), 77);  // answered through DWLP_MSGRESULT

  // Destroyed from within a handler: the object keeps its window handle
  // until that handler has returned.
  SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDC_TEST_BUTTON, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(h, IDC_TEST_BUTTON)));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(d.m_finalSeen);
  EXPECT_FALSE(d.m_finalInsideCommand);
  EXPECT_EQ(d.m_hWnd, nullptr);
}

TEST(WindowFramework, MissingTemplateGivesNoDialog) {
  class CNoTemplate : public CDialogImpl<CNoTemplate> {
   public:
    enum { IDD = 999 };
    bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  } d;
  EXPECT_EQ(d.Create(nullptr), nullptr);
  EXPECT_EQ(d.m_hWnd, nullptr);
}

// A filter that records the order in which filters see messages.
struct COrderFilter : CMessageFilter {
  std::vector<int>* order;
  int id;
  bool consume;
  COrderFilter(std::vector<int>* o, int i, bool c) : order(o), id(i), consume(c) {}
  bool PreTranslateMessage(MSG* m) override {
    if (m->message != WM_PROBE) return false;
    order->push_back(id);
    return consume;
  }
};

TEST(MessageLoop, OffersFiltersNewestFirstAndReturnsTheQuitCode) {
  CTestWindow w;  // counts WM_PROBE that get dispatched
  HWND h = w.Create(nullptr, L"loop", WS_POPUP);
  ASSERT_TRUE(h);
  std::vector<int> order;
  COrderFilter older(&order, 1, FALSE), consuming(&order, 2, TRUE), newest(&order, 3, FALSE);
  COrderFilter passing(&order, 4, FALSE);

  {  // a consumed message is neither translated nor dispatched
    CMessageLoop loop;
    loop.AddMessageFilter(&older);
    loop.AddMessageFilter(&consuming);
    loop.AddMessageFilter(&newest);
    PostMessageW(h, WM_PROBE, 1, 0);
    PostQuitMessage(-1);
    EXPECT_EQ(loop.Run(), -1);
    EXPECT_EQ(order, (std::vector<int>{3, 2}));
    EXPECT_EQ(w.m_log.size(), 0u);
  }
  {  // with no filter consuming it, it is dispatched
    CMessageLoop loop;
    loop.AddMessageFilter(&passing);
    PostMessageW(h, WM_PROBE, 1, 0);
    PostQuitMessage(3);
    EXPECT_EQ(loop.Run(), 3);
    EXPECT_EQ(w.m_log, (std::vector<std::string>{"mixin", "own"}));
  }
  DestroyWindow(h);
}

TEST(AppModule, KeepsOneLoopPerThread) {
  CAppModule module;
  module.Init(GetModuleHandleW(nullptr));
  EXPECT_EQ(module.GetMainThreadId(), GetCurrentThreadId());
  CMessageLoop loop, other;
  EXPECT_TRUE(module.AddMessageLoop(&loop));
  EXPECT_FALSE(module.AddMessageLoop(&other));
  EXPECT_EQ(module.GetMessageLoop(), &loop);
  CMessageLoop* seenByWorker = &other;
  std::thread([&] { seenByWorker = module.GetMessageLoop(); }).join();
  EXPECT_EQ(seenByWorker, nullptr);
  EXPECT_TRUE(module.RemoveMessageLoop());
  EXPECT_EQ(module.GetMessageLoop(), nullptr);
  module.Term();
}

// A block is zeroed and moves whole; a count whose size in bytes wraps past
// SIZE_MAX (to 0 just past the boundary, where a plain multiplication
// would get a valid zero-byte block) gives no block at all.
TEST(HeapBlock, IsZeroedOrEmptyWhenItsSizeCannotBeHad) {
  CHeapBlock<DWORD> block(64);
  ASSERT_TRUE(block);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block.Get()[i], 0u) << i;
  DWORD* held = block.Get();
  CHeapBlock<DWORD> moved(std::move(block));
  EXPECT_EQ(moved.Get(), held);
  EXPECT_FALSE(block);

  EXPECT_FALSE(CHeapBlock<DWORD>(SIZE_MAX / sizeof(DWORD) + 1));
  EXPECT_FALSE(CHeapBlock<DWORD>(SIZE_MAX / 2));
}

}  // namespace
