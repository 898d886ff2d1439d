/*
 * Checks which folder the program keeps its settings in and where it looks for its helpers.
 * ChooseSettingsFolder is given a program folder and answers with that folder, with a Varkel
 * folder under the user's configuration, or with the private temporary folder, plus a note when a
 * choice needs explaining. The tests lay out folders with exact modes, owners and links, point
 * HOME and XDG_CONFIG_HOME at them and compare the path and the note. The last test holds
 * IsInstalledProgramDir and GetHelperDirFor to one judgement about the layout around bin/.
 */
#include "platform/PrivateTemp.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

TEST(SettingsFolder, ProgramFolderElseThePrivateConfigFolder)
{
    TempTree tree;
    tree.Folder("program");
    // Writable by everybody, with the sticky bit, as /tmp is. That the user may write there is not
    // enough for settings.
    tree.Folder("shared", 01777);
    tree.Folder("group", 0775);
    tree.Folder("home");
    tree.Folder("prefix/bin");
    // With this folder beside it, prefix/bin counts as an installed program's and is passed over
    // although the user may write to it.
    tree.Folder("prefix/libexec/varkel");
    // Only named, not made: the choice has to make it, and Varkel in it, before the mode is
    // checked below.
    const std::string config = tree.Path("config");
    // The expected path has a single slash before Varkel, so the one at the end here must not be
    // doubled.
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
        {"a folder open to everybody, as a shared tools folder", tree.Path("shared"),
         config.c_str(), config + "/Varkel"},
        {"a folder the group may write", tree.Path("group"), config.c_str(), config + "/Varkel"},
        {"no XDG_CONFIG_HOME", "/usr/bin", nullptr, tree.Path("home") + "/.config/Varkel"},
        {"a relative XDG_CONFIG_HOME", "/usr/bin", "relative/config",
         tree.Path("home") + "/.config/Varkel"},
        {"a trailing slash", "/usr/bin", configSlash.c_str(), config + "/Varkel"},
    };
    // Holds for all the cases; it decides only where XDG_CONFIG_HOME is unset or not absolute.
    const ScopedEnv home("HOME", tree.Path("home").c_str());
    for (const Case& c : cases)
    {
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfig);
        const SettingsFolderChoice choice = ChooseSettingsFolder(Utf8ToWide(c.program));
        EXPECT_EQ(WideToUtf8(choice.folder), c.expected) << c.what;
        if (c.expected != c.program)
        {
            // Mode takes a path inside the tree, so the root and the slash after it are cut off
            // first.
            EXPECT_EQ(tree.Mode(c.expected.substr(tree.Root().size() + 1)) & 0777, 0700u)
                << c.what << ": made for the owner only";
        }
        // A writable folder passed over is said; the usual places are not.
        const bool passedOver = c.program == tree.Path("shared") || c.program == tree.Path("group");
        // Empty exactly when nothing was passed over. A missing program folder, for example, leads
        // to the configuration folder without a word, while the shared one leads there with a
        // note.
        EXPECT_EQ(choice.note.empty(), !passedOver) << c.what << ": " << WideToUtf8(choice.note);
    }
}

// A config folder somebody else could have filled, or could fill, is not
// read and gets nothing: the run keeps its settings in its private
// temporary folder and says so.
TEST(SettingsFolder, AConfigFolderOfAnotherUserOrOpenToOthersIsNotUsed)
{
    TempTree tree;
    // The other user reaches the folder open to everybody.
    ::chmod(tree.Root().c_str(), 0755);
    // The folders the links point to lie outside config, so that they are still there when config
    // is removed after each case.
    tree.Folder("mine", 0700);
    tree.Folder("open", 0777);
    struct Case
    {
        const char* what;
        std::function<void(const TempTree&)> prepare; // makes config/Varkel
        bool used;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to the user's own folder",
         [](const TempTree& t) { t.Link("config/Varkel", t.Path("mine")); }, true, false},
        {"open to everybody", [](const TempTree& t) { t.Folder("config/Varkel", 0777); }, false,
         false},
        {"a link to a folder open to everybody",
         [](const TempTree& t) { t.Link("config/Varkel", t.Path("open")); }, false, false},
        {"a file", [](const TempTree& t) { t.File("config/Varkel", "x", 0600); }, false, false},
        {"a link to another user's folder",
         [](const TempTree& t)
         {
             // The other user makes a folder of theirs and sets a Varkel.ini
             // in it, in a place anybody may write.
             ASSERT_EQ(RunAsOtherUser(
                           [&]
                           {
                               // The function's result tells which step failed: 1 for the folder,
                               // 2 for the file. Only 0 lets the case go on.
                               const std::string theirs = t.Path("open/theirs");
                               if (::mkdir(theirs.c_str(), 0755) != 0)
                                   return 1;
                               const int fd = ::open((theirs + "/Varkel.ini").c_str(),
                                                     O_WRONLY | O_CREAT | O_EXCL, 0644);
                               return fd >= 0 && ::close(fd) == 0 ? 0 : 2;
                           }),
                       0);
             t.Link("config/Varkel", t.Path("open/theirs"));
         },
         false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !CanActAsOtherUser())
            continue;
        // Made anew each time, because the end of the loop removes it with whatever the case put
        // there.
        tree.Folder("config", 0700);
        c.prepare(tree);
        const ScopedEnv xdg("XDG_CONFIG_HOME", tree.Path("config").c_str());
        // A folder under /usr is never chosen itself, so the outcome depends on config/Varkel
        // alone.
        const SettingsFolderChoice choice = ChooseSettingsFolder(u"/usr/bin");
        if (c.used)
        {
            EXPECT_EQ(WideToUtf8(choice.folder), tree.Path("config/Varkel"));
            EXPECT_TRUE(choice.note.empty());
        }
        else
        {
            std::string temporary = GetPrivateTempFolder();
            // The temporary folder's name ends in a slash and the chosen folder's does not, so it
            // is dropped before the two are compared.
            temporary.pop_back();
            EXPECT_EQ(WideToUtf8(choice.folder), temporary);
            // The reason follows in brackets and differs from case to case, so only the text up to
            // the bracket is compared.
            EXPECT_NE(WideToUtf8(choice.note).find(tree.Path("config/Varkel") + " is not used ("),
                      std::string::npos)
                << WideToUtf8(choice.note);
        }
        // Removes a link as a link: the folders named mine and open behind it keep their contents
        // for later cases.
        std::filesystem::remove_all(tree.Path("config"));
    }
}

TEST(SettingsFolder, HelpersBesideTheProgramElseInTheInstalledLayout)
{
    TempTree tree;
    tree.Folder("build/app");
    // The space in the name shows that paths are taken whole and not split.
    tree.Folder("pre fix/bin");
    tree.Folder("pre fix/libexec/varkel");
    tree.Folder("bare/bin");
    // Layouts anybody else could have planted or may change: never taken
    // for an installed program's.
    tree.Folder("open/bin");
    tree.Folder("open/libexec/varkel");
    ::chmod(tree.Path("open").c_str(), 0777);
    // Here the weak spot is libexec, one level above the helpers' folder, and not the prefix
    // itself.
    tree.Folder("group/bin");
    tree.Folder("group/libexec/varkel");
    ::chmod(tree.Path("group/libexec").c_str(), 0775);
    tree.Folder("linked/bin");
    tree.Folder("linked/libexec");
    // The target is a good helpers' folder, so being a link is the only reason to refuse it.
    tree.Link("linked/libexec/varkel", tree.Path("pre fix/libexec/varkel"));
    tree.Folder("theirs/bin");
    tree.Folder("theirs/libexec/varkel");
    // Without root the folder cannot be given away and stays an ordinary installed layout. The
    // last case therefore expects opposite results: refused when run by root, accepted otherwise.
    const bool root = ::geteuid() == 0;
    if (root)
        ::chown(tree.Path("theirs/libexec/varkel").c_str(), 65534, 65534);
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
        {"a prefix open to everybody", tree.Path("open/bin"), false, tree.Path("open/bin")},
        {"a folder the group may write", tree.Path("group/bin"), false, tree.Path("group/bin")},
        {"a helpers' folder that is a link", tree.Path("linked/bin"), false,
         tree.Path("linked/bin")},
        {"a helpers' folder of another user's", tree.Path("theirs/bin"), !root,
         root ? tree.Path("theirs/bin") : tree.Path("theirs/libexec/varkel")},
    };
    for (const Case& c : cases)
    {
        // Both calls are checked on each folder because they have to agree: pre fix/bin is
        // installed and its helpers are in libexec/varkel, while open/bin is not and has to serve
        // as its own helpers' folder.
        EXPECT_EQ(IsInstalledProgramDir(Utf8ToWide(c.program)), c.installed) << c.what;
        EXPECT_EQ(WideToUtf8(GetHelperDirFor(Utf8ToWide(c.program))), c.helpers) << c.what;
    }
}
