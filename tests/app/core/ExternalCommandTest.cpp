#include "app/core/ExternalCommand.h"
#include "app/core/ProgramOptions.h"

#include "base/ErrorPrompt.h"
#include "base/FileQueries.h"
#include "platform/Utf8.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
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

TEST(ExpandCommandScript, NamesEveryValueAsAParameterQuotedForItsPlace)
{
    const MacroSources sources = FakeSources({{u"HOME", u"/home/u"}});
    const WString full = u"/d/$(id) b.txt";
    const WString name = u"$(id) b.txt";
    struct Case
    {
        const char16_t* text;
        const char16_t* script; // after the program's "${1}" and a blank
        std::vector<WString> values; // after the program's
    };
    const Case cases[] = {
        {u"-f ${FullName}", u"-f \"${2}\"", {full}},
        {u"\"${Name}.${ExtPart}\"", u"\"${2}.${3}\"", {name, u"txt"}},
        {u"'x ${Name}'", u"'x '\"${2}\"''", {name}},
        {u"\"$(basename \"${FullName}\")\"", u"\"$(basename \"${2}\")\"", {full}},
        {u"\"`basename \\\"${FullName}\\\"`\"", u"\"`basename \\\"\\${2}\\\"`\"", {full}},
        {u"`echo ${Name}`", u"`echo \"\\${2}\"`", {name}},
        // Inside ${...} the value is quoted on its own: a pattern or a word
        // of the value alone, inside double quotes or not.
        {u"\"${HOME#${Name}}\"", u"\"${HOME#\"${2}\"}\"", {name}},
        {u"\"${NOPE:+${Name}}\"", u"\"${NOPE:+\"${2}\"}\"", {name}},
        {u"${NOPE:-${Name}}", u"${NOPE:-\"${2}\"}", {name}},
        // Arithmetic takes the bare parameter (its value is a number).
        {u"$(( ${NamePart} + 1 ))", u"$(( ${2} + 1 ))", {u"12"}},
        {u"a[${NamePart}]=1", u"a[${2}]=1", {u"12"}},
        // Text the shell reads itself stays as written.
        {u"${NOPE} \\${Name} $HOME # it's ${Name}", u"${NOPE} \\${Name} $HOME # it's ${Name}", {}},
        {u"x <<< ${Name}", u"x <<< \"${2}\"", {name}},
    };
    for (const Case& c : cases)
    {
        const WString path = WString(c.text).find(u"NamePart") != WString::npos ? u"/d/12.txt" : full;
        const ShellTemplate script = ExpandCommandScript(path, u"/bin/tool", c.text, sources);
        SCOPED_TRACE(WideToUtf8(c.text));
        EXPECT_EQ(script.refusal, u"");
        EXPECT_EQ(script.script, u"\"${1}\" " + WString(c.script));
        std::vector<WString> expected{u"/bin/tool"};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(script.values, expected);
    }
    EXPECT_EQ(ExpandCommandScript(full, u"${VarkelDir}/t", u"", sources).script, u"\"${1}\"");
}

// What a parameter cannot make safe is refused with the reason, before
// anything runs.
TEST(ExpandCommandScript, RefusesWhatAParameterCannotMakeSafe)
{
    const MacroSources sources = FakeSources({{u"HOME", u"/home/u"}});
    struct Case
    {
        const char16_t* path;
        const char16_t* text;
        const char* said; // part of the reason; empty: runs
    };
    const Case cases[] = {
        // Arithmetic and names of variables take plain numbers only.
        {u"/d/a[$(touch M)].txt", u"$(( ${NamePart} ))", "${NamePart}"},
        {u"/d/-12.txt", u"$(( ${NamePart} ))", ""},
        {u"/d/x.txt", u"$[ ${NamePart} ]", "not a plain number"},
        {u"/d/x.txt", u"(( n = ${NamePart} ))", "not a plain number"},
        {u"/d/x.txt", u"\"${HOME:${NamePart}:1}\"", "not a plain number"},
        {u"/d/x.txt", u"\"${HOME[${NamePart}]}\"", "not a plain number"},
        {u"/d/x.txt", u"; [[ ${NamePart} -eq 0 ]]", "not a plain number"},
        {u"/d/x.txt", u"; [[ 0 -lt \"${NamePart}\" ]]", "not a plain number"},
        {u"/d/x.txt", u"; [[ ${NamePart} == x ]]", ""},
        {u"/d/x.txt", u"; [[ -v ${Name} ]]", "not a plain number"},
        {u"/d/x.txt", u"; [ -v ${Name} ]", "not a plain number"},
        {u"/d/x.txt", u"; [ ${Name} -eq 0 ]", ""}, // [ only compares numbers it can read
        {u"/d/x.txt", u"; let \"n=${NamePart}\"", "not a plain number"},
        {u"/d/x.txt", u"; eval echo ${Name}", "not a plain number"},
        {u"/d/x.txt", u"; declare -i n=${NamePart}", "not a plain number"},
        {u"/d/x.txt", u"; declare n=${Name}", ""},
        {u"/d/x.txt", u"; declare ${Name}=1", "not a plain number"},
        {u"/d/x.txt", u"; read ${Name}", "not a plain number"},
        {u"/d/x.txt", u"; printf -v ${Name} x", "not a plain number"},
        {u"/d/x.txt", u"; a[${NamePart}]=1", "not a plain number"},
        {u"/d/x.txt", u"; a=([${NamePart}]=1)", "not a plain number"},
        {u"/d/x.txt", u"; a=(${Name} 1)", ""},
        {u"/d/x.txt", u"\"$(( $(wc -c < ${FullName}) ))\"", ""},
        // A builtin as the program reads the arguments as it would.
        // (See the program cases below.)
        // Where the reader cannot tell how the shell reads a place.
        {u"/d/x.txt", u"\"$(case x in x) echo ${Name};; esac)\"", "case statement"},
        {u"/d/x.txt", u"\"$(case ${Name} in *) echo;; esac)\"", ""},
        {u"/d/x.txt", u"\"$(cat <<E\n${Name}\nE\n)\"", "here-document"},
        {u"/d/x.txt", u"\"${HOME:+'${Name}'}\"", "quote inside ${...}"},
        {u"/d/x.txt", u"\"${HOME:+$'${Name}'}\"", "$'...' inside ${...}"},
        {u"/d/x.txt", u"$((echo a) ) ${Name}", "as a command"},
        {u"/d/x.txt", u"$'<${Name}>'", "bash and dash read differently"},
        {u"/d/x.txt", u"-d $'\\t' ${Name}", ""},
        {u"/d/x.txt", u"$'\\'' ${Name}", "\\' inside $'...'"},
        {u"/d/x.txt", u"${${Name}}", "the name of a variable"},
        // What the shell could not read whole.
        {u"/d/x.txt", u"\"${Name}", "open"},
        {u"/d/x.txt", u"'${Name}", "open"},
        {u"/d/x.txt", u"$(echo ${Name}", "open"},
        {u"/d/x.txt", u"`echo ${Name}", "open"},
        {u"/d/x.txt", u"${HOME", "open"},
        {u"/d/x.txt", u"$(( ${NamePart}", "open"},
        // Values no argument carries.
        {u"/d/a\0b", u"${Name}", "NUL"},
    };
    for (const Case& c : cases)
    {
        const WString path = c.path == std::u16string_view(u"/d/a\0b") ? WString(u"/d/a\0b", 6)
                                                                      : WString(c.path);
        const ShellTemplate script = ExpandCommandScript(path, u"/bin/tool", c.text, sources);
        SCOPED_TRACE(WideToUtf8(c.text));
        if (*c.said == 0)
            EXPECT_EQ(script.refusal, u"");
        else
            EXPECT_NE(script.refusal.find(W(c.said)), WString::npos) << WideToUtf8(script.refusal);
    }
    // The value is named in the reason.
    EXPECT_NE(ExpandCommandScript(u"/d/a[$(touch M)].txt", u"/bin/tool", u"$(( ${NamePart} ))",
                                  sources)
                  .refusal.find(u"\"a[$(touch M)]\""),
              WString::npos);

    // The program as the script's first word: a builtin reads the
    // arguments as it always does.
    EXPECT_NE(ExpandCommandScript(u"/d/x", u"let", u"${Name}", sources).refusal, u"");
    EXPECT_EQ(ExpandCommandScript(u"/d/12", u"let", u"${Name}", sources).refusal, u"");
    EXPECT_EQ(ExpandCommandScript(u"/d/x", u"/usr/bin/let", u"${Name}", sources).refusal, u"");

    // 64 KiB of a name is passed; more than one argument holds is refused.
    EXPECT_EQ(ExpandCommandScript(u"/d/" + WString(64 * 1024, u'n'), u"/bin/tool", u"${Name}",
                                  sources)
                  .refusal,
              u"");
    EXPECT_NE(ExpandCommandScript(u"/d/" + WString(64 * 1024, u'\u00e9'), u"/bin/tool",
                                  u"${Name}", sources)
                  .refusal.find(u"longer than one argument"),
              WString::npos);
}

// Whatever the template, and however the reader takes it, no value is ever
// part of the script: templates drawn from the shell's own characters and
// the macros, a fixed draw so a failure comes back the same.
TEST(ExpandCommandScript, NoTemplateEverHoldsAValue)
{
    const MacroSources sources = FakeSources({{u"HOME", u"/h"}});
    const char16_t* pieces[] = {u"${Name}", u"${NamePart}", u"${HOME}", u"${", u"}", u"$(", u"$((",
                                u"((", u"))", u"(", u")", u"`", u"\\", u"'", u"\"", u"$'", u"$[",
                                u"]", u"[", u"[[", u"]]", u" ", u"\n", u";", u"|", u"&", u"<<",
                                u"<<<", u"#", u"=", u"a", u"let", u"case", u"in", u"esac", u":",
                                u"-eq", u"-v", u"declare", u"-i", u"x", u"$", u"<(", u"%", u"*"};
    const WString value = u"\x01v\x01";
    uint32_t state = 12345;
    const auto next = [&](uint32_t n)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    for (int round = 0; round < 3000; ++round)
    {
        WString text;
        const uint32_t count = 1 + next(24);
        for (uint32_t k = 0; k < count; ++k)
            text += pieces[next(std::size(pieces))];
        const ShellTemplate script =
            ExpandCommandScript(u"/d/" + value + u"." + value, u"/bin/tool", text, sources);
        ASSERT_EQ(script.script.find(value), WString::npos) << WideToUtf8(text);
        ASSERT_EQ(script.script.find(u"/h"), WString::npos) << WideToUtf8(text);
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
        // The console's shell: the values are its parameters; one that
        // stays has the script typed, one that closes runs it.
        {1, 1, 1, 1, u"-n ${FullName}", ExternalLaunchMode::Console, u"/bin/zsh",
         {u"-c", script, u"/bin/zsh", tool, u"/d/a b"}, u"", true},
        {1, 0, 1, 0, u"-n ${FullName}", ExternalLaunchMode::Console, u"/bin/zsh",
         {u"-i", u"-s", u"--", tool, u"/d/a b"}, script.c_str(), false},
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
        EXPECT_EQ(plan.refusal, u"");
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
        else if (c.mode == ExternalLaunchMode::Plain)
        {
            ASSERT_EQ(plan.logLines.size(), 2u);
        }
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

// Starts a planned launch as the shell or the console would: the program
// with its arguments in the plan's folder, the line a console types on its
// input, nothing of ours in its environment. Answers its process id, -1
// when it did not start.
pid_t StartPlanned(const ExternalLaunchPlan& plan, const std::string& input)
{
    std::vector<std::string> words{NativePath(plan.program)};
    for (const WString& arg : plan.args)
        words.push_back(NativePath(arg));
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char home[] = "HOME=/nonexistent-home";
    char* envp[] = {path, home, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = NativePath(plan.folder);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

void WaitFor(pid_t pid)
{
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

// Every template a user may write, with a file name that holds shell text,
// run through the shell and in the console (staying and closing), by bash
// and by dash: the program gets the name as the template means it, byte for
// byte, or the command is refused with a reason; nothing in a name ever
// runs. The real shells do the reading.
TEST_F(ExternalLaunch, HostileNamesInEveryTemplateShellAndMode)
{
    const std::string home = "/nonexistent-home";
    using Args = std::vector<std::string>;
    // What the program gets for a name (its part before the last '.' and
    // the shell), or none when the shell itself runs nothing.
    using Expect = std::optional<Args> (*)(const std::string& name, const std::string& part,
                                           bool bash);
    struct Template
    {
        const char16_t* arguments;
        Expect expected;
        bool numbersOnly; // refused unless the name's part is a plain number
    };
    const Template templates[] = {
        {u"${Name}", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"\"${Name}\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"'${Name}'", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"-- pre${Name}post", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{"--", "pre" + n + "post"}; }, false},
        {u"\"'${Name}'\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{"'" + n + "'"}; }, false},
        {u"\"$(basename -- \"${FullName}\")\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"\"`basename -- \\\"${FullName}\\\"`\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"\"`printf '%s' '${Name}'`\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"\"$(printf '%s' \"$(printf '%s' '${Name}')\")\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"\"${HOME:+${Name}}\" ${HOME:+${Name}}", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n, n}; }, false},
        {u"\"${NOPE:-${Name}}\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"\"${HOME#${Name}}\"", [](const std::string&, const std::string&, bool) -> std::optional<Args> { return Args{"/nonexistent-home"}; }, false},
        {u"${Name} # it's a comment", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false},
        {u"\"$(case ${Name} in *) printf '%s' yes;; esac)\"", [](const std::string&, const std::string&, bool) -> std::optional<Args> { return Args{"yes"}; }, false},
        {u"\"$(declare n=${Name}; printf '%s' \"$n\")\"", [](const std::string& n, const std::string&, bool bash) -> std::optional<Args> { return Args{bash ? n : ""}; }, false},
        // Here-strings are bash's: dash cannot read the script and runs
        // none of it.
        {u"\"$(cat <<< ${Name})\"", [](const std::string& n, const std::string&, bool bash) -> std::optional<Args> { if (!bash) return std::nullopt; return Args{n}; }, false},
        // Arithmetic, subscripts and names: a plain number or nothing.
        {u"$(( ${NamePart} + 1 ))", [](const std::string&, const std::string& p, bool) -> std::optional<Args> { return Args{std::to_string(std::stoi(p) + 1)}; }, true},
        {u"\"$([[ ${NamePart} -eq 12 ]] && echo yes || echo no)\"", [](const std::string&, const std::string&, bool bash) -> std::optional<Args> { return Args{bash ? "yes" : "no"}; }, true},
        {u"\"${HOME:${NamePart}:1}\"", [](const std::string&, const std::string& p, bool bash) -> std::optional<Args> { if (!bash) return std::nullopt; return Args{std::string("/nonexistent-home").substr(size_t(std::stoi(p)), 1)}; }, true},
        {u"\"$(a[${NamePart}]=1; echo ok)\"", [](const std::string&, const std::string&, bool) -> std::optional<Args> { return Args{"ok"}; }, true},
        {u"\"$(let n=${NamePart}+1; echo ok)\"", [](const std::string&, const std::string&, bool) -> std::optional<Args> { return Args{"ok"}; }, true},
        {u"\"$(declare -i n=${NamePart}; echo ok)\"", [](const std::string&, const std::string&, bool) -> std::optional<Args> { return Args{"ok"}; }, true},
        {u"\"$([[ -v ${NamePart} ]] && echo set || echo unset)\"", [](const std::string&, const std::string&, bool) -> std::optional<Args> { return Args{"unset"}; }, true},
        // Constructs the reader cannot be sure of, and open quotes.
        {u"\"$(case x in x) printf '%s' ${Name};; esac)\"", nullptr, false},
        {u"\"$(cat <<E\n${Name}\nE\n)\"", nullptr, false},
        {u"\"${HOME:+'${Name}'}\"", nullptr, false},
        {u"$'<${Name}>'", nullptr, false},
        {u"\"${Name}", nullptr, false},
        {u"$(printf '%s' \"${Name}\"", nullptr, false},
        {u"`printf '%s' ${Name}", nullptr, false},
    };
    const std::string names[] = {"r$(touch M1).txt",    "`touch M2`.txt",    "a; touch M3",
                                 "x\ntouch M4\ny.sh",   "it's \"q\".txt",    "a[$(touch M5)].txt",
                                 "${IFS}touch${IFS}M6", "-n",                "a  b*.c",
                                 "c\x15touch M7\x03.txt", "bad\xff\xfe.bin", "12.txt"};
    m_tree.File("record.sh", "#!/bin/sh\nprintf '%s\\0' \"$@\" > args\n", 0755);
    // Each name runs in a folder of its own, where the program writes its
    // arguments: all names of a template run at once.
    for (size_t n = 0; n < std::size(names); ++n)
        m_tree.Folder("run/" + std::to_string(n));
    const auto folder = [&](size_t n) { return m_tree.Path("run/" + std::to_string(n)); };
    for (const char* shell : {"/bin/bash", "/bin/dash"})
    {
        LaunchEnvironment environment;
        environment.macros = MacroSources::System();
        environment.shell = W(shell);
        const bool bash = std::string(shell) == "/bin/bash";
        // Run through the shell, and in a console that stays (one that
        // closes runs the shell as the shell mode does).
        for (const bool console : {false, true})
        {
            for (const Template& t : templates)
            {
                SCOPED_TRACE(std::string(shell) + (console ? " console " : " shell ") +
                             WideToUtf8(t.arguments));
                std::vector<pid_t> started(std::size(names), -1);
                for (size_t n = 0; n < std::size(names); ++n)
                {
                    SCOPED_TRACE(names[n]);
                    const std::string part = names[n].substr(0, names[n].rfind('.'));
                    ExternalCommand command;
                    command.m_strCommand = W(m_tree.Path("record.sh"));
                    command.m_strArguments = t.arguments;
                    command.m_strStartFolder = W(folder(n));
                    command.m_bRunThroughShell = !console;
                    command.m_bRunInConsole = console;
                    const ExternalLaunchPlan plan = PlanExternalLaunch(
                        command, Utf8ToWide(m_tree.Path("start dir") + "/" + names[n]),
                        environment);
                    if (!t.expected || (t.numbersOnly && !IsPlainNumber(W(part))))
                    {
                        EXPECT_NE(plan.refusal, u"");
                        EXPECT_TRUE(plan.program.empty() && plan.args.empty());
                        continue;
                    }
                    ASSERT_EQ(plan.refusal, u"");
                    const std::string typed = folder(n) + ".typed";
                    std::ofstream(typed, std::ios::binary) << NativePath(plan.consoleLine) << "\n";
                    ::unlink((folder(n) + "/args").c_str());
                    started[n] = StartPlanned(plan, typed);
                    ASSERT_GT(started[n], 0);
                }
                for (size_t n = 0; n < std::size(names); ++n)
                {
                    if (started[n] < 0)
                        continue;
                    WaitFor(started[n]);
                    SCOPED_TRACE(names[n]);
                    const std::string part = names[n].substr(0, names[n].rfind('.'));
                    const std::optional<Args> expected = t.expected(names[n], part, bash);
                    const std::string args = folder(n) + "/args";
                    if (!expected)
                    {
                        EXPECT_NE(::access(args.c_str(), F_OK), 0);
                        continue;
                    }
                    const std::string text = ReadAll(args);
                    Args got;
                    size_t begin = 0;
                    for (size_t end; (end = text.find('\0', begin)) != std::string::npos;
                         begin = end + 1)
                        got.push_back(text.substr(begin, end - begin));
                    EXPECT_EQ(got, *expected);
                }
            }
        }
    }
    std::vector<std::string> places{m_tree.Root(), ".", m_tree.Path("start dir")};
    for (size_t n = 0; n < std::size(names); ++n)
        places.push_back(folder(n));
    for (const char* marker : {"M1", "M2", "M3", "M4", "M5", "M6", "M7"})
        for (const std::string& where : places)
            EXPECT_NE(::access((where + "/" + marker).c_str(), F_OK), 0) << where << "/" << marker;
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
    ExternalLaunchPlan seen;
    command.m_strStartFolder = u"${Path}";
    command.m_strArguments = u"${Name}";
    EXPECT_TRUE(command.Execute(u"/d/n",
                                [&](const WString& folder)
                                {
                                    if (const ExternalLaunchPlan* launch = GetPendingConsoleLaunch())
                                        seen = *launch;
                                    return folder == u"/d";
                                }));
    EXPECT_EQ(seen.consoleLine, u"\"${1}\" \"${2}\"");
    EXPECT_EQ(seen.args.back(), u"n");
    EXPECT_EQ(seen.folder, u"/d");
    EXPECT_EQ(GetPendingConsoleLaunch(), nullptr);

    // A refused command runs in no part and says why, in either mode.
    for (const uint8_t console : {0, 1})
    {
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt scoped(&prompt);
        command.m_strTitle = u"Count";
        command.m_strArguments = u"$(( ${NamePart} ))";
        command.m_bRunInConsole = console;
        command.m_bRunThroughShell = 1;
        bool opened = false;
        EXPECT_FALSE(command.Execute(u"/d/a[$(touch M)]", [&](const WString&) { return opened = true; }));
        EXPECT_FALSE(opened);
        ASSERT_EQ(prompt.GetRequestCount(), 1u);
        const WString text = prompt.GetRequests()[0].text;
        EXPECT_NE(text.find(u"Cannot run \"Count\": the value of ${NamePart}"), WString::npos)
            << WideToUtf8(text);
    }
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
