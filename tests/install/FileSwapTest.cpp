// Recovery beside an installed program: what a cut-off update, or an
// uninstall that left a running copy, leaves, and what the next run does
// with it. Real files in a scratch folder.
#include "FileSwap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineCheck.h"
#include "TestUtil.h"

using namespace tovtest;

namespace {

// Names beside "tovelin.exe" that look like the install's own but are the
// user's: never moved or deleted.
const std::vector<std::wstring> kUsersFiles = {
    L"tovelin.exe.old",
    L"tovelin.exe.new",
    L"tovelin.exe.~tov.old",
    L"tovelin.exe.~tov0123.old",                 // too few digits
    L"tovelin.exe.~tov01dc0123456789ab.old",     // lower-case digits
    L"tovelin.exe.~tov01DC0123456789ABC.old",    // one digit too many
    L"tovelin.exe.~tov01DC0123456789AB.old.bak",
    L"tovelin.exe.~tov.new.bak",
};

std::wstring AsideName(ULONGLONG number, const std::wstring& folder) {
  wchar_t path[MAX_PATH];
  EXPECT_TRUE(tov::AsidePathOf(path, (folder + L"\\tovelin.exe").c_str(), number));
  return path;
}

TEST(RecoverSwap, PutsTheOldProgramBackOnlyAfterACutBetweenTheRenames) {
  struct Row {
    const char* name;
    bool program;                   // a file at the program's path
    std::vector<ULONGLONG> asides;  // aside files, by number
    bool pending;                   // the pending file
    const char* programAfter;       // what the program's path holds after, or null
  } rows[] = {
      // A cut between the two renames of a move aside: the latest old file
      // goes back (the earlier ones are older moves' files).
      {"cut between the renames", false, {0x01DC000000000001, 0x01DC000000000002}, true, "aside 2"},
      {"cut, one aside file", false, {0x01DC000000000001}, true, "aside 1"},
      // Moved aside on purpose (an uninstall left a running copy): stays.
      {"moved aside, no pending", false, {0x01DC000000000001, 0x01DC000000000002}, false, nullptr},
      {"pending only", false, {}, true, nullptr},
      {"program and everything beside", true, {0x01DC000000000001}, true, "program"},
      {"program alone", true, {}, false, "program"},
      {"nothing", false, {}, false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::wstring program = dir / L"tovelin.exe";
    wchar_t pending[MAX_PATH];
    ASSERT_TRUE(tov::PendingPathOf(pending, program.c_str()));
    for (const std::wstring& name : kUsersFiles) ASSERT_TRUE(WriteBytes(dir / name, "mine"));
    if (row.program) {
      ASSERT_TRUE(WriteBytes(program, "program"));
    }
    for (size_t i = 0; i < row.asides.size(); ++i)
      ASSERT_TRUE(WriteBytes(AsideName(row.asides[i], dir.Path()), "aside " + std::to_string(i + 1)));
    if (row.pending) {
      ASSERT_TRUE(WriteBytes(pending, "pending"));
    }

    EXPECT_TRUE(tov::RecoverSwap(program.c_str()));

    std::vector<std::wstring> expected = kUsersFiles;
    if (row.programAfter) {
      expected.push_back(L"tovelin.exe");
      EXPECT_EQ(ReadBytes(program), row.programAfter);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dir.Path()), expected);
    for (const std::wstring& name : kUsersFiles) EXPECT_EQ(ReadBytes(dir / name), "mine");
  }
}

}  // namespace
