#include "ShellLinks.h"

#include <shlobj.h>

#include "Handles.h"

namespace tov {

bool ReadLinkTarget(const wchar_t* link, wchar_t (&target)[MAX_PATH]) {
  target[0] = L'\0';
  CComPtr<IShellLinkW> shellLink;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              shellLink.PutVoid())))
    return false;
  CComPtr<IPersistFile> file;
  if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.PutVoid()))) return false;
  if (FAILED(file->Load(link, STGM_READ))) return false;
  // The raw path: the stored text, not a search for a moved target.
  if (FAILED(shellLink->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return false;
  return target[0] != L'\0';
}

}  // namespace tov
