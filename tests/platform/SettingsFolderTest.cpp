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
