// The mount table of the process, read from /proc/self/mountinfo, and what
// the rest of the system calls drives: the mount points of real file systems.
//
// A line of mountinfo reads
//   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
// (ids, device, root inside the file system, mount point, options, optional
// fields up to "-", then type, source and super options). Spaces, tabs, line
// feeds and backslashes inside fields are written as \040, \011, \012, \134.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct MountEntry
{
    uint32_t mountId = 0;
    uint32_t parentId = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string root;
    std::string mountPoint;
    std::string options;
    std::string fsType;
    std::string source;
    std::string superOptions;
};

// Windows drive types.
constexpr int DRIVE_UNKNOWN = 0;
constexpr int DRIVE_NO_ROOT_DIR = 1;
constexpr int DRIVE_REMOVABLE = 2;
constexpr int DRIVE_FIXED = 3;
constexpr int DRIVE_REMOTE = 4;
constexpr int DRIVE_CDROM = 5;
constexpr int DRIVE_RAMDISK = 6;

// Parses the text of a mountinfo file. Lines that do not have the shape are
// skipped and counted in `skipped` when given.
std::vector<MountEntry> ParseMountInfo(std::string_view text, size_t* skipped = nullptr);
// Undoes the octal escapes of a field.
std::string UnescapeMountField(std::string_view field);

// The mount table of this process; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable();
// The same, read again only when the kernel reports that the table changed
// (poll on mountinfo); safe on any thread.
std::shared_ptr<const std::vector<MountEntry>> GetCurrentMountTable();

// True for the mounts users see as drives: real file systems, not the
// kernel's own (proc, sysfs, cgroup...) and nothing under /proc, /sys, /dev
// or /run.
bool IsDriveMount(const MountEntry& entry);
// Whether a file-system type is one of the kernel's own (proc, sysfs,
// devtmpfs, cgroup...): its files describe the running system, they hold
// no documents.
bool IsVirtualFileSystemType(std::string_view type);
// The folders a walk leaves out: /proc, /sys, /dev and /run and every
// mount point of a virtual file system, less those the walk was asked for
// (one is kept when a start path is that folder or lies inside it). Each
// ends with '/'; sorted, none twice. Start paths are absolute native paths.
std::vector<std::string> GetFoldersLeftOut(const std::vector<MountEntry>& table,
                                           const std::vector<std::string>& startPaths);
// The drive type of a mount: network file systems are remote, iso9660 and
// udf CD-ROMs, tmpfs and ramfs RAM disks, devices the kernel calls removable
// removable, the rest fixed.
int GetMountDriveType(const MountEntry& entry);
// A network file system, told by its type alone (no device files read).
bool IsRemoteMount(const MountEntry& entry);
// The file-system name of a mount as the probes compare it: "ntfs" for the
// kernel's ntfs and ntfs3 drivers and for FUSE mounts of an NTFS device or
// image file,
// otherwise the type as mountinfo gives it.
std::string GetMountFileSystemName(const MountEntry& entry);

// Whether the device or file at the absolute path starts with an NTFS boot
// sector (the OEM name "NTFS    ").
bool HasNtfsBootSector(const std::string& device);

// The mount whose mount point is the longest component-wise prefix of the
// absolute path (the last one mounted wins on the same point); null when the
// path is not absolute or nothing matches.
const MountEntry* FindMountOfPath(const std::vector<MountEntry>& table, std::string_view path);
