/*
 * Checks the desktop entry that starts the program at login: its creation, text, replacement and
 * removal, inside a temporary configuration folder. The entry is checked as text, and for
 * difficult paths also by the desktop's own validator and launcher, which must lead back to the
 * same program and folder. The create and delete calls answer 1 even in the failure cases here, so
 * those tests go by the file on disk and the collected log lines.
 */
#include "app/core/AutostartShortcut.h"

#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/LogCollector.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace autostart_test
{
namespace
{

namespace fs = std::filesystem;

// A missing file gives an empty string, which the polling loop below relies on while the launched
// program has not written yet.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string EntryPath(const TempTree& tree)
{
    return tree.Path("config/autostart/") + kAutostartFileName;
}

TEST(AutostartTest, OnOffAndOffAgain)
{
    TempTree tree;
    const std::string config = tree.Path("config");
    // The configuration folder itself is missing too: both are made.
    EXPECT_EQ(CreateAutostartShortcutFor(config, "/opt/varkel/varkel"), 1);
    // The searches include the line breaks on both sides, so they match whole lines. Exec holds
    // the quoted program, Path its bare folder.
    const std::string entry = ReadAll(EntryPath(tree));
    EXPECT_NE(entry.find("\nExec=\"/opt/varkel/varkel\" -auto\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nPath=/opt/varkel\n"), std::string::npos) << entry;

    // The program moved: the entry follows it.
    EXPECT_EQ(CreateAutostartShortcutFor(config, "/usr/local/bin/varkel"), 1);
    EXPECT_NE(ReadAll(EntryPath(tree)).find("Exec=\"/usr/local/bin/varkel\" -auto"),
              std::string::npos);

    LogCollector log;
    EXPECT_EQ(DeleteAutostartShortcutIn(config), 1);
    EXPECT_FALSE(fs::exists(EntryPath(tree)));
    // Nothing is left to delete by now; that counts as success and logs nothing. The folder itself
    // stays, as checked below.
    EXPECT_EQ(DeleteAutostartShortcutIn(config), 1);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(fs::is_directory(tree.Path("config/autostart")));
}

TEST(AutostartTest, AwkwardProgramPathsValidateAndLaunchBack)
{
    // Quote, dollar sign, backslash and backtick have a meaning of their own inside a quoted Exec
    // value, so each must be escaped there and read back as itself.
    const char* const folders[] = {
        "with space", "quote\"d", "dollar$HOME", "back\\slash", "tick`s", "ü and \\$\"`",
    };
    for (const char* name : folders)
    {
        SCOPED_TRACE(name);
        TempTree tree;
        tree.Folder(name);
        const std::string program = tree.Path(std::string(name) + "/prog ram");
        const std::string out = tree.Path("args");
        tree.File(std::string(name) + "/prog ram",
                  "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; pwd; } > \"$VARKEL_AUTOSTART_OUT\"\n",
                  0755);
        // The launcher inherits this variable and hands it on to the program, which learns from it
        // where to write.
        ScopedEnv outVar("VARKEL_AUTOSTART_OUT", out.c_str());
        ASSERT_EQ(CreateAutostartShortcutFor(tree.Path("config"), program), 1);

        std::string report;
        EXPECT_EQ(RunCommand({"desktop-file-validate", EntryPath(tree)}, &report), 0) << report;
        // A separate check, because a warning could be printed although the exit code is 0.
        EXPECT_EQ(report, "");
        // The desktop's own launcher parses Exec and Path back.
        ASSERT_EQ(RunCommand({"gio", "launch", EntryPath(tree)}), 0);
        // The launcher does not wait for the program.
        std::string args;
        // Waits up to 500 times 10 ms, about five seconds. Three line feeds mean that path,
        // argument and folder are all there, so a half-written file is not compared.
        for (int i = 0; i < 500 && std::count(args.begin(), args.end(), '\n') < 3; ++i)
        {
            ::usleep(10000);
            args = ReadAll(out);
        }
        // The last line is the folder the program ran in, which shows that the entry's Path was
        // followed.
        EXPECT_EQ(args, program + "\n-auto\n" + tree.Path(name) + "\n");
    }
}

TEST(AutostartTest, TheEntryNameHasNoBlanksAndTheOldOneGoesWhenItIsOurs)
{
    EXPECT_EQ(std::string(kAutostartFileName).find(' '), std::string::npos);
    const std::string old = "config/autostart/Varkel - Desktop search tool.desktop";
    const std::string program = "/opt/varkel/varkel";
    // An entry under the old name goes only when its text is what this program would write for its
    // own path. A different program path or one added line is enough to keep it, whether autostart
    // is being turned on or off.
    struct Case
    {
        const char* name;
        std::string oldText;
        bool on;
        bool oldKept;
    } const cases[] = {
        {"written by this program, turned on", ComposeAutostartEntry(program), true, false},
        {"written by this program, turned off", ComposeAutostartEntry(program), false, false},
        {"for another program", ComposeAutostartEntry("/elsewhere/varkel"), true, true},
        {"changed by the user", ComposeAutostartEntry(program) + "X-Mine=1\n", false, true},
    };
    for (const Case& c : cases)
    {
        TempTree tree;
        tree.Folder("config/autostart");
        tree.File(old, c.oldText);
        if (c.on)
            EXPECT_EQ(CreateAutostartShortcutFor(tree.Path("config"), program), 1);
        else
            EXPECT_EQ(DeleteAutostartShortcutIn(tree.Path("config"), program), 1);
        EXPECT_EQ(fs::exists(tree.Path(old)), c.oldKept) << c.name;
        // The entry under the new name exists only after turning on; turning off must not leave
        // one behind.
        EXPECT_EQ(fs::exists(EntryPath(tree)), c.on) << c.name;
    }
}

TEST(AutostartTest, ALinkAtTheNameIsReplacedNotWrittenThrough)
{
    TempTree tree;
    tree.Folder("config/autostart");
    tree.File("elsewhere", "keep me");
    tree.Link(std::string("config/autostart/") + kAutostartFileName, tree.Path("elsewhere"));
    EXPECT_EQ(CreateAutostartShortcutFor(tree.Path("config"), "/opt/varkel/varkel"), 1);
    // Writing through the link would have changed this file. Instead the link itself gives way to
    // a regular file.
    EXPECT_EQ(ReadAll(tree.Path("elsewhere")), "keep me");
    EXPECT_FALSE(fs::is_symlink(EntryPath(tree)));
    EXPECT_NE(ReadAll(EntryPath(tree)).find("-auto"), std::string::npos);
}

TEST(AutostartTest, FailuresWriteNothingAndAreLogged)
{
    TempTree tree;
    {
        // A line break would end the key and start another.
        LogCollector log;
        EXPECT_EQ(CreateAutostartShortcutFor(tree.Path("config"), "/opt/a\nExec=/bin/evil"), 1);
        EXPECT_FALSE(fs::exists(EntryPath(tree)));
        // The answer was 1 here as well, so the absent entry and this single log line are what
        // tell of the failure.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("Autostart"), std::string::npos);
    }
    {
        ::chmod(tree.Root().c_str(), 0755);
        tree.Folder("locked/autostart");
        ::chmod(tree.Path("locked/autostart").c_str(), 0555);
        LogCollector log;
        {
            // Root is not held back by mode 0555, so the refusal would not happen under it. The
            // other identity ends with this block, before the results are looked at.
            FileCallsAsNobody nobody;
            EXPECT_EQ(CreateAutostartShortcutFor(tree.Path("locked"), "/opt/varkel/varkel"), 1);
        }
        EXPECT_FALSE(fs::exists(tree.Path("locked/autostart/") + kAutostartFileName));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("Permission denied"), std::string::npos) << log.lines[0];
        ::chmod(tree.Path("locked/autostart").c_str(), 0755);
    }
}

// A literal '%' is doubled so that it is no field code. GLib's launcher
// looks for the program before it undoubles it, so it is checked here by the
// validator and by the text alone.
TEST(AutostartTest, PercentSignsAreDoubled)
{
    TempTree tree;
    ASSERT_EQ(CreateAutostartShortcutFor(tree.Path("config"), "/opt/50%/%f"), 1);
    std::string report;
    EXPECT_EQ(RunCommand({"desktop-file-validate", EntryPath(tree)}, &report), 0) << report;
    EXPECT_EQ(report, "");
    const std::string entry = ReadAll(EntryPath(tree));
    EXPECT_NE(entry.find("\nExec=\"/opt/50%%/%%f\" -auto\n"), std::string::npos) << entry;
    // Path is a plain string without field codes, so its percent sign stays single while Exec
    // doubles each of its own.
    EXPECT_NE(entry.find("\nPath=/opt/50%\n"), std::string::npos) << entry;
}

} // namespace
} // namespace autostart_test
