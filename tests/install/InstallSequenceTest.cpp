// The whole install driven through the worker as the installer window drives
// it: WM_START_INSTALL posted to the utility window, the report awaited on a
// window of the test. Real files, registry, links and processes of a fresh
// prefix; read-only files behave as on Windows (see restricted.sh).
#include <gtest/gtest.h>
#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "EngineCheck.h"
#include "FileUtils.h"
#include "ContextAccess.h"
#include "InstallProgress.h"
#include "PayloadCheck.h"
#include "Product.h"
#include "TestUtil.h"
#include "Unzip.h"
#include "Worker.h"

using namespace tovtest;
using tov::CInstallProgress;
using Access = tov::InstallProgressTestAccess;

namespace {

constexpr DWORD kReportTimeoutMs = 60000;

CInstallProgress& Ctx() { return CInstallProgress::GetInstance(); }

// --- the test's stand-in for the installer window ---------------------------

std::atomic<UINT> g_report{0};
std::atomic<HWND> g_box{nullptr};
bool g_boxAliveAtReport = false;

LRESULT CALLBACK NotifyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == tov::WM_INSTALL_FINISHED || msg == tov::WM_INSTALL_FAILED) {
    HWND box = g_box.load();
    g_boxAliveAtReport = box && IsWindow(box);
    g_report = msg;
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

HWND MakeNotifyWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = NotifyProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TovTestNotify";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         wc.hInstance, nullptr);
}

// Pumps this thread's messages until the worker reports; 0 on time-out.
UINT WaitForReport() {
  DWORD start = GetTickCount();
  while (!g_report && GetTickCount() - start < kReportTimeoutMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  return g_report;
}

// --- the error message box, found on the screen and dismissed ---------------

struct BoxSeen {
  bool found = false;
  std::vector<std::wstring> texts;  // the box's static texts
};

BOOL CALLBACK CollectStatic(HWND child, LPARAM lp) {
  wchar_t cls[32] = L"", text[512] = L"";
  GetClassNameW(child, cls, 32);
  if (!lstrcmpiW(cls, L"Static") && GetWindowTextW(child, text, 512))
    reinterpret_cast<BoxSeen*>(lp)->texts.push_back(text);
  return TRUE;
}

// Waits for a dialog titled "错误", reads it and presses its OK button.
void DismissErrorBox(BoxSeen* seen) {
  DWORD start = GetTickCount();
  HWND box = nullptr;
  // Stops looking once the worker has reported: a box comes before that.
  while (!(box = FindWindowW(L"#32770", tov::kErrorTitle)) && !g_report &&
         GetTickCount() - start < kReportTimeoutMs)
    Sleep(50);
  if (!box) return;
  seen->found = true;
  EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(seen));
  g_box = box;
  while (IsWindow(box) && GetTickCount() - start < kReportTimeoutMs) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    Sleep(200);
  }
}

// --- what an install leaves ------------------------------------------------

std::wstring MainOf(const std::wstring& dir) { return dir + L"\\tovelin.exe"; }
std::wstring UninstOf(const std::wstring& dir) { return dir + L"\\UnInst.exe"; }
std::wstring Staged(const wchar_t* name) { return std::wstring(Ctx().UnpackDir()) + L"\\" + name; }
// A program as the payload carries it, unpacked once from this test
// program's copy of the installer's resource (an install moves the staged
// programs away).
std::string PayloadProgram(const wchar_t* name) {
  static std::map<std::wstring, std::string> unpacked;
  std::string& bytes = unpacked[name];
  const void* data;
  uint32_t size;
  if (bytes.empty() && tov::FindPayload(&data, &size)) {
    ScratchDir dir(L"payload");
    if (UnzipMemoryToFolder(data, size, dir.Path().c_str())) bytes = ReadBytes(dir / name);
  }
  return bytes;
}
// A failed staging, for one program (a failed install stages again).
bool RemoveStaged(const wchar_t* name) {
  SetFileAttributesW(Staged(name).c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(Staged(name).c_str());
}

struct LinkRow {
  std::wstring file;
  const wchar_t* target;  // tovelin.exe or UnInst.exe
};
std::vector<LinkRow> LinkRows() {
  std::wstring programs = Ctx().ProgramsDir();
  return {{programs + L"\\Tovelin.lnk", tov::kMainExe},
          {programs + L"\\卸载Tovelin.lnk", tov::kUninstExe},
          {std::wstring(Ctx().DesktopDir()) + L"\\Tovelin.lnk", tov::kMainExe},
          {std::wstring(Ctx().QuickLaunchDir()) + L"\\Tovelin.lnk", tov::kMainExe}};
}

// Processes of the installed product, once it has come up.
std::vector<DWORD> RunningProduct(const std::wstring& dir) {
  std::vector<DWORD> found;
  for (int i = 0; i < 300 && (found = ProcessesOf(MainOf(dir))).empty(); ++i) Sleep(100);
  return found;
}

void EndProduct(const std::wstring& dir) { KillProcessesOf(MainOf(dir)); }

// Everything an install leaves, read back.
struct Snapshot {
  std::vector<std::wstring> files;
  std::map<std::wstring, std::string> contents;  // of the installed programs
  std::map<std::wstring, RegValue> appPath, uninstall;
  std::map<std::wstring, Link> links;  // by link file; missing files left out
  bool quickLaunchFolder = false;
  std::vector<DWORD> product;  // its processes, once it has come up
};

Snapshot TakeSnapshot(const std::wstring& dir) {
  Snapshot s;
  s.files = ListFolder(dir);
  for (const wchar_t* exe : {tov::kMainExe, tov::kUninstExe})
    s.contents[exe] = ReadBytes(dir + L"\\" + exe);
  s.appPath = ReadKey(tov::kAppPathKey);
  s.uninstall = ReadKey(tov::kUninstallKey);
  for (const LinkRow& row : LinkRows())
    if (Exists(row.file)) s.links[row.file] = LoadLink(row.file);
  s.quickLaunchFolder = Exists(Ctx().QuickLaunchDir());
  s.product = RunningProduct(dir);
  Sleep(300);  // a second start would show by now
  s.product = ProcessesOf(MainOf(dir));
  return s;
}

// A file's DACL in SDDL, with "P" first when it is protected from what its
// folder passes on.
std::wstring DaclOf(const std::wstring& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
    return L"(unreadable)";
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  wchar_t* text = nullptr;
  std::wstring dacl = (control & SE_DACL_PROTECTED) ? L"P" : L"";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1,
                                                           DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    dacl += text;
    LocalFree(text);
  }
  LocalFree(sd);
  return dacl;
}

void ExpectInstalled(const Snapshot& s, const std::wstring& dir) {
  // The programs have the security a new file of the install folder gets,
  // whether they were copied there or moved from the staging folder, which
  // lets only administrators write.
  // (Read-only as they are: Wine keeps a descriptor as Unix mode bits, and
  // the attribute takes away the write bits.)
  const std::wstring fresh = dir + L"\\fresh.tmp";
  ASSERT_TRUE(WriteBytes(fresh, "x"));
  SetFileAttributesW(fresh.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::wstring freshDacl = DaclOf(fresh);
  SetFileAttributesW(fresh.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(fresh.c_str());
  for (const std::wstring& exe : {MainOf(dir), UninstOf(dir)})
    EXPECT_EQ(DaclOf(exe), freshDacl) << exe.c_str();

  EXPECT_EQ(s.files, (std::vector<std::wstring>{L"UnInst.exe", L"tovelin.exe"}));
  for (const wchar_t* exe : {tov::kMainExe, tov::kUninstExe}) {
    std::string carried = PayloadProgram(exe);
    ASSERT_FALSE(carried.empty()) << exe;
    EXPECT_TRUE(s.contents.at(exe) == carried) << exe << " is not the payload's program";
  }

  const std::map<std::wstring, RegValue> appPath = {{L"", Sz(MainOf(dir))}, {L"Path", Sz(dir)}};
  EXPECT_EQ(s.appPath, appPath);
  auto uninstall = s.uninstall;
  EXPECT_EQ(uninstall[L"UninstallString"], Sz(L"\"" + UninstOf(dir) + L"\""));
  EXPECT_EQ(uninstall[L"InstallLocation"], Sz(dir));
  EXPECT_EQ(uninstall[L"DisplayName"], Sz(L"Tovelin"));
  EXPECT_EQ(uninstall[L"QuietUninstallString"], Sz(L"\"" + UninstOf(dir) + L"\" /S"));
  EXPECT_EQ(uninstall.size(), 12u);

  // Without a Quick Launch folder that link is missing, and no folder made.
  std::map<std::wstring, Link> links;
  for (const LinkRow& row : LinkRows()) {
    if (!s.quickLaunchFolder && row.file.find(L"Quick Launch") != std::wstring::npos) continue;
    Link l;
    l.loaded = true;
    l.path = dir + L"\\" + row.target;
    l.workDir = dir;
    links[row.file] = l;
  }
  EXPECT_TRUE(s.links == links) << "links differ from the expected targets and folders";
  EXPECT_EQ(s.links.size(), s.quickLaunchFolder ? 4u : 3u);

  EXPECT_EQ(s.product.size(), 1u) << "the product was not started exactly once";
}

void ExpectNothingInstalled(const std::wstring& dir, const std::vector<std::wstring>& before) {
  EXPECT_EQ(ListFolder(dir), before) << "files were put into " << dir.c_str();
  EXPECT_FALSE(KeyExists(tov::kUninstallKey));
  EXPECT_FALSE(KeyExists(tov::kAppPathKey));
  for (const LinkRow& row : LinkRows()) EXPECT_FALSE(Exists(row.file)) << row.file.c_str();
  EXPECT_TRUE(ProcessesOf(MainOf(dir)).empty());
}

// --- the worker, started once; the first request posted at once -------------

HWND g_notify = nullptr;
HWND g_util = nullptr;
bool g_preparedAtFirstPost = false;
UINT g_firstReport = 0;
std::wstring g_firstDir;
Snapshot g_first;  // what the first install left

class WorkerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    CoInitialize(nullptr);
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, tov::kAppPathKey);
    Ctx().InitDefaultPaths();
    g_notify = MakeNotifyWindow();
    // As the installer does: start the worker, and a click may come at once.
    tov::StartWorkerThread();
    g_util = tov::GetUtilWindowHandle();
    g_preparedAtFirstPost = Ctx().IsPrepared();
    if (g_util && g_notify) {
      PostMessageW(g_util, tov::WM_START_INSTALL, reinterpret_cast<WPARAM>(g_notify), 0);
      g_firstReport = WaitForReport();
      g_firstDir = Ctx().InstallDir();
      g_first = TakeSnapshot(g_firstDir);
      EndProduct(g_firstDir);
    }
    printf("first request posted while staging still ran: %s\n",
           g_preparedAtFirstPost ? "no" : "yes");
  }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new WorkerEnvironment);

// --- fixture --------------------------------------------------------------

class InstallSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_util) << "no utility window after StartWorkerThread";
    DeleteKey(tov::kUninstallKey);
    DeleteKey(tov::kAppPathKey);
    for (const LinkRow& row : LinkRows()) DeleteFileW(row.file.c_str());
    RemoveDirectoryW(Ctx().ProgramsDir());
  }

  // Posts one install request into `dir`; with `expectBox`, a helper thread
  // finds and dismisses the error message.
  UINT Install(const std::wstring& dir, bool expectBox = false, BoxSeen* box = nullptr) {
    wcscpy(Access::InstallDir(Ctx()), dir.c_str());  // the worker is idle: safe to set
    EnsureStaged();
    g_report = 0;
    g_box = nullptr;
    BoxSeen ignored;
    std::thread dismisser;
    if (expectBox) dismisser = std::thread(DismissErrorBox, box ? box : &ignored);
    PostMessageW(g_util, tov::WM_START_INSTALL, reinterpret_cast<WPARAM>(g_notify), 0);
    UINT report = WaitForReport();
    if (dismisser.joinable()) dismisser.join();
    return report;
  }

  // An install that completed moved the staged programs into its folder;
  // the installer then ends. This process installs again: it stages again,
  // as a new installer would.
  static void EnsureStaged() {
    if (!Exists(Staged(tov::kMainExe)) && !Exists(Staged(tov::kUninstExe)))
      SendMessageW(g_util, tov::WM_PREPARE_FILES, 0, 0);
  }

  static void ExpectErrorBox(const BoxSeen& box) {
    EXPECT_TRUE(box.found) << "no error message box";
    EXPECT_NE(std::find(box.texts.begin(), box.texts.end(), tov::kErrorText), box.texts.end());
    // The window is told only after the box is gone.
    EXPECT_FALSE(g_boxAliveAtReport);
  }
};

// The install that the environment asked for right after the worker started,
// into the default folder (no App Paths entry yet; the folder is missing).
TEST_F(InstallSequence, RequestRightAfterTheStartRunsAfterStaging) {
  // Staging ran without being asked, and the request found the staged
  // programs: it was handled after staging, and installed them.
  EXPECT_TRUE(Ctx().IsPrepared());
  EXPECT_EQ(g_firstReport, tov::WM_INSTALL_FINISHED);
  wchar_t appData[MAX_PATH] = L"";
  SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
  EXPECT_EQ(g_firstDir, std::wstring(appData) + L"\\Tovelin");
  ExpectInstalled(g_first, g_firstDir);
}

TEST_F(InstallSequence, OtherMessagesGetTheDefaultAnswer) {
  EXPECT_TRUE(SendMessageW(g_util, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"util")));
  wchar_t text[16] = L"";
  EXPECT_EQ(SendMessageW(g_util, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text)), 4);
  EXPECT_STREQ(text, L"util");
}

TEST_F(InstallSequence, FreshInstallMakesTheWholeFolderChain) {
  const std::wstring dir = L"C:\\tov tests\\fresh\\a b\\Tovelin";
  ASSERT_FALSE(Exists(L"C:\\tov tests\\fresh"));
  EXPECT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  ExpectInstalled(TakeSnapshot(dir), dir);
  EndProduct(dir);
}

// Both earlier programs are read-only, as installs leave them: both are
// replaced, the uninstaller too.
TEST_F(InstallSequence, ReinstallReplacesReadOnlyPrograms) {
  const std::wstring dir = L"C:\\tov tests\\readonly";
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr), ERROR_SUCCESS);
  for (const std::wstring& f : {MainOf(dir), UninstOf(dir)}) {
    ASSERT_TRUE(WriteBytes(f, "stale"));
    SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  EXPECT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  ExpectInstalled(TakeSnapshot(dir), dir);
  EndProduct(dir);
}

// The running product is ended and replaced (this test program is not), and
// the second install leaves exactly the same entries and links.
TEST_F(InstallSequence, ReinstallWhileTheProductRuns) {
  const std::wstring dir = L"C:\\tov tests\\running";
  ASSERT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  Snapshot first = TakeSnapshot(dir);
  ASSERT_EQ(first.product.size(), 1u);
  HANDLE old = OpenProcess(SYNCHRONIZE, FALSE, first.product[0]);
  ASSERT_TRUE(old);

  EXPECT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  EXPECT_EQ(WaitForSingleObject(old, 0), WAIT_OBJECT_0) << "the running product was not ended";
  CloseHandle(old);
  Snapshot second = TakeSnapshot(dir);
  ExpectInstalled(second, dir);
  EXPECT_NE(second.product, first.product);
  EXPECT_EQ(second.uninstall, first.uninstall);
  EXPECT_EQ(second.appPath, first.appPath);
  EXPECT_TRUE(second.links == first.links);
  EndProduct(dir);
}

TEST_F(InstallSequence, UnwritableFolderShowsTheErrorAndInstallsNothing) {
  const char* locked = getenv("TOV_LOCKED_DIR");
  ASSERT_TRUE(locked) << "run through ctest (restricted.sh makes the locked folder)";
  const std::wstring lockedDir = DosPath(locked);
  ASSERT_FALSE(lockedDir.empty());
  // The folder itself, and a folder chain that cannot be made inside it.
  for (const std::wstring& dir : {lockedDir, lockedDir + L"\\sub\\Tovelin"}) {
    SCOPED_TRACE(std::string(dir.begin(), dir.end()));
    BoxSeen box;
    EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
    ExpectErrorBox(box);
    ExpectNothingInstalled(dir, {});
  }
}

// The main program cannot be put in place: stop with the error before
// anything is registered, linked or started.
TEST_F(InstallSequence, MainProgramThatCannotBePlacedIsAnError) {
  {
    SCOPED_TRACE("staged program missing");
    const std::wstring dir = L"C:\\tov tests\\nothing staged";
    ASSERT_TRUE(RemoveStaged(tov::kMainExe));
    BoxSeen box;
    EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
    ExpectErrorBox(box);
    ExpectNothingInstalled(dir, {});
    // Staged again for the next try.
    EXPECT_TRUE(Exists(Staged(tov::kMainExe)));
  }
  {
    SCOPED_TRACE("copy fails");
    const std::wstring dir = L"C:\\tov tests\\blocked";
    // A folder where the program should go: it can be neither deleted nor
    // overwritten.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, MainOf(dir).c_str(), nullptr), ERROR_SUCCESS);
    BoxSeen box;
    EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
    ExpectErrorBox(box);
    ExpectNothingInstalled(dir, {L"tovelin.exe"});
  }
}

// No install folder (its lookup failed): the error, and nothing anywhere;
// above all nothing at the root of the current drive.
TEST_F(InstallSequence, NoInstallFolderIsAnError) {
  wchar_t current[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryW(MAX_PATH, current));
  const std::wstring driveRoot = std::wstring(current, 3);
  BoxSeen box;
  EXPECT_EQ(Install(L"", true, &box), tov::WM_INSTALL_FAILED);
  ExpectErrorBox(box);
  EXPECT_FALSE(Exists(driveRoot + L"tovelin.exe"));
  EXPECT_FALSE(Exists(driveRoot + L"UnInst.exe"));
  EXPECT_FALSE(KeyExists(tov::kUninstallKey));
  EXPECT_FALSE(KeyExists(tov::kAppPathKey));
  for (const LinkRow& row : LinkRows()) EXPECT_FALSE(Exists(row.file)) << row.file.c_str();
}

// A failed install takes back the folders it made, if they are still empty,
// and never touches one that was there before.
TEST_F(InstallSequence, FailedInstallRemovesOnlyTheFoldersItMade) {
  const std::wstring before = L"C:\\tov tests\\was there";
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, before.c_str(), nullptr), ERROR_SUCCESS);
  for (const std::wstring& dir : {before + L"\\new\\Tovelin", before}) {
    SCOPED_TRACE(std::string(dir.begin(), dir.end()));
    ASSERT_TRUE(RemoveStaged(tov::kMainExe));
    BoxSeen box;
    EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
    ExpectErrorBox(box);
  }
  EXPECT_TRUE(IsDir(before));
  EXPECT_EQ(ListFolder(before), std::vector<std::wstring>{}) << "made folders were left";
}

// The uninstaller cannot be put into the install folder: the uninstall
// entry would name a missing or an old one. The error, and nothing is
// registered, linked or started; nothing of this install is left either: the
// uninstaller goes in place before the main program, so that a main program
// never stays without it.
TEST_F(InstallSequence, UninstallerThatCannotBePlacedIsAnError) {
  {
    SCOPED_TRACE("an earlier install's uninstaller in use");
    const std::wstring dir = L"C:\\tov tests\\uninstaller in use";
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(WriteBytes(UninstOf(dir), "old uninstaller"));
    HANDLE held = CreateFileW(UninstOf(dir).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    BoxSeen box;
    EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
    CloseHandle(held);
    ExpectErrorBox(box);
    ExpectNothingInstalled(dir, {L"UnInst.exe"});
    EXPECT_EQ(ReadBytes(UninstOf(dir)), "old uninstaller");
  }
  {
    SCOPED_TRACE("a folder in the uninstaller's place, first install");
    const std::wstring dir = L"C:\\tov tests\\folder for uninstaller";
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, UninstOf(dir).c_str(), nullptr), ERROR_SUCCESS);
    BoxSeen box;
    EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
    ExpectErrorBox(box);
    ExpectNothingInstalled(dir, {L"UnInst.exe"});
  }
  {
    SCOPED_TRACE("the staged uninstaller unreadable, into a new folder");
    const std::wstring dir = L"C:\\tov tests\\new for uninstaller";
    HANDLE held = CreateFileW(Staged(tov::kUninstExe).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    BoxSeen box;
    EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
    CloseHandle(held);
    ExpectErrorBox(box);
    ExpectNothingInstalled(dir, {});
    EXPECT_FALSE(Exists(dir)) << "the new folder, with the main program, was left";
  }
}

// --- updates over an installed, running product ------------------------------

// An earlier version of the product in `dir`: what is installed there with
// bytes appended (a program with data after its image still runs), read-only
// as installs leave it, its main program started. Returns that process.
struct EarlierVersion {
  std::map<std::wstring, std::string> contents;
  DWORD product = 0;
};

bool AppendBytes(const std::wstring& file, const std::string& tail) {
  std::string bytes = ReadBytes(file);
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  return !bytes.empty() && WriteBytes(file, bytes + tail) &&
         SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
}

EarlierVersion MakeEarlierVersion(const std::wstring& dir) {
  EarlierVersion v;
  EndProduct(dir);
  for (const wchar_t* exe : {tov::kMainExe, tov::kUninstExe}) {
    EXPECT_TRUE(AppendBytes(dir + L"\\" + exe, "an earlier version")) << exe;
    v.contents[exe] = ReadBytes(dir + L"\\" + exe);
  }
  EXPECT_TRUE(tov::RunProgram(MainOf(dir).c_str(), SW_SHOW, 0));
  std::vector<DWORD> running = RunningProduct(dir);
  EXPECT_EQ(running.size(), 1u);
  if (!running.empty()) v.product = running[0];
  return v;
}

// The earlier version is untouched and still runs, with nothing beside it.
void ExpectEarlierVersionKept(const std::wstring& dir, const EarlierVersion& v,
                              const std::vector<std::wstring>& files) {
  EXPECT_EQ(ListFolder(dir), files) << "files were left beside the installed programs";
  for (const auto& [exe, bytes] : v.contents)
    EXPECT_TRUE(ReadBytes(dir + L"\\" + exe) == bytes) << exe << " was changed";
  EXPECT_EQ(ProcessesOf(MainOf(dir)), std::vector<DWORD>{v.product}) << "the product was ended";
}

// A staged program changed between staging and the click (the staging
// folder is the user's to write): the new programs are checked before
// anything installed is touched. The error, the earlier version kept
// running, and a second try stages afresh and installs.
TEST_F(InstallSequence, ChangedStagedProgramLeavesTheInstalledProduct) {
  struct Case {
    const wchar_t* changed;
    const wchar_t* dir;
    bool installedBefore;
  } cases[] = {
      {tov::kMainExe, L"C:\\tov tests\\changed main, new folder", false},
      {tov::kMainExe, L"C:\\tov tests\\changed main", true},
      {tov::kUninstExe, L"C:\\tov tests\\changed uninstaller", true},
  };
  for (const Case& c : cases) {
    const std::wstring dir = c.dir;
    SCOPED_TRACE(std::string(dir.begin(), dir.end()));
    EarlierVersion earlier;
    if (c.installedBefore) {
      ASSERT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
      earlier = MakeEarlierVersion(dir);
    }
    EnsureStaged();
    const std::wstring stagedDir = Ctx().UnpackDir();
    const std::wstring staged = Staged(c.changed);
    std::string other = ReadBytes(staged);
    ASSERT_FALSE(other.empty());
    other[other.size() / 2] ^= 0x5A;  // same size, other bytes
    SetFileAttributesW(staged.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(WriteBytes(staged, other));

    BoxSeen box;
    EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
    ExpectErrorBox(box);
    if (c.installedBefore) {
      ExpectEarlierVersionKept(dir, earlier, {L"UnInst.exe", L"tovelin.exe"});
    } else {
      ExpectNothingInstalled(dir, {});
      EXPECT_FALSE(Exists(dir)) << "the folder this install made was left";
    }
    // Staged again: the changed copy is gone and not used again.
    EXPECT_NE(std::wstring(Ctx().UnpackDir()), stagedDir);
    EXPECT_FALSE(Exists(stagedDir));

    EXPECT_EQ(Install(dir), tov::WM_INSTALL_FINISHED) << "the second try";
    ExpectInstalled(TakeSnapshot(dir), dir);
    EndProduct(dir);
  }
}

// An update whose uninstaller cannot be put in place (another program holds
// it open) while the product runs: the error, and the earlier version runs
// on as it was, never ended.
TEST_F(InstallSequence, UpdateWithTheUninstallerHeldLeavesTheProductRunning) {
  const std::wstring dir = L"C:\\tov tests\\uninstaller held";
  ASSERT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  EarlierVersion earlier = MakeEarlierVersion(dir);
  HANDLE held =
      CreateFileW(UninstOf(dir).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  BoxSeen box;
  EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
  CloseHandle(held);
  ExpectErrorBox(box);
  ExpectEarlierVersionKept(dir, earlier, {L"UnInst.exe", L"tovelin.exe"});
  EndProduct(dir);
}

// A running uninstaller (its question on screen) holds no work of the
// user's: it is asked to end, then ended by force. When its file still
// cannot go in place (held open by another program), the install fails, and
// the uninstaller is not started again: only the product ever is.
TEST_F(InstallSequence, EndedUninstallerIsNotStartedAgain) {
  const std::wstring dir = L"C:\\tov tests\\uninstaller running";
  ASSERT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  EndProduct(dir);
  ASSERT_TRUE(tov::RunProgram(UninstOf(dir).c_str(), SW_SHOW, 0));
  HWND question = nullptr;
  for (int i = 0; i < 200 && !(question = FindWindowW(L"#32770", L"Tovelin 卸载")); ++i) Sleep(50);
  ASSERT_TRUE(question) << "the uninstaller's question did not show";
  const std::vector<DWORD> asking = ProcessesOf(UninstOf(dir));
  ASSERT_EQ(asking.size(), 1u);
  HANDLE held = CreateFileW(UninstOf(dir).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  BoxSeen box;
  EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
  CloseHandle(held);
  ExpectErrorBox(box);
  Sleep(1000);  // a second start would show by now
  EXPECT_TRUE(ProcessesOf(UninstOf(dir)).empty()) << "the uninstaller runs (again)";
  KillProcessesOf(UninstOf(dir));
}

// Files of the user's beside the programs whose names an update might have
// used (backups, say) are neither deleted nor put in the program's place.
TEST_F(InstallSequence, UsersFilesBesideTheProgramsAreLeftAlone) {
  const std::wstring dir = L"C:\\tov tests\\backups";
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr), ERROR_SUCCESS);
  const std::vector<std::wstring> mine = {L"UnInst.exe.new", L"UnInst.exe.old",
                                          L"tovelin.exe.new", L"tovelin.exe.old",
                                          L"tovelin.exe.~tov.old"};
  for (const std::wstring& name : mine) ASSERT_TRUE(WriteBytes(dir + L"\\" + name, "mine"));
  EXPECT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  std::vector<std::wstring> files = mine;
  files.push_back(L"UnInst.exe");
  files.push_back(L"tovelin.exe");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(ListFolder(dir), files);
  for (const std::wstring& name : mine) EXPECT_EQ(ReadBytes(dir + L"\\" + name), "mine");
  EXPECT_TRUE(ReadBytes(MainOf(dir)) == PayloadProgram(tov::kMainExe));
  EndProduct(dir);
}

// A product that will not end (here: started through another name of the
// same file, which the installer does not know to end) is renamed aside,
// since a running program can be renamed but not replaced; the update goes
// on, and the old file is deleted at the next restart, or by the next
// install once it no longer runs. Each move aside has a name of its own: a
// delete registered at one update must never meet a file that a later
// update moved aside (which, cut off between its two renames, is the only
// copy of the program).
std::vector<std::wstring> AsideFiles(const std::wstring& dir) {
  std::vector<std::wstring> found;
  for (const std::wstring& name : ListFolder(dir))
    if (name.size() == 36 && name.compare(0, 16, L"tovelin.exe.~tov") == 0 &&
        name.compare(32, 4, L".old") == 0 &&
        name.find_first_not_of(L"0123456789ABCDEF", 16) == 32)
      found.push_back(name);
  return found;
}

std::wstring PendingRenames() {
  RegValue pending;
  if (!ReadValue(L"System\\CurrentControlSet\\Control\\Session Manager",
                 L"PendingFileRenameOperations", &pending))
    return {};
  return std::wstring(reinterpret_cast<const wchar_t*>(pending.data.data()),
                      pending.data.size() / sizeof(wchar_t));
}

// Starts the product of `dir` through a hard link of its file at `other`,
// where the installer does not look for it. The process, once it runs.
DWORD StartThroughOtherName(const std::wstring& dir, const std::wstring& other) {
  SHCreateDirectoryExW(nullptr, tovtest::Folder(other).c_str(), nullptr);
  if (!CreateHardLinkW(other.c_str(), MainOf(dir).c_str(), nullptr)) return 0;
  if (!tov::RunProgram(other.c_str(), SW_SHOW, 0)) return 0;
  std::vector<DWORD> running;
  for (int i = 0; i < 100 && (running = ProcessesOf(other)).empty(); ++i) Sleep(100);
  return running.size() == 1 ? running[0] : 0;
}

TEST_F(InstallSequence, ProductThatWillNotEndIsMovedAside) {
  const std::wstring dir = L"C:\\tov tests\\will not end";
  const std::wstring other = L"C:\\tov tests\\another name\\tovelin.exe";
  const std::wstring other2 = L"C:\\tov tests\\another name\\tovelin2.exe";
  ASSERT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  EndProduct(dir);
  ASSERT_TRUE(AppendBytes(MainOf(dir), "an earlier version"));
  const std::string earlier = ReadBytes(MainOf(dir));
  DWORD running = StartThroughOtherName(dir, other);
  ASSERT_TRUE(running);

  EXPECT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  Snapshot s = TakeSnapshot(dir);
  std::vector<std::wstring> aside = AsideFiles(dir);
  ASSERT_EQ(aside.size(), 1u) << "no aside file of the expected form";
  EXPECT_EQ(s.files, (std::vector<std::wstring>{L"UnInst.exe", L"tovelin.exe", aside[0]}));
  EXPECT_TRUE(ReadBytes(dir + L"\\" + aside[0]) == earlier);
  EXPECT_TRUE(s.contents.at(tov::kMainExe) == PayloadProgram(tov::kMainExe));
  EXPECT_EQ(ProcessesOf(other), std::vector<DWORD>{running}) << "the old product was ended after all";
  const std::wstring registered = PendingRenames();
  EXPECT_NE(registered.find(dir + L"\\" + aside[0]), std::wstring::npos) << "not deleted at restart";
  EndProduct(dir);

  // A second update while the version now installed will not end either:
  // it goes aside under another name, which no earlier delete names.
  ASSERT_TRUE(AppendBytes(MainOf(dir), "a second version"));
  DWORD running2 = StartThroughOtherName(dir, other2);
  ASSERT_TRUE(running2);
  EXPECT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  std::vector<std::wstring> aside2 = AsideFiles(dir);
  ASSERT_EQ(aside2.size(), 2u);
  const std::wstring second = aside2[0] == aside[0] ? aside2[1] : aside2[0];
  EXPECT_EQ(registered.find(second), std::wstring::npos)
      << "a delete registered before this update names its aside file";
  EXPECT_NE(PendingRenames().find(dir + L"\\" + second), std::wstring::npos);
  EndProduct(dir);

  // Once they have ended, the next install removes them.
  KillProcessesOf(other);
  KillProcessesOf(other2);
  EXPECT_EQ(Install(dir), tov::WM_INSTALL_FINISHED);
  EXPECT_EQ(ListFolder(dir), (std::vector<std::wstring>{L"UnInst.exe", L"tovelin.exe"}));
  EndProduct(dir);
}

// The disk of the install folder has room for the installed version and not
// for the new programs beside it: the error, the earlier version kept
// running, nothing left beside it.
TEST_F(InstallSequence, FullDiskLeavesTheInstalledProduct) {
  const char* small = getenv("TOV_SMALL_DIR");
  ASSERT_TRUE(small) << "run through ctest (restricted.sh mounts the small disk)";
  const std::wstring disk = DosPath(small);
  ASSERT_FALSE(disk.empty());
  const std::wstring dir = disk + L"\\Tovelin";
  // The earlier version: the probe program, which runs for a minute (and
  // leaves "tovelin.exe.ran" beside it), and an uninstaller.
  ASSERT_TRUE(PlaceProbe(MainOf(dir)));
  ASSERT_TRUE(WriteBytes(UninstOf(dir), "an earlier uninstaller"));
  EarlierVersion earlier;
  for (const wchar_t* exe : {tov::kMainExe, tov::kUninstExe})
    earlier.contents[exe] = ReadBytes(dir + L"\\" + exe);
  ASSERT_TRUE(tov::RunProgram(MainOf(dir).c_str(), SW_SHOW, 0));
  ASSERT_TRUE(WaitForFile(MainOf(dir) + L".ran", 10000));
  earlier.product = RunningProduct(dir).at(0);
  // Fill the disk up to half the new main program's size: the earlier
  // version fits and stays, the new one does not fit beside it (nor would
  // both new programs fit in place of the earlier ones).
  const std::string newMain = PayloadProgram(tov::kMainExe);
  ULARGE_INTEGER free = {};
  ASSERT_TRUE(GetDiskFreeSpaceExW(dir.c_str(), &free, nullptr, nullptr));
  ASSERT_GT(free.QuadPart, newMain.size());
  ASSERT_TRUE(WriteBytes(dir + L"\\filler", std::string(free.QuadPart - newMain.size() / 2, 'f')));
  ASSERT_TRUE(GetDiskFreeSpaceExW(dir.c_str(), &free, nullptr, nullptr));
  ASSERT_LT(free.QuadPart, newMain.size());
  const std::vector<std::wstring> files = ListFolder(dir);

  BoxSeen box;
  EXPECT_EQ(Install(dir, true, &box), tov::WM_INSTALL_FAILED);
  ExpectErrorBox(box);
  ExpectEarlierVersionKept(dir, earlier, files);
  EXPECT_FALSE(KeyExists(tov::kUninstallKey));
  EndProduct(dir);
}

}  // namespace
