#include "sources/ntfs/VolumeHolder.h"
#include "platform/Utf8.h"
#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
MountEntry Mount(const std::string& point, const std::string& type, const std::string& source)
{
    MountEntry e;
    e.mountPoint = point;
    e.fsType = type;
    e.source = source;
    return e;
}

struct Folder
{
    std::string root = ::testing::TempDir() + "holder/";
    Folder()
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "win/dir");
        std::filesystem::create_directories(root + "ext/dir");
        std::ofstream(root + "plain.bin") << "not a volume";
        std::ofstream(root + "win/dir/file.txt") << "text";
    }
};
} // namespace

TEST(VolumeHolderTest, PathsResolveToTheirVolume)
{
    Folder f;
    const std::string image = CopyNtfsImage(StandardNtfsImage({512, 4096}), "holder.img");
    const std::vector<MountEntry> mounts = {
        Mount("/", "ext4", "/dev/vda1"),
        Mount(f.root + "win", "ntfs3", image),
        Mount(f.root + "ext", "ext4", "/dev/sdz1"),
        Mount(f.root + "fuse", "fuseblk", image),
    };
    std::filesystem::create_directories(f.root + "fuse/x");
    const struct
    {
        std::string path;
        std::string volume;
    } cases[] = {
        {image, image},              // an image is itself
        {f.root + "win", image},     // a mounted NTFS volume is its source
        {f.root + "win/dir", image}, // and so is every path on it
        {f.root + "win/dir/file.txt", image},
        {f.root + "fuse/x", image},                   // FUSE mounts of an NTFS source too
        {f.root + "plain.bin", f.root + "plain.bin"}, // a file is tried as an image
        {f.root + "ext/dir", ""},                     // not on NTFS
        {f.root + "missing", ""},
        {"relative/path", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveVolumePath(c.path, mounts), c.volume) << c.path;
}

TEST(VolumeHolderTest, AVolumeThatFailedToOpenStaysFailed)
{
    Folder f;
    const std::string later = ::testing::TempDir() + "later.img";
    std::filesystem::remove(later);
    const std::vector<MountEntry> mounts = {Mount(f.root + "win", "ntfs3", later)};
    VolumeHolder holder;
    EXPECT_EQ(holder.GetVolumeHandle(Utf8ToWide(f.root + "win/dir"), mounts), INVALID_HANDLE_VALUE);
    CopyNtfsImage(StandardNtfsImage({512, 4096}), "later.img");
    EXPECT_EQ(holder.GetVolumeHandle(Utf8ToWide(f.root + "win/dir"), mounts), INVALID_HANDLE_VALUE);
    // Another holder opens it; both names of the volume share one handle.
    VolumeHolder other;
    const HANDLE handle = other.GetVolumeHandle(Utf8ToWide(f.root + "win/dir"), mounts);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(other.GetVolumeHandle(Utf8ToWide(later), mounts), handle);
}
