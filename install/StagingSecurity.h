#pragma once
// The staging folder of an elevated installer. Its programs are copied from
// there into the install folder and started with the installer's rights, so
// a process of the same user that is not elevated must be able neither to
// swap them between staging and copy nor to plant files beside them: only
// Administrators and SYSTEM may write there; the user may still read.
#include <windows.h>

#include "Handles.h"

namespace tov {

// True when this process runs with a full administrator token.
bool IsProcessElevated();

// The staging folder's descriptor as SDDL, for the user whose SID is given
// as a string: owned by Administrators; protected from what the temporary
// folder would pass on; full
// control for Administrators and SYSTEM; read and execute for the user, and
// for the owner (the Owner Rights entry takes away the owner's implicit
// right to change the entries); every entry inherited by what is created
// inside. False, and `sddl` empty, for an empty SID or one too long to fit.
constexpr size_t kStagingSddlUnits = 512;
bool BuildStagingSddl(const wchar_t* userSid, wchar_t (&sddl)[kStagingSddlUnits]);

// The descriptor above for the user of this process, ready for
// CreateDirectoryW. Empty when the user's SID cannot be read or the
// descriptor cannot be made.
CLocalMemory MakeStagingSecurity();

}  // namespace tov
