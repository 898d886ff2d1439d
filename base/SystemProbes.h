// Questions about the machine and the process: the drives, whether a path
// lies on NTFS, the administrator probes, and the system entry points that
// are bound by name at start-up.
//
// Drives are the mount points of real file systems plus the home folder.
// "Administrator" means the process can read raw block devices (root or a
// capability that overrides file permissions); the program never elevates
// itself, so elevation and integrity answers follow from that one test.
#pragma once

#include "platform/MountTable.h"
#include "platform/NativeFunctions.h"
#include "platform/WinTypes.h"

#include <vector>

// Appends the mount point of every drive of the given type (-1 for any;
// DRIVE_* values) whose file-system name equals the filter without regard to
// case (an empty filter takes every one), in mount order, then the home
// folder when it is not a mount point itself and its drive passes the same
// tests. The list is not cleared first.
void GetDriveList(const WString& fileSystemFilter, std::vector<WString>& drives,
                  int driveType = -1);

// True when the path lies on an NTFS file system (a relative path is taken
// from the current folder; network paths and addresses answer false).
bool IsNtfsVolume(const WString& path);

bool UserBelongsToAdministrators();
bool ProcessRunsAsAdministrator();
bool ProcessIsElevated();
// 0x3000 (high) for a process with administrator rights, else 0x2000
// (medium).
uint32_t GetIntegrityLevelRid();
constexpr uint32_t SECURITY_MANDATORY_MEDIUM_RID = 0x2000;
constexpr uint32_t SECURITY_MANDATORY_HIGH_RID = 0x3000;

// The bound entry points: null until bound, and null for a function the
// system does not have (the WOW64 redirection never exists here). Users of
// the stream and redirection functions test for null first.
extern PFN_FindFirstStreamW FindFirstStreamW;
extern PFN_FindNextStreamW FindNextStreamW;
extern PFN_Wow64DisableWow64FsRedirection Wow64DisableWow64FsRedirection;
extern PFN_Wow64RevertWow64FsRedirection Wow64RevertWow64FsRedirection;
extern PFN_NtCreateFile NtCreateFile;
extern PFN_NtReadFile NtReadFile;
extern PFN_NtWriteFile NtWriteFile;
extern PFN_RtlDecompressBuffer RtlDecompressBuffer;

// Called once at start-up before any worker thread exists; binding again
// gives the same values.
void BindKernel32Functions();
void BindNtdllFunctions();
