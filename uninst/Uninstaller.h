#pragma once
// Undoes one install: the one whose folder holds this uninstaller. Every
// name comes from the install's own constants (Product.h) and its folder
// rules (CInstallProgress::InitDefaultPaths), so that what the install wrote
// is what is found here.
//
// Only what belongs to this install folder is touched: the installed
// "tovelin.exe" and its running processes (and what an update left beside
// the programs: FileSwap.h), links whose target is a program
// of this folder, and registry keys whose values name this folder. Files
// the install did not put there are left alone, and folders are removed
// only when empty. The uninstaller's own file cannot go while it runs; see
// SelfRemoval.h.
#include <windows.h>

namespace tov {

// Outcome of an uninstall run; also the uninstaller's exit code.
enum UninstallResult : int {
  kUninstallDone = 0,          // everything of the install is gone (own file: after exit)
  kUninstallIncomplete = 1,    // something could not be removed; the uninstaller stays
  kUninstallNotInstalled = 2,  // nothing of an install was found; nothing was changed
  kUninstallCancelled = 3,     // the user said no; nothing was changed
  kUninstallNoLocation = 4,    // the own path could not be read; nothing was changed
  kUninstallAtRestart = 5,     // removed, but the product still ran (silent only): its
                               // file, moved aside, and the install folder go at the
                               // next restart; the uninstaller goes as on kUninstallDone
};

// Asked when the product still runs once asked to end: true to ask it again
// (the user closed it), false to stop with nothing removed.
using RetryWhileRunning = bool (*)();

class CUninstaller {
 public:
  // Derives the install folder and every item from `selfPath`, the path of
  // the running uninstaller. False if a path does not fit in MAX_PATH. A
  // folder that is no install folder by the path rule (a drive root) leaves
  // every path empty: then nothing is installed and nothing is removed.
  bool Init(const wchar_t* selfPath);

  // True if anything that the install makes for this folder is present
  // (the uninstaller itself does not count).
  bool IsInstalled() const;

  // Removes everything but the uninstaller's own file: asks the running
  // product to end (never ending it by force: it may be saving, or asking
  // its user), deletes it, the links and the registry keys, and the program
  // group folder if empty. kUninstallDone, or kUninstallIncomplete: if the
  // product's file cannot be deleted (held open by some other program)
  // nothing else is touched (the install stays whole and can be
  // uninstalled later); a link or key that cannot go is left and the rest
  // removed.
  //
  // A product still running after the wait: with `retry`, it is asked
  // whether to try again, and kUninstallCancelled returned, nothing
  // removed, once it says no. Without one (silent), the product's file is
  // moved aside (FileSwap.h), it and the install folder are registered for
  // removal at the next restart, the rest is removed as above, and the
  // result is kUninstallAtRestart (or kUninstallIncomplete).
  UninstallResult Remove(RetryWhileRunning retry);

  // True if the running program is the install's "UnInst.exe" in the
  // install folder (a copy under another name is not removed).
  bool IsInstalledUninstaller() const;

  const wchar_t* InstallDir() const { return m_installDir; }

 private:
  enum { kLinkCount = 4 };
  struct Link {
    wchar_t file[MAX_PATH];
    const wchar_t* target;  // m_mainExe or m_uninstExe
  };

  bool OwnsUninstallEntry() const;
  bool OwnsAppPath() const;
  bool OwnsLink(const Link& link) const;

  wchar_t m_selfPath[MAX_PATH] = L"";
  wchar_t m_installDir[MAX_PATH] = L"";
  wchar_t m_mainExe[MAX_PATH] = L"";
  wchar_t m_uninstExe[MAX_PATH] = L"";
  wchar_t m_programsDir[MAX_PATH] = L"";
  Link m_links[kLinkCount] = {};
};

}  // namespace tov
