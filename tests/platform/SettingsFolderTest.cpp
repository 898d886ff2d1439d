#include "platform/ProgramDir.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
// Sets or clears an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};
} // namespace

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
