/*
 * Answers questions about mounts and process rights. The drive list and the NTFS test both work on
 * a snapshot from GetCurrentMountTable and find a path's drive with FindMountOfPath. The
 * administrator, elevation and integrity answers come from the platform's privilege checks. The
 * function pointers defined here are shared globals that stay null until the two Bind functions
 * look them up by name, so binding must come before their use.
 */
#include "base/SystemProbes.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/Strings.h"
#include "platform/Privileges.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"

#include <algorithm>

PFN_FindFirstStreamW FindFirstStreamW = nullptr;
PFN_FindNextStreamW FindNextStreamW = nullptr;
PFN_Wow64DisableWow64FsRedirection Wow64DisableWow64FsRedirection = nullptr;
PFN_Wow64RevertWow64FsRedirection Wow64RevertWow64FsRedirection = nullptr;
PFN_NtCreateFile NtCreateFile = nullptr;
PFN_NtReadFile NtReadFile = nullptr;
PFN_NtWriteFile NtWriteFile = nullptr;
PFN_RtlDecompressBuffer RtlDecompressBuffer = nullptr;

namespace
{
bool DrivePasses(const MountEntry& mount, const WString& filter, int driveType)
{
    // The type is looked up only when a type is asked for; -1 skips the test.
    if (driveType != -1 && GetMountDriveType(mount) != driveType)
        return false;
    return filter.empty() || CompareNoCase(Utf8ToWide(GetMountFileSystemName(mount)), filter) == 0;
}

template <typename T> void Bind(T& pointer, const char* module, const char* name)
{
    // The cast takes its type from the variable, so nothing checks that the name given matches the
    // signature.
    pointer = reinterpret_cast<T>(LookupNativeFunction(module, name));
}
} // namespace

void GetDriveList(const WString& filter, std::vector<WString>& drives, int driveType)
{
    // The list below points into this table, so the table must be held until the function ends.
    const auto table = GetCurrentMountTable();
    // A mount point mounted over again shows only the last mount.
    std::vector<const MountEntry*> visible;
    for (const auto& mount : *table)
    {
        if (!IsDriveMount(mount))
            continue;
        const auto same =
            std::find_if(visible.begin(), visible.end(),
                         [&](const MountEntry* m) { return m->mountPoint == mount.mountPoint; });
        // Replacing in place keeps the first mount's position: /mnt, /data, /mnt gives the second
        // /mnt, then /data.
        if (same != visible.end())
            *same = &mount;
        else
            visible.push_back(&mount);
    }
    // Filtering waits until hidden mounts are gone; otherwise a covered mount could pass in place
    // of the one on top.
    for (const MountEntry* mount : visible)
        if (DrivePasses(*mount, filter, driveType))
            drives.push_back(Utf8ToWide(mount->mountPoint));

    std::string home = GetHomeFolder();
    // Mount points are compared as exact text, so trailing slashes must go; a lone "/" is kept.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.empty())
        return;
    // Looks at the unfiltered mounts, so a home folder that is itself a mount point is not added
    // here after failing the filter above.
    const bool isMountPoint = std::any_of(
        visible.begin(), visible.end(), [&](const MountEntry* m) { return m->mountPoint == home; });
    const MountEntry* homeMount = FindMountOfPath(*table, home);
    if (!isMountPoint && homeMount && DrivePasses(*homeMount, filter, driveType))
        drives.push_back(Utf8ToWide(home));
}

bool IsNtfsVolume(const WString& path)
{
    // The empty test also guards the read of the first character below.
    if (path.empty() || IsUrlPath(path) || IsSmbPath(path))
        return false;
    WString absolute = path;
    if (absolute[0] != u'/')
        absolute = GetCurrentFolder() + absolute;
    const auto table = GetCurrentMountTable();
    const MountEntry* mount = FindMountOfPath(*table, WideToUtf8(absolute));
    return mount && GetMountFileSystemName(*mount) == "ntfs";
}

bool UserBelongsToAdministrators()
{
    return UserCanAdminister();
}

bool ProcessRunsAsAdministrator()
{
    return CanReadRawDevices();
}

bool ProcessIsElevated()
{
    return CanReadRawDevices();
}

uint32_t GetIntegrityLevelRid()
{
    return CanReadRawDevices() ? SECURITY_MANDATORY_HIGH_RID : SECURITY_MANDATORY_MEDIUM_RID;
}

void BindKernel32Functions()
{
    Bind(FindFirstStreamW, "Kernel32.dll", "FindFirstStreamW");
    Bind(FindNextStreamW, "Kernel32.dll", "FindNextStreamW");
    Bind(Wow64DisableWow64FsRedirection, "Kernel32.dll", "Wow64DisableWow64FsRedirection");
    Bind(Wow64RevertWow64FsRedirection, "Kernel32.dll", "Wow64RevertWow64FsRedirection");
}

void BindNtdllFunctions()
{
    Bind(NtCreateFile, "ntdll.dll", "NtCreateFile");
    Bind(NtReadFile, "ntdll.dll", "NtReadFile");
    Bind(NtWriteFile, "ntdll.dll", "NtWriteFile");
    Bind(RtlDecompressBuffer, "ntdll.dll", "RtlDecompressBuffer");
}
