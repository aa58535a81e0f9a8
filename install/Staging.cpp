// Payload staging: the archive resource unpacked into a fresh folder under
// the temporary directory, before the user asks for the install.
#include "Staging.h"

#include "FileUtils.h"
#include "Format.h"
#include "InstallProgress.h"
#include "PathRules.h"
#include "PayloadCheck.h"
#include "Product.h"
#include "StagingSecurity.h"
#include "Unzip.h"

namespace tov {

namespace {
// Names tried after the first one before giving up: enough for any number
// of leftovers, small enough to end quickly when the folder refuses all.
constexpr int kFreshNameAttempts = 1000;
}  // namespace

bool CreateFreshNumberedFolder(const wchar_t* parent, int first, wchar_t (&out)[MAX_PATH],
                               PSECURITY_DESCRIPTOR security) {
  out[0] = L'\0';
  if (!parent || !*parent) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
  for (int i = 0; i < kFreshNameAttempts; ++i) {
    wchar_t folder[MAX_PATH];
    if (!FormatW(folder, L"%s%d", parent, FreshNumber(first, i))) return false;
    if (CreateDirectoryW(folder, security ? &attributes : nullptr)) {
      FormatW(out, L"%s", folder);
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool CInstallProgress::PrepareFiles() {
  int tick = static_cast<int>(GetTickCount());
  bool result = false;
  wchar_t temp[MAX_PATH] = L"";
  DWORD len = GetTempPathW(MAX_PATH, temp);
  wchar_t folder[MAX_PATH];
  // Elevated, the folder is writable by administrators only
  // (StagingSecurity.h); a descriptor that cannot be made stages nothing
  // rather than stage where the user's other programs could write.
  bool elevated = IsProcessElevated();
  CLocalMemory security = elevated ? MakeStagingSecurity() : CLocalMemory();
  // Without a fresh folder nothing is staged: m_strTempDir stays empty, so
  // closing removes nothing, and the install finds no programs to copy.
  if (len > 0 && len < MAX_PATH && (!elevated || security) &&
      CreateFreshNumberedFolder(temp, tick, folder, security.Get())) {
    FormatW(m_strTempDir, L"%s", folder);
    wchar_t unpack[MAX_PATH];
    const void* payload;
    uint32_t size;
    // Unpacked straight from the image: no copy of the archive on the disk.
    if (JoinPath(unpack, folder, kUnpackSub) && FindPayload(&payload, &size)) {
      FormatW(m_strUnpackDir, L"%s", unpack);
      CreateDirectoryW(m_strUnpackDir, nullptr);
      result = UnzipMemoryToFolder(payload, size, m_strUnpackDir);
    }
  }
  // Set after the folder names are stored, whatever staging achieved, so
  // that closing removes the folder even after a failed staging.
  InterlockedExchange(&m_bPrepared, 1);
  return result;
}

bool CInstallProgress::Restage() {
  // The window is hidden while the worker installs and closes only once it
  // has reported, so the UI thread does not read the names meanwhile.
  RemoveTempFiles();
  m_strTempDir[0] = L'\0';
  m_strUnpackDir[0] = L'\0';
  return PrepareFiles();
}

}  // namespace tov
