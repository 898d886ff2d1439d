/*
 * Checks how Windows folder ids map to Linux paths as the environment changes. A temporary tree
 * supplies HOME and the configuration folder, and nested scopes override XDG_CONFIG_HOME for the
 * lookups made inside them, so each expected path follows from the innermost setting. Ids without
 * a Linux counterpart have to give an empty path.
 */
#include "base/Shell32.h"
#include "platform/Utf8.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

TEST(Shell32, SpecialFoldersInTheirXdgForms)
{
    TempTree tree;
    const std::string home = tree.Path("home");
    const ScopedEnv homeEnv("HOME", home.c_str());
    const ScopedEnv desktopEnv("XDG_DESKTOP_DIR", nullptr);
    {
        const ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(WideToUtf8(GetSpecialFolderPath(CSIDL_APPDATA)), home + "/.config");
        // No user-dirs file: the usual desktop folder.
        EXPECT_EQ(WideToUtf8(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)), home + "/Desktop");
    }
    tree.Folder("cfg");
    tree.File("cfg/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // The value ends in a slash, but the path expected below has none.
    const ScopedEnv config("XDG_CONFIG_HOME", tree.Path("cfg/").c_str());
    EXPECT_EQ(WideToUtf8(GetSpecialFolderPath(CSIDL_APPDATA)), tree.Path("cfg"));
    EXPECT_EQ(WideToUtf8(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)), home + "/Schreibtisch");
    {
        // A relative value is ignored, so the lookup falls back to .config under HOME.
        const ScopedEnv relative("XDG_CONFIG_HOME", "relative/cfg");
        EXPECT_EQ(WideToUtf8(GetSpecialFolderPath(CSIDL_APPDATA)), home + "/.config");
    }
    // No Linux form: 32-bit program files, the common desktop.
    for (int csidl : {CSIDL_PROGRAM_FILESX86, CSIDL_COMMON_DESKTOPDIRECTORY, 0, 5})
        EXPECT_TRUE(GetSpecialFolderPath(csidl).empty()) << csidl;
    CShell32::GetInstance().InitializeIconCache(0);
    EXPECT_EQ(&CShell32::GetInstance(), &CShell32::GetInstance());
}
