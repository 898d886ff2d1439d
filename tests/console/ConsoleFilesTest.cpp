// Where the console's pieces come from: the hook library found or written
// out, the shell's command and start folder, environment references, and
// the console settings' defaults.
#include "console/ConsoleSettings.h"
#include "console/HookLibraryFile.h"
#include "console/ShellCommand.h"
#include "console/protocol/ConsolePalette.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace
{
// A file that cannot be opened reads as an empty string, not as an error, so callers check for
// content where it matters.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The real hook library, which the build puts beside this test program.
std::string HookImage()
{
    return ReadAll(WideToUtf8(GetProgramDir()) + "/pd.so");
}

// The libraries here hold just the bytes "lib" and are still accepted: the search goes by place,
// kind of file, owner and permissions, not by content.
TEST(HookLibraryFile, FoundBesideTheProgramOrInATrustedTemporaryFolder)
{
    struct Case
    {
        const char* name;
        std::function<void(const TempTree&)> prepare;
        const char* found; // relative to the tree, or null
    };
    const Case cases[] = {
        {"beside the program", [](const TempTree& t) { t.File("program/pd.so", "lib", 0755); },
         "program/pd.so"},
        {"beside the program first", [](const TempTree& t)
         {
             // Both copies would do on their own, so this case fixes the order: the program's
             // folder is looked at before the temporary one.
             t.File("program/pd.so", "lib", 0755);
             t.File("temp/pd.so", "lib", 0600);
         },
         "program/pd.so"},
        {"in the temporary folder", [](const TempTree& t) { t.File("temp/pd.so", "lib", 0600); },
         "temp/pd.so"},
        {"in a group-writable temporary folder", [](const TempTree& t)
         {
             // The file itself is private, but a group member could replace it through the folder,
             // so the folder's mode counts too.
             t.File("temp/pd.so", "lib", 0600);
             ::chmod(t.Path("temp").c_str(), 0775);
         },
         nullptr},
        {"group-writable itself", [](const TempTree& t) { t.File("temp/pd.so", "lib", 0660); },
         nullptr},
        {"a symlink in the temporary folder", [](const TempTree& t)
         {
             t.File("elsewhere.so", "lib", 0600);
             t.Link("temp/pd.so", t.Path("elsewhere.so"));
         },
         nullptr},
        {"a folder of that name", [](const TempTree& t) { t.Folder("temp/pd.so", 0700); }, nullptr},
        {"a symlink beside the program",
         [](const TempTree& t)
         {
             t.File("elsewhere.so", "lib", 0755);
             t.Link("program/pd.so", t.Path("elsewhere.so"));
         },
         nullptr},
        {"beside the program, writable by others: the copy in the temporary folder",
         [](const TempTree& t)
         {
             // A refused library beside the program does not end the search; the temporary folder
             // still gets its turn.
             t.File("program/pd.so", "lib", 0777);
             t.File("temp/pd.so", "lib", 0600);
         },
         "temp/pd.so"},
        {"beside the program in a folder others may write",
         [](const TempTree& t)
         {
             // The sticky bit does not make a folder open to all acceptable, even though the
             // library in it is 0755.
             t.File("program/pd.so", "lib", 0755);
             ::chmod(t.Path("program").c_str(), 01777);
         },
         nullptr},
        {"nowhere", [](const TempTree&) {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.Folder("program", 0755);
        tree.Folder("temp", 0700);
        c.prepare(tree);
        // The temporary folder is given with a trailing slash here and without one in the tests
        // below; both must lead to the same "temp/pd.so". The program file named first is not
        // created, so the search has to manage without it.
        const ConsoleFolders folders{Utf8ToWide(tree.Path("program/varkel")),
                                     Utf8ToWide(tree.Path("program")), Utf8ToWide(tree.Path("temp/"))};
        WString path;
        // Receives the reason a library beside the program was not taken.
        WString passedOver;
        const bool found = FindHookLibrary(folders, path, &passedOver);
        EXPECT_EQ(found, c.found != nullptr);
        if (c.found)
        {
            EXPECT_EQ(path, Utf8ToWide(tree.Path(c.found)));
        }
        // A library beside the program that is not taken is said.
        const bool besideRefused = tree.Exists("program/pd.so") &&
                                   (!c.found || std::string(c.found) != "program/pd.so");
        // Checked both ways: a refusal beside the program must be reported, and a refusal in the
        // temporary folder must not, so "group-writable itself" leaves this empty.
        EXPECT_EQ(passedOver.empty(), !besideRefused) << WideToUtf8(passedOver);
        if (std::string(c.name) == "a symlink beside the program")
        {
            EXPECT_EQ(WideToUtf8(passedOver), tree.Path("program/pd.so") + " is a link");
        }
    }
}

TEST(HookLibraryFile, ALibraryAnotherUserPutBesideTheProgramIsNotLoaded)
{
    // Files owned by a second user can be made only with the right to switch to one.
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs root to become another user";
    // The program in a tools folder open to everybody; the other user puts
    // a library of theirs beside it.
    TempTree tree;
    ::chmod(tree.Root().c_str(), 0755);
    // Open to all with the sticky bit, as /tmp usually is: the other user can add files but not
    // replace those of the owner.
    tree.Folder("tools", 01777);
    tree.Folder("temp", 0700);
    // Asserted, since without the planted file the search would fail for the wrong reason and the
    // test would prove nothing.
    ASSERT_EQ(RunAsOtherUser(
                  [&]
                  {
                      // O_EXCL makes sure the file is newly created and so belongs to the other
                      // user. Its mode gives others no write access, so the mode alone would not
                      // rule it out.
                      const int fd = ::open(tree.Path("tools/pd.so").c_str(),
                                            O_WRONLY | O_CREAT | O_EXCL, 0755);
                      return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
                  }),
              0);
    const ConsoleFolders folders{Utf8ToWide(tree.Path("tools/varkel")),
                                 Utf8ToWide(tree.Path("tools")), Utf8ToWide(tree.Path("temp"))};
    WString path;
    WString passedOver;
    EXPECT_FALSE(FindHookLibrary(folders, path, &passedOver));
    EXPECT_EQ(WideToUtf8(passedOver),
              tree.Path("tools/pd.so") + " or its folder may be changed by others than its owner");
    // The program's own copy in its temporary folder is what loads.
    tree.File("temp/pd.so", "lib", 0600);
    // The third argument is optional: a caller that does not want the reason leaves it out.
    EXPECT_TRUE(FindHookLibrary(folders, path));
    EXPECT_EQ(WideToUtf8(path), tree.Path("temp/pd.so"));
}

TEST(HookLibraryFile, WrittenFromTheImageAppendedToTheProgram)
{
    // A real ELF program is needed to carry the image. The last case puts the same image behind a
    // script, and nothing is written.
    const std::string program = ReadAll("/bin/sh");
    const std::string image = HookImage();
    // An unreadable library would read as empty; program + image would then equal the bare program
    // and the cases would no longer differ.
    ASSERT_GT(image.size(), 64u);
    struct Case
    {
        const char* name;
        std::string programFile;
        std::function<void(const TempTree&)> prepare;
        bool written;
        const char* target; // where it lands, or null
    };
    // A temporary folder that is missing is made, and one that cannot be used sends the file
    // beside the program. A name already taken in it is different: writing fails and the program's
    // folder is not tried instead.
    const Case cases[] = {
        {"into the temporary folder", program + image, [](const TempTree&) {}, true, "temp/pd.so"},
        {"into a temporary folder it makes", program + image,
         [](const TempTree& t) { ::rmdir(t.Path("temp").c_str()); }, true, "temp/pd.so"},
        {"beside the program when the temporary folder is no folder", program + image,
         [](const TempTree& t)
         {
             ::rmdir(t.Path("temp").c_str());
             // A plain file under the folder's name, so the folder can neither be used nor made.
             t.File("temp", "a file");
         },
         true, "program/pd.so"},
        {"never over a file there", program + image,
         [](const TempTree& t) { t.File("temp/pd.so", "someone's", 0600); }, false, nullptr},
        {"no image appended", program, [](const TempTree&) {}, false, nullptr},
        {"something else appended", program + std::string(4096, 'j'), [](const TempTree&) {},
         false, nullptr},
        {"a program that is no ELF file", "#!/bin/sh\n" + image, [](const TempTree&) {}, false,
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.Folder("program", 0755);
        tree.Folder("temp", 0700);
        tree.File("program/varkel", c.programFile, 0755);
        c.prepare(tree);
        const ConsoleFolders folders{Utf8ToWide(tree.Path("program/varkel")),
                                     Utf8ToWide(tree.Path("program")), Utf8ToWide(tree.Path("temp"))};
        EXPECT_EQ(WriteHookLibrary(folders), c.written);
        if (c.target)
        {
            EXPECT_EQ(ReadAll(tree.Path(c.target)), image);
            // The mask takes in the set-id and sticky bits as well, so the mode must be exactly
            // 0600.
            EXPECT_EQ(tree.Mode(c.target) & 07777, 0600u);
            WString found;
            // Closes the circle: what the writer leaves, with its place and mode, must pass the
            // checks of the search.
            EXPECT_TRUE(FindHookLibrary(folders, found));
        }
        // Nothing half-written is left behind.
        EXPECT_FALSE(!c.written && tree.Exists("program/pd.so"));
        // Among the failing cases just one puts a file here beforehand. Its content must be
        // untouched, and a leftover from another failed case would differ from it and be caught
        // too.
        if (!c.written && tree.Exists("temp/pd.so"))
        {
            EXPECT_EQ(ReadAll(tree.Path("temp/pd.so")), "someone's");
        }
    }
    // A program file that is not there.
    TempTree tree;
    // Program folder and temporary folder are both the tree's root, so the single check below
    // covers both places a library could land.
    EXPECT_FALSE(WriteHookLibrary(ConsoleFolders{Utf8ToWide(tree.Path("missing")),
                                                 Utf8ToWide(tree.Root()), Utf8ToWide(tree.Root())}));
    EXPECT_FALSE(tree.Exists("pd.so"));
}

TEST(ShellCommand, EnvironmentReferencesAreExpandedAndNothingElse)
{
    ScopedEnv a("VARKEL_A", "alpha");
    // The value holds a command substitution, backquotes and a reference of its own, to show that
    // a value is put in as plain text.
    ScopedEnv b("VARKEL_B", "$(touch x) `id` %VARKEL_A%");
    // A null value removes the variable for the length of the test.
    ScopedEnv unset("VARKEL_UNSET", nullptr);
    struct Case
    {
        const char16_t* text;
        const char16_t* want;
    };
    // An unknown name stays exactly as written. A name after a bare '$' runs as far as it can:
    // "$VARKEL_Ax" asks for VARKEL_Ax, which is not set, and braces are what end the name before
    // the x. Shell syntax such as "$(...)" and "~" is left alone.
    const Case cases[] = {
        {u"%VARKEL_A%/x", u"alpha/x"},
        {u"$VARKEL_A/x", u"alpha/x"},
        {u"${VARKEL_A}x", u"alphax"},
        {u"$VARKEL_Ax", u"$VARKEL_Ax"},
        {u"%VARKEL_UNSET% $VARKEL_UNSET ${VARKEL_UNSET}", u"%VARKEL_UNSET% $VARKEL_UNSET ${VARKEL_UNSET}"},
        {u"%VARKEL_B%", u"$(touch x) `id` %VARKEL_A%"}, // values are not expanded again
        {u"100% sure $ ${ %", u"100% sure $ ${ %"},
        {u"$(echo hi) `id` ~", u"$(echo hi) `id` ~"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandEnvironmentText(c.text), c.want) << WideToUtf8(c.text);
    ScopedEnv huge("VARKEL_HUGE", std::string(20000, 'h').c_str());
    EXPECT_EQ(ExpandEnvironmentText(u"$VARKEL_HUGE").size(), 20000u);
    // 20000 characters pass and 40000 do not, and a result that is too long comes back empty, not
    // cut off, so half a command is never returned.
    EXPECT_EQ(ExpandEnvironmentText(u"$VARKEL_HUGE$VARKEL_HUGE"), u"");
}

TEST(ShellCommand, TheShellAndItsArguments)
{
    struct Case
    {
        const char* name;
        const char16_t* shell;
        // The value of SHELL during the case; null means the variable is not set.
        const char* environmentShell;
        const char16_t* arguments;
        std::vector<std::string> argv;
        // Text to be typed into the shell once it runs, empty when there is none. It carries the
        // command of /K, since the shell has to stay open after it.
        std::string typeFirst;
    };
    // The shell comes from the setting, then from SHELL, then /bin/sh. Text after /C stays one
    // argument behind "-c", so "echo a; echo b" reaches the shell unsplit. Other arguments are
    // split into words, with quotes holding a word together. A switch counts only when it stands
    // alone, so "/Cx" is an ordinary word.
    const Case cases[] = {
        {"the given shell", u"/bin/dash", "/bin/bash", u"", {"/bin/dash"}, ""},
        {"$SHELL", u"", "/bin/bash", u"", {"/bin/bash"}, ""},
        {"no shell at all", u"", nullptr, u"", {"/bin/sh"}, ""},
        {"a shell with arguments", u"\"/opt/my shell/bin/sh\" -l", nullptr, u"",
         {"/opt/my shell/bin/sh", "-l"}, ""},
        {"/C runs and ends", u"/bin/sh", nullptr, u"/C echo a; echo b", {"/bin/sh", "-c", "echo a; echo b"}, ""},
        {"/c as well", u"/bin/sh", nullptr, u"  /c ls", {"/bin/sh", "-c", "ls"}, ""},
        {"/K runs and stays", u"/bin/sh", nullptr, u"/K cd /tmp", {"/bin/sh"}, "cd /tmp"},
        {"other arguments are words", u"/bin/bash", nullptr, u"--norc -i \"a b\"",
         {"/bin/bash", "--norc", "-i", "a b"}, ""},
        {"/Cx is a word", u"/bin/sh", nullptr, u"/Cx", {"/bin/sh", "/Cx"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the command is built and put back at the end of each round, so one case's
        // shell does not leak into the next.
        ScopedEnv shell("SHELL", c.environmentShell);
        const ShellCommand command = BuildShellCommand(c.shell, c.arguments);
        EXPECT_EQ(command.argv, c.argv);
        EXPECT_EQ(command.typeFirst, c.typeFirst);
    }
}

TEST(ShellCommand, TheStartFolder)
{
    TempTree tree;
    tree.Folder("start");
    tree.File("file");
    tree.Link("link", tree.Path("start"));
    ScopedEnv place("VARKEL_PLACE", tree.Root().c_str());
    // Expected back just as given whenever the folder asked for is no folder.
    const WString fallback = u"/program/";
    struct Case
    {
        const char* name;
        std::string folder;
        std::string want;
    };
    // A folder comes back with one slash at its end, and a link keeps its own path instead of its
    // target's. A lone closing quote is dropped, but with an opening quote as well the text names
    // no folder and the fallback is used. An empty setting stays empty and does not turn into the
    // fallback.
    const Case cases[] = {
        {"a folder", tree.Path("start"), tree.Path("start") + "/"},
        {"with its slash", tree.Path("start") + "/", tree.Path("start") + "/"},
        {"a closing quote without an opening one", tree.Path("start") + "\"", tree.Path("start") + "/"},
        {"both quotes", "\"" + tree.Path("start") + "\"", "/program/"},
        {"a file", tree.Path("file"), "/program/"},
        {"missing", tree.Path("missing"), "/program/"},
        {"a link to a folder", tree.Path("link"), tree.Path("link") + "/"},
        {"from the environment", "$VARKEL_PLACE/start", tree.Path("start") + "/"},
        {"none", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveStartFolder(Utf8ToWide(c.folder), fallback), Utf8ToWide(c.want));
    }
}

TEST(ConsoleSettings, EveryConsoleStartsFromTheDefaults)
{
    ConsoleSettingsSet first;
    // A reference into the first set, not a copy: it follows the changes made further down, so the
    // defaults have to be checked before them.
    const ConsoleSettings& s = first.consoleSettings;
    EXPECT_TRUE(s.strShell.empty());
    EXPECT_TRUE(s.strInitDir.empty());
    EXPECT_EQ(s.dwRefreshInterval, 100u);
    EXPECT_EQ(s.dwChangeRefreshInterval, 10u);
    EXPECT_EQ(s.dwRows, 25u);
    EXPECT_EQ(s.dwColumns, 80u);
    EXPECT_EQ(s.dwBufferRows, 0u);
    EXPECT_EQ(s.dwBufferColumns, 0u);
    EXPECT_TRUE(s.bStartHidden);
    EXPECT_FALSE(s.bSaveSize);
    // Attributes 0x1E: yellow on dark blue.
    EXPECT_EQ(s.consoleColors[0x1E & 0xF], ConsoleRgb(255, 255, 0));
    // The upper four bits of 0x1E give 1, the background's place in the table; the lower four give
    // 14, the text's.
    EXPECT_EQ(s.consoleColors[0x1E >> 4], ConsoleRgb(0, 0, 128));
    EXPECT_EQ(s.defaultConsoleColors[7], ConsoleRgb(192, 192, 192));
    // The working colours start as a copy of the default ones, in all sixteen places.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s.consoleColors[i], s.defaultConsoleColors[i]);
    // A change to one console's set stays with it.
    first.consoleSettings.consoleColors[7] = 0;
    first.consoleSettings.dwRefreshInterval = 5;
    // Made after the first set was changed, so defaults held in common would show the 0 and the 5
    // here.
    ConsoleSettingsSet second;
    EXPECT_EQ(second.consoleSettings.consoleColors[7], ConsoleRgb(192, 192, 192));
    EXPECT_EQ(second.consoleSettings.dwRefreshInterval, 100u);
    // The same object can be taken back to its defaults: the interval goes from 5 to 100 again.
    first.consoleSettings.SetDefaults();
    EXPECT_EQ(first.consoleSettings.dwRefreshInterval, 100u);
}
} // namespace
