#include "ShellLinks.h"

#include <shlobj.h>

#include "ComIds.h"
#include "Handles.h"

namespace tov {

bool ReadLinkTarget(const wchar_t* link, wchar_t (&target)[MAX_PATH]) {
  target[0] = L'\0';
  CComPtr<IShellLinkW> shellLink;
  if (FAILED(CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkW,
                              shellLink.PutVoid())))
    return false;
  CComPtr<IPersistFile> file;
  if (FAILED(shellLink->QueryInterface(kIidPersistFile, file.PutVoid()))) return false;
  if (FAILED(file->Load(link, STGM_READ))) return false;
  // The stored item list first: it keeps every character of the path, where
  // the link's plain path text may have passed through the ANSI code page
  // (Wine keeps "C:\托维林" there as "C:\???"). Then the stored text, raw:
  // never a search for a moved target.
  PIDLIST_ABSOLUTE items = nullptr;
  if (SUCCEEDED(shellLink->GetIDList(&items)) && items) {
    CCoTaskMemory itemsBlock(items);
    if (SHGetPathFromIDListW(items, target) && target[0]) return true;
  }
  target[0] = L'\0';
  if (FAILED(shellLink->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return false;
  return target[0] != L'\0';
}

}  // namespace tov
