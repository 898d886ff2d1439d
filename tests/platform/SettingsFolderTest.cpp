#include "platform/ProgramDir.h"
#include "platform/Utf8.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(SettingsFolder, ProgramFolderElseThePrivateConfigFolder)
{
    TempTree tree;
    tree.Folder("program");
    tree.Folder("home");
    tree.Folder("prefix/bin");
    tree.Folder("prefix/libexec/varkel");
    const std::string config = tree.Path("config");
    const std::string configSlash = config + "/";
    struct Case
    {
        const char* what;
        std::string program;
        const char* xdgConfig; // null: unset
        std::string expected;
    };
    const Case cases[] = {
        {"a writable program folder", tree.Path("program"), config.c_str(), tree.Path("program")},
        {"an installed program in a writable prefix", tree.Path("prefix/bin"), config.c_str(),
         config + "/Varkel"},
        {"under /usr", "/usr/lib/varkel", config.c_str(), config + "/Varkel"},
        {"/usr itself", "/usr", config.c_str(), config + "/Varkel"},
        {"a folder that cannot be written", tree.Path("missing"), config.c_str(),
         config + "/Varkel"},
        {"no XDG_CONFIG_HOME", "/usr/bin", nullptr, tree.Path("home") + "/.config/Varkel"},
        {"a relative XDG_CONFIG_HOME", "/usr/bin", "relative/config",
         tree.Path("home") + "/.config/Varkel"},
        {"a trailing slash", "/usr/bin", configSlash.c_str(), config + "/Varkel"},
    };
    const ScopedEnv home("HOME", tree.Path("home").c_str());
    for (const Case& c : cases)
    {
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfig);
        EXPECT_EQ(WideToUtf8(GetSettingsFolderFor(Utf8ToWide(c.program))), c.expected) << c.what;
        if (c.expected != c.program)
        {
            EXPECT_EQ(tree.Mode(c.expected.substr(tree.Root().size() + 1)) & 0777, 0700u)
                << c.what << ": made for the owner only";
        }
    }
}

TEST(SettingsFolder, HelpersBesideTheProgramElseInTheInstalledLayout)
{
    TempTree tree;
    tree.Folder("build/app");
    tree.Folder("pre fix/bin");
    tree.Folder("pre fix/libexec/varkel");
    tree.Folder("bare/bin");
    struct Case
    {
        const char* what;
        std::string program;
        bool installed;
        std::string helpers;
    };
    const Case cases[] = {
        {"the build tree", tree.Path("build/app"), false, tree.Path("build/app")},
        {"an installed program", tree.Path("pre fix/bin"), true,
         tree.Path("pre fix/libexec/varkel")},
        {"a bin/ without the helpers' folder", tree.Path("bare/bin"), false, tree.Path("bare/bin")},
        {"no program folder", "", false, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsInstalledProgramDir(Utf8ToWide(c.program)), c.installed) << c.what;
        EXPECT_EQ(WideToUtf8(GetHelperDirFor(Utf8ToWide(c.program))), c.helpers) << c.what;
    }
}
