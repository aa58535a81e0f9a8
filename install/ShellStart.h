#pragma once
// Starting the installed product as the user would start it. The installer
// runs elevated; a program it starts itself would inherit its administrator
// token (no drag and drop from Explorer, none of the user's mapped drives,
// everything it opens elevated). The desktop shell runs as the user, so the
// product is started by the shell.
//
// Every call into the shell is a call into another process, which may hang.
// So one thread of its own (the shell thread) makes them all: it finds the
// shell's dispatch object, which then belongs to its apartment, pumps
// messages, and starts programs through that object when asked. The caller
// waits for each step with a time-out and never blocks beyond it.
#include <windows.h>
#include <unknwn.h>

namespace tov {

// How a start went. TimedOut: the shell was asked to start the program and
// did not answer in time; it may still start it, so nothing else may.
enum class StartResult { Started, TimedOut, Failed };

// What the shell thread does. The process's starter uses the shell's:
// `find` takes the shell windows object, the desktop's browser
// (FindWindowSW, SWC_DESKTOP) and its active view to the shell's dispatch
// object and returns an object that holds it (one reference, the caller's;
// null if any step fails); `execute` calls that dispatch object's
// ShellExecute, which starts the program in the shell's process, with the
// shell's token, in the program's own folder.
// Tests give stand-ins.
struct ShellSteps {
  IUnknown* (*find)();
  bool (*execute)(IUnknown* shell, const wchar_t* path, int show);
};

struct ShellThreadState;  // the caller's and the thread's (ShellStart.cpp)

// A shell thread and the bounds its caller waits with. WarmUp and Start are
// called from one thread at a time.
class CShellStarter {
 public:
  // `findMs` bounds the first lookup, counted from WarmUp; `executeMs`
  // bounds each start.
  CShellStarter(const ShellSteps& steps, DWORD findMs, DWORD executeMs);
  // Lets the thread end once its current step returns; never waits for it.
  ~CShellStarter();
  CShellStarter(const CShellStarter&) = delete;
  CShellStarter& operator=(const CShellStarter&) = delete;

  // Starts the thread, which begins the lookup at once; returns at once.
  // Later calls do nothing.
  void WarmUp();

  // Starts `path` (no arguments, shown as `show`) through the object found
  // ahead; should that fail (the shell restarted since, or none was found),
  // through one looked up afresh. Failed also when the lookup did not finish
  // within its bound (or a fresh one not within the start's), since then
  // nothing was asked to start; TimedOut when a start itself did not return
  // within its bound.
  StartResult Start(const wchar_t* path, int show);

 private:
  ShellThreadState* m_shared;  // freed by the last of the starter and its thread
  const DWORD m_findMs;
  const DWORD m_executeMs;
  DWORD m_findBegan = 0;
  bool m_warmedUp = false;
};

// The process's starter: the shell's own steps, bounded as the README says.
// Made on first use, never destroyed; one thread (the worker) uses it.
CShellStarter& ProcessShellStarter();

// Begins finding the shell's dispatch object on the process's shell thread,
// while the installer's window is up, so that after the click only the start
// itself remains. Returns at once.
void WarmUpShellStart();

// Starts the installed product at `path`, shown normally, not waited for:
// through the shell (`shell`; tests give stand-ins), else, when the shell
// did not start it, as the installer's own child (RunProgram), so that it
// always starts. When the shell timed out, nothing else is started (it may
// still start the product): TimedOut. Failed only if neither way started it.
StartResult StartProduct(const wchar_t* path, CShellStarter& shell = ProcessShellStarter());

}  // namespace tov
