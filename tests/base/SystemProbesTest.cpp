/*
 * Runs the system probes on the live machine and checks that their answers agree with each other.
 * Most expectations are worked out at run time: the drive list and the NTFS test are held against
 * the mount entry of "/", and the privilege answers against one another. Fixed expectations remain
 * for a few paths and for which function pointers are null after binding.
 */
#include "base/SystemProbes.h"

#include "platform/SystemFolders.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(SystemProbes, DriveListFiltersByTypeAndFileSystem)
{
    std::vector<WString> all = {u"kept"};
    GetDriveList(u"", all);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], u"kept"); // the list is not cleared
    EXPECT_NE(std::find(all.begin(), all.end(), u"/"), all.end());
    for (const char16_t* hidden : {u"/proc", u"/sys", u"/dev"})
        EXPECT_EQ(std::find(all.begin(), all.end(), hidden), all.end());

    // The root's own type and file system select it; every other filter
    // gives a subset of the full list.
    const auto table = GetCurrentMountTable();
    // root is looked up in *table, so table stays in scope for as long as root is read.
    const MountEntry* root = FindMountOfPath(*table, "/");
    ASSERT_NE(root, nullptr);
    const WString rootFs = Utf8ToWide(GetMountFileSystemName(*root));
    WString upperFs = rootFs;
    // Only a to z change, as in ext4 to EXT4, so finding "/" with this filter shows that case does
    // not matter in the file system name.
    std::transform(upperFs.begin(), upperFs.end(), upperFs.begin(),
                   [](WChar c) { return c >= u'a' && c <= u'z' ? WChar(c - 32) : c; });
    std::vector<WString> byFs, byType, none;
    GetDriveList(upperFs, byFs);
    GetDriveList(u"", byType, GetMountDriveType(*root));
    GetDriveList(u"no-such-fs", none);
    EXPECT_NE(std::find(byFs.begin(), byFs.end(), u"/"), byFs.end());
    EXPECT_NE(std::find(byType.begin(), byType.end(), u"/"), byType.end());
    EXPECT_TRUE(none.empty());
    for (const auto& d : byFs)
        EXPECT_NE(std::find(all.begin(), all.end(), d), all.end());

    // The home folder is a drive of its own unless it is a mount point.
    std::string home = GetHomeFolder();
    // The search below compares whole strings, so /home/u/ has to become /home/u. The size check
    // keeps "/" itself from being emptied.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (!home.empty() && home != "/")
    {
        EXPECT_NE(std::find(all.begin(), all.end(), Utf8ToWide(home)), all.end());
    }
}

TEST(SystemProbes, NtfsVolumeTest)
{
    const auto table = GetCurrentMountTable();
    const MountEntry* root = FindMountOfPath(*table, "/");
    ASSERT_NE(root, nullptr);
    const bool rootIsNtfs = GetMountFileSystemName(*root) == "ntfs";
    EXPECT_EQ(IsNtfsVolume(u"/"), rootIsNtfs);
    EXPECT_FALSE(IsNtfsVolume(u"/proc/self"));
    EXPECT_FALSE(IsNtfsVolume(u"smb://srv/share/x"));
    EXPECT_FALSE(IsNtfsVolume(u"ftp://h/x"));
    EXPECT_FALSE(IsNtfsVolume(u""));
}

TEST(SystemProbes, AdministratorAnswersAgree)
{
    const bool admin = ProcessRunsAsAdministrator();
    EXPECT_EQ(ProcessIsElevated(), admin);
    EXPECT_EQ(GetIntegrityLevelRid(),
              admin ? SECURITY_MANDATORY_HIGH_RID : SECURITY_MANDATORY_MEDIUM_RID);
    // Checked one way only: a member of the group may also run without the rights, so a false
    // admin says nothing about membership.
    if (admin)
    {
        EXPECT_TRUE(UserBelongsToAdministrators());
    }
}

TEST(SystemProbes, BindingFillsTheTable)
{
    BindKernel32Functions();
    BindNtdllFunctions();
    EXPECT_NE(FindFirstStreamW, nullptr);
    EXPECT_NE(FindNextStreamW, nullptr);
    EXPECT_EQ(Wow64DisableWow64FsRedirection, nullptr); // does not exist here
    EXPECT_EQ(Wow64RevertWow64FsRedirection, nullptr);
    EXPECT_NE(NtCreateFile, nullptr);
    EXPECT_NE(NtReadFile, nullptr);
    EXPECT_NE(NtWriteFile, nullptr);
    EXPECT_NE(RtlDecompressBuffer, nullptr);
    // Kept to show that binding a second time leaves the same pointer in place.
    const auto read = NtReadFile;
    BindNtdllFunctions();
    EXPECT_EQ(NtReadFile, read);
}
