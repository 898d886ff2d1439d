#include "app/core/ExternalCommand.h"
#include "app/core/ProgramOptions.h"

#include "base/FileQueries.h"
#include "platform/Utf8.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{
WString W(const std::string& s)
{
    return Utf8ToWide(s);
}

MacroSources FakeSources(std::map<WString, WString> env)
{
    MacroSources sources;
    sources.environment = [env = std::move(env)](const WString& name) -> std::optional<WString>
    {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<WString>(it->second);
    };
    sources.programDir = u"/opt/varkel";
    return sources;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST(ExpandCommandMacros, FillsMacrosAndEnvironment)
{
    const MacroSources sources = FakeSources({{u"HOME", u"/home/u"},
                                              {u"A", u"${B}"},
                                              {u"B", u"${A}"},
                                              {u"SELF", u"x${SELF}"},
                                              {u"NEST", u"<${HOME}>"},
                                              {u"MAC", u"${Name}"}});
    struct Case
    {
        const char16_t* path;
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"/a/b.txt", u"${Name}|${NamePart}|${ExtPart}|${Path}|${Drive}", u"b.txt|b|txt|/a|/"},
        {u"/b.txt", u"${Path}", u"/"},
        {u"/a.d/Makefile", u"[${ExtPart}]", u"[]"},
        {u"/a/b.txt", u"${FullName} ${FullPath}", u"/a/b.txt /a/b.txt"},
        {u"/a/b.txt", u"${VarkelDir}/tool", u"/opt/varkel/tool"},
        {u"/a/b.txt", u"${WinDir}\\${SysDir}", u"${WinDir}\\${SysDir}"},
        {u"/a/b.txt", u"${HOME}/x", u"/home/u/x"},
        {u"/a/b.txt", u"${home}", u"${home}"},
        {u"/a/b.txt", u"${NOPE}-${HOME}", u"${NOPE}-/home/u"},
        {u"/a/b.txt", u"${HOME", u"${HOME"},
        {u"/a/b.txt", u"${}", u"${}"},
        {u"/a/b.txt", u"${NEST}", u"</home/u>"},
        // An environment value is not looked at for file macros, and a file
        // name is never expanded again.
        {u"/a/b.txt", u"${MAC}", u"${Name}"},
        {u"/a/${HOME}", u"${Name}", u"${HOME}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandCommandMacros(c.path, c.text, sources), c.expected)
            << WideToUtf8(c.text);

    // Cycles end, leaving the rest as written.
    for (const char16_t* text : {u"${A}", u"${SELF}"})
    {
        const WString out = ExpandCommandMacros(u"/f", text, sources);
        EXPECT_LE(out.size(), 32767u + 100u);
        EXPECT_NE(out.find(u"${"), WString::npos);
    }
    // The budget: 64 environment values, then the text stays as it is;
    // file values have none.
    const MacroSources one = FakeSources({{u"N", u"n"}});
    WString many;
    WString names;
    for (int n = 0; n < 70; ++n)
    {
        many += u"${N}";
        names += u"${Name}";
    }
    const WString out = ExpandCommandMacros(u"/d/n", many, one);
    EXPECT_EQ(out.substr(0, 64), WString(64, u'n'));
    EXPECT_EQ(out.substr(64), WString(u"${N}${N}${N}${N}${N}${N}"));
    EXPECT_EQ(ExpandCommandMacros(u"/d/n", names, one), WString(70, u'n'));
}

TEST(ExpandCommandMacros, ShellQuotingKeepsValuesOneWord)
{
    const MacroSources sources = FakeSources({});
    struct Case
    {
        const char16_t* path;
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"/a/it's", u"${Name}", u"'it'\\''s'"},
        {u"/a/$(x)", u"-f ${FullName}", u"-f '/a/$(x)'"},
        {u"/a/a b", u"\"${Name}\"", u"\"\"'a b'\"\""},
        {u"/a/a'b", u"'pre ${Name}'", u"'pre a'\\''b'"},
        {u"/a/x", u"\\${Name}", u"\\${Name}"},
        // The quoting follows the script into $( ), backquotes and $'...'.
        {u"/a/$(x)", u"\"$(basename '${Name}')\"", u"\"$(basename '$(x)')\""},
        {u"/a/a b", u"\"`basename ${Name}`\"", u"\"`basename 'a b'`\""},
        {u"/a/$x", u"`echo ${Name}`", u"`echo '\\$x'`"},
        {u"/a/a'b", u"$'<${Name}>'", u"$'<''a'\\''b'$'>'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandCommandMacros(c.path, c.text, sources, MacroQuoting::Shell), c.expected)
            << WideToUtf8(c.text);

    // As positional parameters: the script names the values, quoted for
    // where they stand, and holds nothing of them.
    struct ParameterCase
    {
        const char16_t* text;
        const char16_t* script;
        std::vector<WString> values; // after the program's
    };
    const WString full = u"/d/$(id) b.txt";
    const WString name = u"$(id) b.txt";
    const ParameterCase parameters[] = {
        {u"-f ${FullName}", u"-f \"${2}\"", {full}},
        {u"\"${Name}.${ExtPart}\"", u"\"${2}.${3}\"", {name, u"txt"}},
        {u"'x ${Name}'", u"'x '\"${2}\"''", {name}},
        {u"\"$(basename \"${FullName}\")\"", u"\"$(basename \"${2}\")\"", {full}},
        {u"\"`basename \\\"${FullName}\\\"`\"", u"\"`basename \\\"\\${2}\\\"`\"", {full}},
        {u"${NOPE} \\${Name}", u"${NOPE} \\${Name}", {}},
        // A template the shell cannot read (it says so and runs nothing)
        // still names the values only.
        {u"`echo ${Name}", u"`echo \"${2}\"", {name}},
        {u"\"$(echo ${Name}", u"\"$(echo \"${2}\"", {name}},
    };
    for (const ParameterCase& c : parameters)
    {
        std::vector<WString> values{u"/bin/tool"};
        EXPECT_EQ(ExpandCommandMacrosAsParameters(full, c.text, values, sources), c.script)
            << WideToUtf8(c.text);
        std::vector<WString> expected{u"/bin/tool"};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(values, expected) << WideToUtf8(c.text);
    }
}

TEST(ExternalLaunchPlan, ModesFlagsAndArguments)
{
    LaunchEnvironment environment;
    environment.macros = FakeSources({});
    environment.shell = u"/bin/zsh";
    environment.terminal = u"/usr/bin/x-terminal-emulator";
    struct Case
    {
        uint8_t console, shell, keep, close;
        const char16_t* arguments;
        ExternalLaunchMode mode;
        const char16_t* program;
        std::vector<WString> args;
        const char16_t* consoleLine;
        bool closeConsole;
    };
    const WString line = u"'/opt/varkel/my tool' -n '/d/a b'";
    const WString script = u"\"${1}\" -n \"${2}\"";
    const WString tool = u"/opt/varkel/my tool";
    const Case cases[] = {
        {0, 0, 0, 0, u"-n ${FullName}", ExternalLaunchMode::Plain, u"/opt/varkel/my tool",
         {u"-n", u"/d/a b"}, u"", false},
        {0, 0, 1, 1, u"\"a b\"  \"\" x\"y z\"", ExternalLaunchMode::Plain,
         u"/opt/varkel/my tool", {u"a b", u"", u"xy z"}, u"", false},
        {0, 0, 0, 0, u"", ExternalLaunchMode::Plain, u"/opt/varkel/my tool", {}, u"", false},
        {0, 1, 0, 0, u"-n ${FullName}", ExternalLaunchMode::Shell, u"/bin/zsh",
         {u"-c", script, u"/bin/zsh", tool, u"/d/a b"}, u"", false},
        {0, 1, 0, 1, u"", ExternalLaunchMode::Shell, u"/bin/zsh",
         {u"-c", u"\"${1}\"", u"/bin/zsh", tool}, u"", false},
        {0, 1, 1, 1, u"", ExternalLaunchMode::Shell, u"/bin/zsh",
         {u"-c", u"\"${1}\"", u"/bin/zsh", tool}, u"", false},
        {0, 1, 1, 0, u"-n ${FullName}", ExternalLaunchMode::Shell,
         u"/usr/bin/x-terminal-emulator",
         {u"-e", u"/bin/zsh", u"-c", script + u"; exec '/bin/zsh'", u"/bin/zsh", tool, u"/d/a b"},
         u"", false},
        {1, 1, 1, 1, u"-n ${FullName}", ExternalLaunchMode::Console, u"/bin/zsh", {},
         line.c_str(), true},
        {1, 0, 1, 0, u"-n ${FullName}", ExternalLaunchMode::Console, u"/bin/zsh", {},
         line.c_str(), false},
    };
    for (const Case& c : cases)
    {
        ExternalCommand command;
        command.m_strCommand = u"${VarkelDir}/my tool";
        command.m_strArguments = c.arguments;
        command.m_strStartFolder = u"${Path}";
        command.m_bRunInConsole = c.console;
        command.m_bRunThroughShell = c.shell;
        command.m_bKeepShellWindow = c.keep;
        command.m_bCloseShellWindow = c.close;
        const ExternalLaunchPlan plan = PlanExternalLaunch(command, u"/d/a b", environment);
        SCOPED_TRACE(WideToUtf8(c.arguments) + " mode " + std::to_string(int(c.mode)));
        EXPECT_EQ(plan.mode, c.mode);
        EXPECT_EQ(plan.folder, u"/d");
        EXPECT_EQ(plan.consoleLine, c.consoleLine);
        EXPECT_EQ(plan.closeConsole, c.closeConsole);
        if (c.mode == ExternalLaunchMode::Console)
            continue;
        EXPECT_EQ(plan.program, c.program);
        EXPECT_EQ(plan.args, c.args);
        if (c.mode == ExternalLaunchMode::Shell)
        {
            ASSERT_EQ(plan.logLines.size(), 3u);
            EXPECT_EQ(plan.logLines[0], u"Shell:");
            EXPECT_EQ(plan.logLines[1], u"/bin/zsh");
            // The logged line is what the shell is given.
            if (plan.program == u"/bin/zsh")
            {
                WString given;
                for (const WString& arg : plan.args)
                    given += (given.empty() ? arg : u" " + ShellQuote(arg));
                EXPECT_EQ(plan.logLines[2], given);
            }
        }
        else
            ASSERT_EQ(plan.logLines.size(), 2u);
    }

    // Without a terminal the kept window runs without one.
    environment.terminal.clear();
    ExternalCommand command;
    command.m_strCommand = u"/bin/true";
    command.m_bRunThroughShell = 1;
    command.m_bKeepShellWindow = 1;
    EXPECT_EQ(PlanExternalLaunch(command, u"/f", environment).program, u"/bin/zsh");
    // A shell that reads no POSIX scripts leaves them to /bin/sh.
    environment.shell = u"/usr/bin/fish";
    EXPECT_EQ(PlanExternalLaunch(command, u"/f", environment).program, u"/bin/sh");
    environment.shell = u"/bin/zsh";

    // The logged line of a plain launch: the quoted program, no blank after.
    command = ExternalCommand();
    command.m_strCommand = u"${VarkelDir}/tool";
    const ExternalLaunchPlan plan = PlanExternalLaunch(command, u"/f", environment);
    EXPECT_EQ(plan.logLines, (std::vector<WString>{u"New process:", u"\"/opt/varkel/tool\""}));
}

class ExternalLaunch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tree.Folder("start dir");
        m_script = m_tree.Path("report.sh");
        const std::string out = m_tree.Path("out");
        m_tree.File("report.sh",
                    "#!/bin/sh\n"
                    "d='" + out + "'\n"
                    "printf '%s\\0' \"$@\" > \"$d.args\"\n"
                    "pwd > \"$d.pwd\"\n"
                    "ls /proc/$$/fd > \"$d.fds\"\n"
                    "readlink /proc/$$/fd/0 > \"$d.stdin\"\n"
                    "touch \"$d.done\"\n",
                    0755);
    }

    // Waits for the detached script to finish its report.
    bool WaitForReport()
    {
        for (int n = 0; n < 1000; ++n)
        {
            if (::access(m_tree.Path("out.done").c_str(), F_OK) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::vector<std::string> Args() const
    {
        std::vector<std::string> args;
        const std::string text = ReadAll(m_tree.Path("out.args"));
        size_t begin = 0;
        for (size_t end; (end = text.find('\0', begin)) != std::string::npos; begin = end + 1)
            args.push_back(text.substr(begin, end - begin));
        return args;
    }

    void Clear()
    {
        for (const char* name : {"out.args", "out.pwd", "out.fds", "out.stdin", "out.done"})
            ::unlink(m_tree.Path(name).c_str());
    }

    TempTree m_tree;
    std::string m_script;
};

TEST_F(ExternalLaunch, HostileNamesArriveAsOneArgumentInTheStartFolder)
{
    char before[4096];
    ASSERT_TRUE(::getcwd(before, sizeof before));
    // A descriptor we hold open without close-on-exec must not reach the child.
    const int leak = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leak, 0);
    ASSERT_EQ(::dup2(leak, 77), 77);

    const std::string names[] = {"a b.txt", "$(touch pwned)", "x; touch pwned", "-rf",
                                 "line\nbreak", "bad\xff\xfe.bin", "it's \"q\""};
    for (const uint8_t shell : {0, 1})
    {
        for (const std::string& name : names)
        {
            SCOPED_TRACE(name + (shell ? " shell" : " plain"));
            Clear();
            ExternalCommand command;
            command.m_strCommand = W(m_script);
            command.m_strArguments = u"${FullName} \"${Name}\" -x";
            command.m_strStartFolder = W(m_tree.Path("start dir"));
            command.m_bRunThroughShell = shell;
            const std::string file = m_tree.Path("start dir") + "/" + name;
            ASSERT_TRUE(command.Execute(Utf8ToWide(file)));
            ASSERT_TRUE(WaitForReport());
            EXPECT_EQ(Args(), (std::vector<std::string>{file, name, "-x"}));
            EXPECT_EQ(ReadAll(m_tree.Path("out.pwd")), m_tree.Path("start dir") + "\n");
            const std::string fds = ReadAll(m_tree.Path("out.fds"));
            EXPECT_EQ(fds.find("77"), std::string::npos) << fds;
            if (!shell)
            {
                EXPECT_EQ(ReadAll(m_tree.Path("out.stdin")), "/dev/null\n");
            }
        }
    }
    ::close(77);
    ::close(leak);
    char after[4096];
    ASSERT_TRUE(::getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
    for (const char* where : {"pwned", "start dir/pwned"})
        EXPECT_FALSE(m_tree.Exists(where)) << where;
    EXPECT_NE(::access("pwned", F_OK), 0);
}

// Run through the shell, a template puts the file's name wherever the
// shell's own quoting takes it, and the name arrives byte for byte, whatever
// it holds; nothing in it runs. The real shells do the reading.
TEST_F(ExternalLaunch, ShellTemplatesPassHostileNamesAsTheyAre)
{
    using Expect = std::string (*)(const std::string& full, const std::string& name);
    struct Template
    {
        const char16_t* arguments;
        Expect expected;
    };
    const Expect full = [](const std::string& f, const std::string&) { return f; };
    const Expect name = [](const std::string&, const std::string& n) { return n; };
    const Template templates[] = {
        {u"${FullName}", full},
        {u"\"${FullName}\"", full},
        {u"'${FullName}'", full},
        {u"pre${Name}post", [](const std::string&, const std::string& n) { return "pre" + n + "post"; }},
        {u"'a'\"${Name}\"'b'", [](const std::string&, const std::string& n) { return "a" + n + "b"; }},
        {u"\"'${Name}'\"", [](const std::string&, const std::string& n) { return "'" + n + "'"; }},
        {u"\"$(basename \"${FullName}\")\"", name},
        {u"\"`basename \\\"${FullName}\\\"`\"", name},
        {u"\"`basename \"${FullName}\"`\"", name},
        {u"\"$(printf '%s' '${Name}')\"", name},
        {u"\"$(printf '%s' \"$(basename \"${FullName}\")\")\"", name},
        {u"\"$(printf '%s' \"`basename \\\"${FullName}\\\"`\")\"", name},
    };
    const std::string names[] = {"$(touch pwned)",     "`touch pwned`",     "a; touch pwned",
                                 "x\ntouch pwned\ny",  "it's \"q\"",        "'$(touch pwned)'",
                                 "\"$(touch pwned)\"", "\\`touch pwned\\`", "a  b*",
                                 "-n"};
    // Each name runs in a folder of its own, where the stand-in writes its
    // arguments: all names of a template run at once.
    m_tree.File("record.sh",
                "#!/bin/sh\nprintf '%s\\0' \"$@\" > args.tmp && mv args.tmp args\n", 0755);
    for (size_t n = 0; n < std::size(names); ++n)
        m_tree.Folder("run/" + std::to_string(n));
    const auto recorded = [&](size_t n)
    {
        const std::string text = ReadAll(m_tree.Path("run/" + std::to_string(n) + "/args"));
        std::vector<std::string> args;
        size_t begin = 0;
        for (size_t end; (end = text.find('\0', begin)) != std::string::npos; begin = end + 1)
            args.push_back(text.substr(begin, end - begin));
        return args;
    };
    for (const char* shell : {"/bin/sh", "/bin/bash"})
    {
        ScopedEnv useShell("SHELL", shell);
        for (const Template& t : templates)
        {
            SCOPED_TRACE(std::string(shell) + " " + WideToUtf8(t.arguments));
            for (size_t n = 0; n < std::size(names); ++n)
            {
                ::unlink(m_tree.Path("run/" + std::to_string(n) + "/args").c_str());
                ExternalCommand command;
                command.m_strCommand = W(m_tree.Path("record.sh"));
                command.m_strArguments = t.arguments;
                command.m_strStartFolder = W(m_tree.Path("run/" + std::to_string(n)));
                command.m_bRunThroughShell = 1;
                ASSERT_TRUE(command.Execute(Utf8ToWide(m_tree.Path("start dir") + "/" + names[n])));
            }
            for (size_t n = 0; n < std::size(names); ++n)
            {
                SCOPED_TRACE(names[n]);
                const std::string args = m_tree.Path("run/" + std::to_string(n) + "/args");
                // The script writes its record whole (a rename): waits for
                // it, 30 s at most as a guard.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                bool done = false;
                while (!(done = ::access(args.c_str(), F_OK) == 0) &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ASSERT_TRUE(done);
                const std::string file = m_tree.Path("start dir") + "/" + names[n];
                EXPECT_EQ(recorded(n), std::vector<std::string>{t.expected(file, names[n])});
            }
        }
    }
    for (size_t n = 0; n < std::size(names); ++n)
        EXPECT_FALSE(m_tree.Exists("run/" + std::to_string(n) + "/pwned")) << names[n];
    for (const char* where : {"pwned", "start dir/pwned"})
        EXPECT_FALSE(m_tree.Exists(where)) << where;
    EXPECT_NE(::access("pwned", F_OK), 0);
}

TEST_F(ExternalLaunch, BadInputGivesAClearResult)
{
    ExternalCommand command;
    command.m_strCommand = W(m_tree.Path("missing"));
    EXPECT_FALSE(command.Execute(u"/f"));
    command.m_strCommand = u"";
    EXPECT_FALSE(command.Execute(u"/f"));

    // A start folder that cannot be entered leaves the program in ours.
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    command.m_strCommand = W(m_script);
    command.m_strStartFolder = W(m_tree.Path("no such folder"));
    command.m_strArguments = WString(100 * 1024, u'a');
    Clear();
    ASSERT_TRUE(command.Execute(u"/f"));
    ASSERT_TRUE(WaitForReport());
    EXPECT_EQ(ReadAll(m_tree.Path("out.pwd")), std::string(cwd) + "\n");
    EXPECT_EQ(Args(), std::vector<std::string>{std::string(100 * 1024, 'a')});

    // Console mode without a console window opens nothing.
    command.m_bRunInConsole = 1;
    EXPECT_FALSE(command.Execute(u"/f"));
    WString seenLine;
    WString seenFolder;
    command.m_strStartFolder = u"${Path}";
    command.m_strArguments = u"${Name}";
    EXPECT_TRUE(command.Execute(u"/d/n",
                                [&](const WString& folder)
                                {
                                    seenLine = GetPendingConsoleLine();
                                    seenFolder = GetPendingConsoleFolder();
                                    return folder == u"/d";
                                }));
    EXPECT_EQ(seenLine, ShellQuote(W(m_script)) + u" 'n'");
    EXPECT_EQ(seenFolder, u"/d");
    EXPECT_TRUE(GetPendingConsoleLine().empty());
    EXPECT_TRUE(GetPendingConsoleFolder().empty());
}

// Entries read back from the settings file run as they were written: the
// control characters reach the program inside their argument. A NUL, which
// neither the text file nor an argument can hold, is dropped by the file.
TEST_F(ExternalLaunch, EntriesWithControlCharactersFromTheSettingsRunAsWritten)
{
    const WString control = u"c\x01\x1b[31m\x7f";
    CProgramOptions written;
    ExternalCommand command;
    command.m_strTitle = u"t\x02";
    command.m_strCommand = W(m_script);
    command.m_strArguments = u"-a" + control + u" ${Name} x" + WString(1, u'\0') + u"y";
    command.m_strStartFolder = W(m_tree.Path("start dir"));
    written.m_vecExternalCommands = {command};
    const WString file = W(m_tree.Path("Varkel.ini"));
    ASSERT_TRUE(written.SaveIniFile(file));

    CProgramOptions read;
    ASSERT_TRUE(read.LoadIniFile(file));
    ASSERT_EQ(read.m_vecExternalCommands.size(), 1u);
    const ExternalCommand& loaded = read.m_vecExternalCommands[0];
    EXPECT_EQ(loaded.m_strCommand, command.m_strCommand);
    Clear();
    ASSERT_TRUE(loaded.Execute(u"/d/n" + control));
    ASSERT_TRUE(WaitForReport());
    const std::vector<std::string> args = Args();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "-ac\x01\x1b[31m\x7f");
    EXPECT_EQ(args[1], "nc\x01\x1b[31m\x7f");
    EXPECT_EQ(args[2], "xy");
}

// A start folder the user may not enter is the same as a missing one: the
// program starts in our folder.
TEST_F(ExternalLaunch, AStartFolderTheUserCannotEnterLeavesTheProgramInOurs)
{
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs root to act as nobody";
    m_tree.Folder("closed", 0700);
    ::chmod(m_tree.Root().c_str(), 01777);
    ExternalCommand command;
    command.m_strCommand = W(m_script);
    command.m_strArguments = u"${Name}";
    command.m_strStartFolder = W(m_tree.Path("closed"));
    Clear();
    const std::string root = m_tree.Root();
    const int status = RunAsOtherUser(
        [&]
        {
            if (::chdir(root.c_str()) != 0)
                return 2;
            return command.Execute(u"/d/n") ? 0 : 1;
        });
    // The detached program writes its report as nobody after we return.
    const bool reported = status == 0 && WaitForReport();
    ::chmod(m_tree.Root().c_str(), 0700);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(reported);
    EXPECT_EQ(ReadAll(m_tree.Path("out.pwd")), root + "\n");
    EXPECT_EQ(Args(), std::vector<std::string>{"n"});
}

// A started program is reaped when it ends: no zombie of it stays ours.
TEST_F(ExternalLaunch, EndedProgramsLeaveNoZombies)
{
    auto childrenOfOurs = []
    {
        std::string all;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            all += ReadAll(task.path().string() + "/children");
        return all;
    };
    ASSERT_EQ(childrenOfOurs(), "");
    ExternalCommand command;
    command.m_strCommand = u"/bin/true";
    command.m_strArguments = u"${Name}";
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(command.Execute(u"/d/n"));
    std::string left = childrenOfOurs();
    for (int n = 0; n < 1000 && !left.empty(); ++n)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = childrenOfOurs();
    }
    EXPECT_EQ(left, "");
}
