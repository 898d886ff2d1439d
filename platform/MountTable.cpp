/*
 * Turns the text of /proc/self/mountinfo into MountEntry records and answers questions about them:
 * which mount holds a path, which mounts are drives, and what kind of drive each is. Text flows
 * through ParseMountInfo to ParseLine, which splits a line at its spaces before it decodes the
 * escapes, so an escaped space in a path can't shift the fields. GetCurrentMountTable shares one
 * unchanging snapshot between callers and replaces it under a mutex when the kernel signals a
 * change. The classifying functions decide from the entry alone where they can, and otherwise read
 * sysfs, udev's data or the device's first bytes.
 */
#include "platform/MountTable.h"

#include "platform/FileAccess.h"
#include "platform/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace
{
// Accepts the text only when all of it is a decimal number that fits: "12x" stops the parser early
// and 4294967296 overflows, so both fail. After a failure the value may already have been written,
// as with the 12 of "12x".
bool ParseU32(std::string_view text, uint32_t& value)
{
    if (text.empty())
        return false;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// The fields are views into the caller's line and live no longer than its text. Runs of spaces
// yield no empty fields.
std::vector<std::string_view> SplitSpaces(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size())
    {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos >= line.size())
            break;
        size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

bool ParseLine(std::string_view line, MountEntry& e)
{
    const auto f = SplitSpaces(line);
    // Six fixed fields, optional ones, "-", then three more.
    const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
    // In the header's sample line the dash is field 7 with four fields left, counting itself.
    // Three suffice (dash, type, source), since the super options may be absent and are then
    // stored empty.
    if (dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
        return false;
    if (!ParseU32(f[0], e.mountId) || !ParseU32(f[1], e.parentId))
        return false;
    const size_t colon = f[2].find(':');
    if (colon == std::string_view::npos || !ParseU32(f[2].substr(0, colon), e.major) ||
        !ParseU32(f[2].substr(colon + 1), e.minor))
        return false;
    e.root = UnescapeMountField(f[3]);
    e.mountPoint = UnescapeMountField(f[4]);
    e.options = UnescapeMountField(f[5]);
    e.fsType = UnescapeMountField(dash[1]);
    e.source = UnescapeMountField(dash[2]);
    e.superOptions = dash + 3 < f.end() ? UnescapeMountField(dash[3]) : std::string();
    // IsUnder and FindMountOfPath compare absolute paths, so an entry with any other mount point
    // is refused here.
    return !e.mountPoint.empty() && e.mountPoint[0] == '/';
}

bool IsUnder(std::string_view path, std::string_view folder)
{
    // The root needs its own case: the general rule would look for a slash at index 1, and "/home"
    // has an 'h' there.
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    // The match must end at a component border: "/mnt/a" lies under "/mnt", but "/mnt1" doesn't,
    // because the character after the prefix is '1'.
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// Yields at most the first 4096 bytes. A file that can't be opened or read looks the same as an
// empty one, which callers take as "not known".
std::string ReadSmallFile(const std::string& path)
{
    FileHandle fd(OpenFileForRead(path));
    if (!fd.IsValid())
        return std::string();
    std::string text(4096, '\0');
    const int64_t n = ReadAt(fd.Get(), text.data(), text.size(), 0);
    text.resize(n > 0 ? size_t(n) : 0);
    return text;
}

std::string DeviceSysPath(const MountEntry& e)
{
    return "/sys/dev/block/" + std::to_string(e.major) + ":" + std::to_string(e.minor);
}

// The file-system type udev recorded for a block device, if it did.
std::string UdevFileSystemType(const MountEntry& e)
{
    const std::string data =
        ReadSmallFile("/run/udev/data/b" + std::to_string(e.major) + ":" + std::to_string(e.minor));
    const std::string key = "E:ID_FS_TYPE=";
    const size_t pos = data.find(key);
    if (pos == std::string::npos)
        return std::string();
    // For "E:ID_FS_TYPE=ntfs" at position 0 the key is 13 long and the line feed is at 17, so 17 -
    // 0 - 13 = 4 characters are taken. Without a line feed the rest of the text is the value.
    const size_t end = data.find('\n', pos);
    return data.substr(pos + key.size(),
                       end == std::string::npos ? std::string::npos : end - pos - key.size());
}

} // namespace

// An NTFS boot sector carries "NTFS    " as its OEM name at offset 3.
bool HasNtfsBootSector(const std::string& device)
{
    if (device.empty() || device[0] != '/')
        return false;
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO that has no writer.
    FileHandle fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsValid())
        return false;
    // Three bytes before the name plus its eight. A shorter file fails the length test, so memcmp
    // never sees unset bytes.
    char head[11];
    return ReadAt(fd.Get(), head, sizeof(head), 0) == int64_t(sizeof(head)) &&
           std::memcmp(head + 3, "NTFS    ", 8) == 0;
}

// Works in a single pass and doesn't look at its own output again: "\134040" becomes a backslash
// followed by 040, not a space.
std::string UnescapeMountField(std::string_view field)
{
    const auto isOct = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i)
    {
        // All three digits must lie inside the field. A cut-off escape such as "\04" at the end is
        // copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOct(field[i + 1]) &&
            isOct(field[i + 2]) && isOct(field[i + 3]))
        {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. Zero and values above 255, such as
            // "\400" = 256, fit no character of a path and stay as text.
            const int v =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (v > 0 && v < 256)
            {
                out.push_back(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text, size_t* skipped)
{
    std::vector<MountEntry> entries;
    size_t bad = 0;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // When the last line has no line feed, this puts pos one past the size, which ends the
        // loop.
        pos = end + 1;
        if (line.empty())
            continue;
        MountEntry e;
        if (ParseLine(line, e))
            entries.push_back(std::move(e));
        else
            ++bad;
    }
    if (skipped)
        *skipped = bad;
    return entries;
}

std::vector<MountEntry> ReadMountTable()
{
    // Plain reads: a stream here was the first of the process and paid for
    // setting up the C++ locale before a panel's first listing.
    const FileHandle in(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (!in.IsValid())
        return {};
    std::string text;
    char buffer[8192];
    for (;;)
    {
        // Files under /proc don't report their length, so the text is gathered until a read
        // returns nothing. A signal only repeats the read.
        const ssize_t got = ::read(in.Get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    return ParseMountInfo(text);
}

std::shared_ptr<const std::vector<MountEntry>> GetCurrentMountTable()
{
    // The kernel remembers per open file which change was last reported, so the watch descriptor
    // has to stay open between calls. Reopening it each time would lose changes made in between.
    static std::mutex lock;
    static FileHandle watch;
    static std::shared_ptr<const std::vector<MountEntry>> cached;
    std::lock_guard<std::mutex> guard(lock);
    if (!watch.IsValid())
        watch.Reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    // Without a watch nothing would report a change, so the table is then read on every call.
    bool changed = !cached || !watch.IsValid();
    if (watch.IsValid())
    {
        // The poll itself acknowledges the change it reports.
        pollfd p{watch.Get(), POLLPRI, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLPRI)))
            changed = true;
    }
    // Reading comes after the poll: a mount made during the read is reported by the next poll
    // instead of being missed. Callers who hold the old table keep it alive through their shared
    // pointer.
    if (changed)
        cached = std::make_shared<const std::vector<MountEntry>>(ReadMountTable());
    return cached;
}

// Types must match exactly. tmpfs is not in the list, so one mounted outside the system folders
// still counts as a drive, a RAM disk.
bool IsVirtualFileSystemType(std::string_view type)
{
    static const char* const kVirtual[] = {
        "proc",       "sysfs",  "devtmpfs",  "devpts",  "cgroup",      "cgroup2",
        "securityfs", "pstore", "bpf",       "debugfs", "tracefs",     "configfs",
        "fusectl",    "mqueue", "hugetlbfs", "autofs",  "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs",   "selinuxfs", "nfsd",
    };
    for (const char* virtualType : kVirtual)
        if (type == virtualType)
            return true;
    return false;
}

bool IsDriveMount(const MountEntry& e)
{
    if (IsVirtualFileSystemType(e.fsType))
        return false;
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/snap"})
        if (IsUnder(e.mountPoint, system))
            return false;
    return true;
}

std::vector<std::string> GetFoldersLeftOut(const std::vector<MountEntry>& table,
                                           const std::vector<std::string>& startPaths)
{
    // These four are candidates even when the table is empty or doesn't name them.
    std::vector<std::string> folders = {"/proc", "/sys", "/dev", "/run"};
    // A virtual root is passed over, since leaving out "/" would leave out the whole tree.
    for (const MountEntry& e : table)
        if (IsVirtualFileSystemType(e.fsType) && e.mountPoint != "/")
            folders.push_back(e.mountPoint);
    std::vector<std::string> left;
    for (std::string& folder : folders)
    {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // A start path of "/sys/fs/cgroup" keeps both "/sys" and a cgroup mount at that very path
        // out of the result, while "/proc/" stays in it.
        const bool asked = std::any_of(startPaths.begin(), startPaths.end(),
                                       [&](const std::string& start)
                                       {
                                           std::string path = start;
                                           while (path.size() > 1 && path.back() == '/')
                                               path.pop_back();
                                           return IsUnder(path, folder);
                                       });
        // With the slash, a plain prefix test on "/dev/" can't also catch "/devel".
        if (!asked)
            left.push_back(folder + '/');
    }
    // Duplicates are usual, as "/proc" comes from the fixed list and from the table, and
    // std::unique drops only neighbours.
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    return left;
}

bool IsRemoteMount(const MountEntry& e)
{
    static const char* const kRemote[] = {
        "nfs",   "nfs4",       "cifs",        "smb3",        "smbfs",
        "ncpfs", "afs",        "9p",          "ceph",        "glusterfs",
        "davfs", "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "fuse.smbnetfs"};
    for (const char* type : kRemote)
        if (e.fsType == type)
            return true;
    return false;
}

int GetMountDriveType(const MountEntry& e)
{
    if (IsRemoteMount(e))
        return DRIVE_REMOTE;
    if (e.fsType == "iso9660" || e.fsType == "udf")
        return DRIVE_CDROM;
    if (e.fsType == "tmpfs" || e.fsType == "ramfs")
        return DRIVE_RAMDISK;
    // Major 0 marks file systems without a block device of their own, which have no folder under
    // /sys/dev/block.
    if (e.major != 0)
    {
        // A partition's own folder has no "removable"; its disk's has.
        std::string flag = ReadSmallFile(DeviceSysPath(e) + "/removable");
        // /sys/dev/block/8:1 is a link into the partition's folder, and the kernel resolves ".."
        // from the link's target, which leads to the disk. Shortening the path as text first would
        // give /sys/dev/block/removable instead.
        if (flag.empty())
            flag = ReadSmallFile(DeviceSysPath(e) + "/../removable");
        if (!flag.empty() && flag[0] == '1')
            return DRIVE_REMOVABLE;
    }
    return DRIVE_FIXED;
}

std::string GetMountFileSystemName(const MountEntry& e)
{
    if (e.fsType == "ntfs" || e.fsType == "ntfs3")
        return "ntfs";
    // Several FUSE drivers report "fuseblk", so the device has to prove it is NTFS. udev's record
    // is asked first, and the device is opened only when that doesn't say "ntfs".
    if (e.fsType == "fuseblk")
    {
        if (UdevFileSystemType(e) == "ntfs" || HasNtfsBootSector(e.source))
            return "ntfs";
    }
    // ntfs-3g mounts an image file as a plain "fuse" file system whose
    // source is the image.
    if (e.fsType == "fuse" && !e.source.empty() && e.source[0] == '/' &&
        HasNtfsBootSector(e.source))
        return "ntfs";
    return e.fsType;
}

// The result points into the table and is valid only as long as the table is kept unchanged.
const MountEntry* FindMountOfPath(const std::vector<MountEntry>& table, std::string_view path)
{
    if (path.empty() || path[0] != '/')
        return nullptr;
    const MountEntry* best = nullptr;
    for (const auto& e : table)
    {
        if (!IsUnder(path, e.mountPoint))
            continue;
        // All candidates are prefixes of one path, so the longer is the deeper: for "/mnt/a",
        // "/mnt" beats "/". On equal length the later entry wins, as it covers the earlier one.
        if (!best || e.mountPoint.size() >= best->mountPoint.size())
            best = &e;
    }
    return best;
}
