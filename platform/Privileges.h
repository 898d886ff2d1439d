// What the process may do beyond an ordinary user's rights.
//
// "Administrator" here means what the raw-volume reader needs: reading block
// devices. That takes root or a capability that overrides file permissions
// (CAP_DAC_OVERRIDE or CAP_DAC_READ_SEARCH). The program never elevates
// itself.
#pragma once

#include <string>
#include <vector>

// The effective rights of this process now.
bool CanReadRawDevices();
// Whether the user could get those rights: already has them, is root by real
// id, or belongs to a group that administers the machine (sudo, wheel, admin).
bool UserCanAdminister();

// The user the process runs as ("name (uid N)"; the number alone when the
// user database has no name for it).
std::string CurrentUserText();
// The process's groups, the effective one first, each by name (the number
// when the group database has none), without repeats.
std::vector<std::string> CurrentGroupNames();

// Keeps other processes of the same user out of this one: no ptrace attach,
// no /proc/<pid>/mem, no core file (the process holds the passwords of the
// servers it is logged on to). Children get their own setting when they
// start another program. False when the system refused.
bool KeepOtherProcessesOut();
