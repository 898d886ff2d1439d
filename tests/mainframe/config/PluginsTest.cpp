/*
 * Runs the plug-in loading of KestrinConfig on real shared libraries in a temporary folder and
 * judges it by the config's plug-in list, the call lines the libraries append, the libraries the
 * process holds and the caught log lines. The tree comes before the load, because its constructor
 * names the calls file in the environment and the entry points look that up at each call. The
 * folder is set before LoadPlugins, which takes no argument of its own.
 */
#include "mainframe/config/KestrinConfig.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf8.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/mainframe/config/PluginTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace
{
using Strings = std::vector<std::string>;

// The config holds wide paths; UTF-8 makes them comparable with what PluginTree::Copy returns.
// Sorting frees the tests from the order in which the folder was walked.
Strings KeptPaths(const KestrinConfig& config)
{
    Strings paths;
    for (const auto& plugin : config.GetPlugins())
        paths.push_back(WideToUtf8(plugin.path));
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The log lines that name the item.
size_t LinesAbout(const AssertCatcher& log, const std::string& name)
{
    // Counts lines, not hits: a line that holds the name twice still adds one, and a line with the
    // name inside a longer one adds one too.
    return std::count_if(log.m_lines.begin(), log.m_lines.end(),
                         [&](const std::string& line) { return line.find(name) != line.npos; });
}
} // namespace

TEST(Plugins, SharedLibrariesAnywhereBelowTheFolderAreLoadedAndCalledOnce)
{
    PluginTree tree;
    // The mixed-case endings here and on factory.So show that the extension is matched without
    // regard to case.
    const std::string deep = tree.Copy("filter", "Plugins/sub/deeper/X.SO");
    const std::string both = tree.Copy("both", "Plugins/both.so");
    const std::string factory = tree.Copy("factory", "Plugins/sub/factory.So");
    const std::string none = tree.Copy("none", "Plugins/none.so");
    // This copy and the next are working filter libraries, so their file names alone must keep
    // them out: the last extension is not .so.
    const std::string notLibrary = tree.Copy("filter", "Plugins/x.so.txt");
    const std::string versioned = tree.Copy("filter", "Plugins/libx.so.1");
    tree.File("Plugins/fake.so", "not a library\n");

    AssertCatcher log;
    KestrinConfig config;
    config.SetPluginFolder(Utf8ToWide(tree.PluginFolder()));
    config.LoadPlugins();

    // Both exports: only the filter entry runs. Every call gets null.
    EXPECT_EQ(tree.Calls(), (Strings{"both GetPluginFilter", "factory GetPluginResourceEnumFactory",
                                     "filter GetPluginFilter"}));
    Strings kept = {deep, both, factory};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(KeptPaths(config), kept);
    // The entry points return null, and these three stay loaded all the same; none.so, which has
    // neither entry, does not.
    for (const std::string& kept : {deep, both, factory})
        EXPECT_TRUE(IsSharedLibraryLoaded(kept)) << kept;
    for (const std::string& gone : {none, notLibrary, versioned})
        EXPECT_FALSE(IsSharedLibraryLoaded(gone)) << gone;
    EXPECT_EQ(LinesAbout(log, "fake.so"), 1u) << "a file that is no library costs one line";
    EXPECT_EQ(LinesAbout(log, "none.so"), 0u) << "a library without entry points is no error";

    config.UnloadPlugins();
    EXPECT_TRUE(config.GetPlugins().empty());
    for (const std::string& kept : {deep, both, factory})
        EXPECT_FALSE(IsSharedLibraryLoaded(kept)) << kept;
}

TEST(Plugins, MissingOrEmptyFolderLoadsNothingQuietly)
{
    PluginTree tree;
    AssertCatcher log;
    KestrinConfig config;
    for (const char* folder : {"Plugins", "NoSuchFolder"})
    {
        config.SetPluginFolder(Utf8ToWide(tree.Path(folder)));
        config.LoadPlugins();
        EXPECT_TRUE(config.GetPlugins().empty()) << folder;
    }
    EXPECT_EQ(log.Count(), 0u);
}

// A library runs code as the program: whatever someone else could have put
// there or changed is refused with one log line, and nothing is loaded
// through a symlink.
TEST(Plugins, FilesOthersCanChangeAreRefused)
{
    // Only root may give a file to another user, so the last case is left out for anyone else.
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* what;
        std::function<void(PluginTree&)> build;
        const char* logged; // the name the refusal line gives, or null
        bool applies = true;
    };
    const Case cases[] = {
        {"a file the group may write",
         [](PluginTree& t) { t.Copy("filter", "Plugins/shared.so", 0664); }, "shared.so"},
        {"a file anyone may write",
         [](PluginTree& t) { t.Copy("filter", "Plugins/open.so", 0646); }, "open.so"},
        {"a sub-folder anyone may write",
         [](PluginTree& t)
         {
             // The library itself keeps mode 0644, which leaves the sub-folder's mode as the only
             // reason to refuse it.
             t.Copy("filter", "Plugins/drop/a.so");
             t.Folder("Plugins/drop", 0777);
         },
         "/drop"},
        {"the plug-in folder itself writable by the group",
         [](PluginTree& t)
         {
             t.Copy("filter", "Plugins/a.so");
             t.Folder("Plugins", 0775);
         },
         "/Plugins"},
        {"a symlink to a library",
         [](PluginTree& t)
         {
             t.Copy("filter", "elsewhere/real.so");
             t.Link("Plugins/link.so", t.Path("elsewhere/real.so"));
         },
         "link.so"},
        {"a symlinked folder is not entered",
         [](PluginTree& t)
         {
             t.Copy("filter", "elsewhere/real.so");
             t.Link("Plugins/linked", t.Path("elsewhere"));
         },
         nullptr},
        {"a file of another user (needs root to make)",
         [](PluginTree& t)
         {
             const std::string path = t.Copy("filter", "Plugins/theirs.so");
             EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         },
         "theirs.so", root},
    };
    for (const Case& c : cases)
    {
        if (!c.applies)
            continue;
        PluginTree tree;
        c.build(tree);
        AssertCatcher log;
        KestrinConfig config;
        config.SetPluginFolder(Utf8ToWide(tree.PluginFolder()));
        config.LoadPlugins();
        EXPECT_TRUE(config.GetPlugins().empty()) << c.what;
        // A refusal must come before the library is run: an empty plug-in list alone would not
        // show that, as a called entry point leaves its line behind.
        EXPECT_TRUE(tree.Calls().empty()) << c.what;
        if (c.logged)
        {
            EXPECT_EQ(LinesAbout(log, c.logged), 1u) << c.what;
        }
    }
}
