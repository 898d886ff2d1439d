/*
 * Turns a path into the device or image that holds its volume and hands out one cached handle for
 * each such volume. Different paths on the same mount resolve to the same source and so share a
 * handle, which stays owned by the map.
 */
#include "sources/ntfs/VolumeHolder.h"

#include "platform/FileStatus.h"
#include "platform/Utf8.h"
#include "platform/VolumeAccess.h"

#include <sys/stat.h>

std::string ResolveVolumePath(const std::string& path, const std::vector<MountEntry>& mounts)
{
    FileStatus status;
    // Device names are often links (/dev/disk/by-uuid/...): follow them.
    const bool exists = GetFileStatus(path, status, true);
    if (exists && S_ISBLK(status.mode))
        return path;
    // Tested before the mount lookup, so an NTFS image stored on a mounted NTFS file system opens
    // as itself and not as the volume around it.
    if (exists && status.IsRegular() && HasNtfsBootSector(path))
        return path;
    const MountEntry* mount = FindMountOfPath(mounts, path);
    if (mount && GetMountFileSystemName(*mount) == "ntfs" && !mount->source.empty() &&
        mount->source[0] == '/')
        return mount->source;
    return exists && status.IsRegular() ? path : std::string();
}

HANDLE VolumeHolder::GetVolumeHandle(const WString& path)
{
    const auto table = GetCurrentMountTable();
    return GetVolumeHandle(path, table ? *table : std::vector<MountEntry>());
}

HANDLE VolumeHolder::GetVolumeHandle(const WString& path, const std::vector<MountEntry>& mounts)
{
    const std::string volume = ResolveVolumePath(WideToUtf8(path), mounts);
    if (volume.empty())
        return INVALID_HANDLE_VALUE;
    auto it = m_volumes.find(volume);
    if (it == m_volumes.end())
        it = m_volumes.emplace(volume, FileHandle(OpenVolumeForRead(volume))).first;
    return it->second.IsValid() ? it->second.Get() : INVALID_HANDLE_VALUE;
}
