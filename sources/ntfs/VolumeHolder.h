// The raw volumes an MFT reader has opened, keyed by the path of the device
// or image file. A volume is opened read-only on first use and kept until
// the holder goes away; a volume that failed to open stays failed for this
// holder, so it is not tried again on every request.
#pragma once

#include "platform/FileHandle.h"
#include "platform/MountTable.h"
#include "platform/WinFileConstants.h"
#include "platform/WinTypes.h"

#include <map>
#include <string>
#include <vector>

class VolumeHolder
{
public:
    VolumeHolder() = default;
    virtual ~VolumeHolder() = default;
    VolumeHolder(const VolumeHolder&) = delete;
    VolumeHolder& operator=(const VolumeHolder&) = delete;

    // The read-only handle of the volume that holds `path` (see
    // ResolveVolumePath, over the process's mount table), or the invalid
    // handle.
    HANDLE GetVolumeHandle(const WString& path);
    // The same over a given mount table.
    HANDLE GetVolumeHandle(const WString& path, const std::vector<MountEntry>& mounts);

private:
    std::map<std::string, FileHandle> m_volumes;
};

// The device or image file a path names as a volume: a block device or an
// image file that starts with an NTFS boot sector is itself; any other path
// on a mounted NTFS file system (ntfs, ntfs3, FUSE) is the mount's source;
// any other regular file is itself (its boot sector then decides); anything
// else is no volume (empty).
std::string ResolveVolumePath(const std::string& path, const std::vector<MountEntry>& mounts);
