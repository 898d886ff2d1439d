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
        {u"${Name} | wc -c > ${Name}.n 2>&1", u"\"${2}\" | wc -c > \"${3}\".n 2>&1", {name, name}},
        {u"dd if=${FullName} of=/dev/null", u"dd if=\"${2}\" of=/dev/null", {full}},
        {u"x <<< ${Name}", u"x <<< \"${2}\"", {name}},
        // The form that hands a value to a script of its own.
        {u"; sh -c 'less \"$1\"' sh ${FullName}", u"; sh -c 'less \"$1\"' sh \"${2}\"", {full}},
        // A plain number may stand anywhere, bare where the shell evaluates.
        {u"$(( ${NamePart} + 1 ))", u"$(( ${2} + 1 ))", {u"12"}},
        {u"; a[${NamePart}]=1", u"; a[\"${2}\"]=1", {u"12"}},
        // Text the shell reads itself stays as written.
        {u"${NOPE} \\${Name} $HOME # it's ${Name}", u"${NOPE} \\${Name} $HOME # it's ${Name}", {}},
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

    // A name that begins a word and looks like an option is passed as a
    // relative name; inside a word, or as an absolute path, as it is.
    struct Lead
    {
        const char16_t* text;
        std::vector<WString> values;
    };
    const Lead leads[] = {
        {u"${Name} \"${Name}\" '${NamePart}'", {u"./-rf.txt", u"./-rf.txt", u"./-rf"}},
        {u"x${Name} \"'${Name}'\" --file=${Name}", {u"-rf.txt", u"-rf.txt", u"-rf.txt"}},
        {u"${FullName} ${Path}", {u"/d/-rf.txt", u"/d"}},
        {u"$(( ${NamePart} ))", {u"-rf"}},
    };
    for (const Lead& c : leads)
    {
        const ShellTemplate script = ExpandCommandScript(u"/d/-rf.txt", u"/bin/tool", c.text, sources);
        std::vector<WString> expected{u"/bin/tool"};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(script.values, expected) << WideToUtf8(c.text);
    }
    EXPECT_EQ(ExpandCommandScript(u"/d/+!cmd", u"vim", u"${Name}", sources).values.back(),
              u"./+!cmd");
}

// A value that is not a plain number may stand only as an argument of a
// command the template names (or a redirection's file): every other place
// is refused with the reason, naming the macro and the construct, before
// anything runs.
TEST(ExpandCommandScript, RefusesAValueAnywhereButAnArgument)
{
    const MacroSources sources = FakeSources({{u"HOME", u"/home/u"}});
    struct Case
    {
        const char16_t* text;
        const char* said; // part of the reason; empty: runs
    };
    const Case cases[] = {
        // A second shell: the value would be its script text, through any
        // wrapper, in any quoting.
        {u"; /bin/sh -c \"less ${FullName}\"", "script that \"sh\" runs with -c"},
        {u"; sh -c 'less ${FullName}'", "script that \"sh\" runs"},
        {u"; /bin/bash -c \"cat ${FullName} > /dev/null\"", "\"bash\" runs with -c"},
        {u"; env sh -c \"wc ${FullName}\"", "\"sh\" runs with -c"},
        {u"; sudo -u u nice -n 5 timeout 9 dash -ec \"x ${Name}\"", "\"dash\" runs with -c"},
        {u"; xargs -0 sh -c \"$(echo ${Name})\"", "\"sh\" runs with -c"},
        {u"; exec bash --norc -c \"x ${Name}\"", "\"bash\" runs with -c"},
        {u"; x-terminal-emulator -e \"less ${FullName}\"", "\"x-terminal-emulator\" runs (-e)"},
        {u"; su -c \"x ${Name}\" u", "\"su\" runs (-c)"},
        {u"; python3 -c \"print('${Name}')\"", "\"python3\" runs (-c)"},
        {u"; echo \"less ${FullName}\" | sh", "reads from its input"},
        {u"; sh <(echo ${Name})", "script file that \"sh\" runs"},
        {u"; echo ${Name} > >(sh)", "reads from its input"},
        {u"; echo ${Name} | tee >(bash -s) >/dev/null", "reads from its input"},
        {u"; sh -x${Name}", "options of \"sh\""},
        {u"; sh -c 'less \"$1\"' sh ${FullName}", ""},
        {u"; sh ${FullName} ${Name}", ""},
        {u"; cat ${FullName} | wc -l", ""},
        // Arithmetic, also after a reserved word and through a $( ).
        {u"; if((${NamePart})); then :; fi", "arithmetic"},
        {u"; while((${NamePart})); do :; done", "arithmetic"},
        {u"; for((i=${NamePart};i<1;i++)); do :; done", "arithmetic"},
        {u"; time((${NamePart}))", "arithmetic"},
        {u"; !((${NamePart}))", "arithmetic"},
        {u"$[ ${NamePart} ]", "arithmetic"},
        {u"$(( $(echo ${NamePart}) + 1 ))", "comes out of a $( ) that stands in arithmetic"},
        {u"; [[ $(echo ${NamePart}) -eq 1 ]]", "[[ ]]"},
        {u"; [[ ${NamePart} == x ]]", "[[ ]]"},
        {u"\"${HOME:$(echo ${NamePart})}\"", "${...}"},
        {u"\"${HOME:+${Name}}\" ${NOPE:-${Name}} \"${HOME#${Name}}\"", "${...}"},
        {u"${!Name} ${${Name}}", "${...}"},
        // Assignments, and builtins that read names, numbers or code.
        {u"; a[$(echo ${NamePart})]=1", "assignment"},
        {u"; declare -i n; n=${NamePart}", "assignment"},
        {u"; typeset -i m; m+=${NamePart}", "assignment"},
        {u"; n=${NamePart}; echo $((n))", "assignment"},
        {u"; PS4=${Name} ls", "assignment"},
        {u"; env PS4=${Name} bash -x s", "assignment"},
        {u"; time -p eval ${Name}", "\"eval\" reads"},
        {u"; time [[ ${Name} -eq 1 ]]", "[[ ]]"},
        {u"; a=(${Name} 1)", "assignment"},
        {u"; dd if=${FullName} of=/dev/null", ""},
        {u"; let \"n=${NamePart}\"", "\"let\" reads"},
        {u"; eval echo ${Name}", "\"eval\" reads"},
        {u"; builtin trap ${Name} INT", "\"trap\" reads"},
        {u"; export X=${Name}", "\"export\" reads"},
        {u"; local ${Name}", "\"local\" reads"},
        {u"; readonly ${Name}", "\"readonly\" reads"},
        {u"; command read ${Name}", "\"read\" reads"},
        {u"; unset ${Name}", "\"unset\" reads"},
        {u"; mapfile ${Name}", "\"mapfile\" reads"},
        {u"; printf -v${Name} x", "-v NAME"},
        {u"; printf -v x '%s' ${Name}", "-v NAME"},
        {u"; printf '%s\\n' ${Name}", ""},
        {u"; [ -v ${Name} ]", "name a variable"},
        // Every other builtin may take a word as a variable's name.
        {u"; wait -p ${Name}", "\"wait\" reads"},
        {u"; hash -p /bin/ls ${Name}", "\"hash\" reads"},
        {u"; set -- ${Name}", "\"set\" reads"},
        {u"; cd ${Path} && echo ${Name} && kill -l ${NamePart} && type ${Name}", ""},
        {u"; [ -f ${FullName} ] && less ${FullName}", ""},
        {u"; for f in ${Name}; do :; done", "stands in for"},
        {u"; ${Name} -x", "names the program"},
        {u"; nohup ${FullName}", "names the program"},
        {u"; $EDITOR ${Name}", "whose name the arguments do not write"},
        {u"; x >&${Name}", ">& or <&"},
        {u"; x > ${Name} 2>>${Name}.err < ${FullName}", ""},
        // What the reader does not follow, and what bash and dash read
        // differently, takes no value.
        {u"\"$(case x in x) echo ${Name};; esac)\"", "case statement"},
        {u"; f() { eval \"$1\"; }; f ${Name}", "function or an alias"},
        {u"; alias l=eval; l ${Name}", "function or an alias"},
        {u"\"$(cat <<E\n${Name}\nE\n)\"", "here-document"},
        {u"\"${HOME:+'x'}\" ${Name}", "quote inside ${...}"},
        {u"$((echo a) ) ${Name}", "as a command"},
        {u"$'<${Name}>'", "bash and dash read differently"},
        {u"$'\\'' ${Name}", "\\' inside $'...'"},
        {u"-d $'\\t' ${Name}", ""},
        // What the shell could not read whole.
        {u"\"${Name}", "open"},
        {u"'${Name}", "open"},
        {u"$(echo ${Name}", "open"},
        {u"`echo ${Name}", "open"},
        {u"${HOME", "open"},
    };
    for (const Case& c : cases)
    {
        const ShellTemplate script = ExpandCommandScript(u"/d/x y.txt", u"/bin/tool", c.text, sources);
        SCOPED_TRACE(WideToUtf8(c.text));
        if (*c.said == 0)
        {
            EXPECT_EQ(script.refusal, u"");
            continue;
        }
        EXPECT_NE(script.refusal.find(W(c.said)), WString::npos) << WideToUtf8(script.refusal);
        // The reason names the macro and says how to write it safely.
        EXPECT_TRUE((script.refusal.starts_with(u"the value of ${") &&
                     script.refusal.find(u"sh -c 'less \"$1\"' sh ${") != WString::npos) ||
                    script.refusal.find(u"open") != WString::npos)
            << WideToUtf8(script.refusal);
    }
    // A plain number may stand where the shell evaluates it.
    for (const char16_t* text : {u"$(( ${NamePart} ))", u"; if((${NamePart})); then :; fi",
                                 u"\"${HOME:${NamePart}:1}\"", u"; let n=${NamePart}"})
        EXPECT_EQ(ExpandCommandScript(u"/d/-12.txt", u"/bin/tool", text, sources).refusal, u"")
            << WideToUtf8(text);
    const WString reason =
        ExpandCommandScript(u"/d/a[$(touch M)].txt", u"/bin/tool", u"$(( ${NamePart} ))", sources)
            .refusal;
    EXPECT_NE(reason.find(u"${NamePart} (\"a[$(touch M)]\")"), WString::npos);
    EXPECT_NE(reason.find(u"sh -c 'less \"$1\"' sh ${NamePart}"), WString::npos);

    // The program as the script's first word: a builtin reads the
    // arguments as it always does, a shell reads its script.
    EXPECT_NE(ExpandCommandScript(u"/d/x", u"let", u"${Name}", sources).refusal, u"");
    EXPECT_EQ(ExpandCommandScript(u"/d/12", u"let", u"${Name}", sources).refusal, u"");
    EXPECT_EQ(ExpandCommandScript(u"/d/x", u"/usr/bin/let", u"${Name}", sources).refusal, u"");
    EXPECT_NE(ExpandCommandScript(u"/d/x", u"/bin/sh", u"-c \"less ${FullName}\"", sources).refusal,
              u"");

    // Values no argument carries: a NUL, more than one argument holds.
    EXPECT_NE(ExpandCommandScript(WString(u"/d/a\0b", 6), u"/bin/tool", u"${Name}", sources)
                  .refusal.find(u"NUL"),
              WString::npos);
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
    environment.shell = u"/bin/bash";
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
        {0, 1, 0, 0, u"-n ${FullName}", ExternalLaunchMode::Shell, u"/bin/bash",
         {u"-c", script, u"/bin/bash", tool, u"/d/a b"}, u"", false},
        {0, 1, 0, 1, u"", ExternalLaunchMode::Shell, u"/bin/bash",
         {u"-c", u"\"${1}\"", u"/bin/bash", tool}, u"", false},
        {0, 1, 1, 1, u"", ExternalLaunchMode::Shell, u"/bin/bash",
         {u"-c", u"\"${1}\"", u"/bin/bash", tool}, u"", false},
        {0, 1, 1, 0, u"-n ${FullName}", ExternalLaunchMode::Shell,
         u"/usr/bin/x-terminal-emulator",
         {u"-e", u"/bin/bash", u"-c", script + u"; exec '/bin/bash'", u"/bin/bash", tool, u"/d/a b"},
         u"", false},
        // The console's shell: the values are its parameters; one that
        // stays has the script typed, one that closes runs it.
        {1, 1, 1, 1, u"-n ${FullName}", ExternalLaunchMode::Console, u"/bin/bash",
         {u"-c", script, u"/bin/bash", tool, u"/d/a b"}, u"", true},
        {1, 0, 1, 0, u"-n ${FullName}", ExternalLaunchMode::Console, u"/bin/bash",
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
            EXPECT_EQ(plan.logLines[1], u"/bin/bash");
            // The logged line is what the shell is given.
            if (plan.program == u"/bin/bash")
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
    EXPECT_EQ(PlanExternalLaunch(command, u"/f", environment).program, u"/bin/bash");
    // Only a shell whose reading the template reader follows runs it: bash
    // and dash, also through a link. Others are refused with the reason,
    // in the shell and in the console alike.
    for (const char16_t* shell : {u"/bin/sh", u"/bin/dash", u"/usr/bin/bash"})
    {
        environment.shell = shell;
        EXPECT_EQ(PlanExternalLaunch(command, u"/f", environment).refusal, u"") << WideToUtf8(shell);
    }
    for (const char16_t* shell : {u"/bin/zsh", u"/usr/bin/ksh", u"/usr/bin/mksh", u"/usr/bin/yash",
                                  u"/bin/posh", u"/usr/bin/fish", u"sh", u""})
    {
        environment.shell = shell;
        for (const uint8_t console : {0, 1})
        {
            command.m_bRunInConsole = console;
            const ExternalLaunchPlan plan = PlanExternalLaunch(command, u"/f", environment);
            EXPECT_NE(plan.refusal.find(u"is not bash or dash"), WString::npos)
                << WideToUtf8(shell);
            EXPECT_TRUE(plan.program.empty() && plan.args.empty());
        }
    }
    command.m_bRunInConsole = 0;
    environment.shell = u"/bin/bash";

    // Plain mode: a name that looks like an option is a relative name; a
    // value a started shell or terminal would read as code is refused.
    command.m_bRunThroughShell = 0;
    command.m_strCommand = u"vim";
    command.m_strArguments = u"${Name} \"${Name}\" x${Name} ${FullName}";
    EXPECT_EQ(PlanExternalLaunch(command, u"/d/+!touch M", environment).args,
              (std::vector<WString>{u"./+!touch M", u"./+!touch M", u"x+!touch M",
                                    u"/d/+!touch M"}));
    const std::pair<const char16_t*, const char16_t*> plainCases[] = {
        {u"/bin/sh", u"-c \"less ${FullName}\""},
        {u"/usr/bin/env", u"sh -c \"wc ${FullName}\""},
        {u"nohup", u"bash -xc ${Name}"},
        {u"x-terminal-emulator", u"-e \"less ${FullName}\""},
        {u"ssh", u"host cat ${FullName}"},
    };
    for (const auto& [program, arguments] : plainCases)
    {
        command.m_strCommand = program;
        command.m_strArguments = arguments;
        const ExternalLaunchPlan plan = PlanExternalLaunch(command, u"/d/x;touch M;.txt", environment);
        EXPECT_NE(plan.refusal.find(u"the value of ${"), WString::npos) << WideToUtf8(arguments);
        EXPECT_TRUE(plan.program.empty() && plan.args.empty());
    }
    command.m_strCommand = u"/bin/sh";
    command.m_strArguments = u"-c 'less \"$1\"' sh ${FullName}";
    EXPECT_EQ(PlanExternalLaunch(command, u"/d/x", environment).args,
              (std::vector<WString>{u"-c", u"'less", u"$1'", u"sh", u"/d/x"}));
    command.m_bRunThroughShell = 1;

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

    // No marker in any folder a run may have used.
    void ExpectNoMarkers(std::initializer_list<const char*> markers)
    {
        std::vector<std::string> places{m_tree.Root(), ".", m_tree.Path("start dir")};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_tree.Root()))
            if (entry.is_directory())
                places.push_back(entry.path().string());
        for (const char* marker : markers)
            for (const std::string& where : places)
                EXPECT_NE(::access((where + "/" + marker).c_str(), F_OK), 0) << where << "/" << marker;
    }

    // Launches through Execute take the user's shell: one the reader follows.
    ScopedEnv m_shell{"SHELL", "/bin/sh"};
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
            // A name that looks like an option comes as a relative name.
            const std::string given = name[0] == '-' ? "./" + name : name;
            EXPECT_EQ(Args(), (std::vector<std::string>{file, given, "-x"}));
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

// A name as the program must get it where the macro begins a word: one
// that looks like an option comes as a relative name.
std::string Lead(const std::string& name)
{
    return !name.empty() && (name[0] == '-' || name[0] == '+') ? "./" + name : name;
}

// The plans of one template for a set of file names, started together and
// waited for; each name runs in a folder of its own, where the recorder
// writes the arguments it got.
class PlannedRuns
{
public:
    PlannedRuns(TempTree& tree, const std::string& where) : m_tree(tree), m_where(where) {}

    std::string Folder(size_t n) const { return m_tree.Path(m_where + "/" + std::to_string(n)); }

    void Start(size_t n, const ExternalLaunchPlan& plan)
    {
        m_tree.Folder(m_where + "/" + std::to_string(n));
        const std::string typed = Folder(n) + ".typed";
        std::ofstream(typed, std::ios::binary) << NativePath(plan.consoleLine) << "\n";
        ::unlink((Folder(n) + "/args").c_str());
        const pid_t pid = StartPlanned(plan, typed);
        ASSERT_GT(pid, 0);
        m_started.push_back(pid);
    }

    void WaitAll()
    {
        for (pid_t pid : m_started)
            WaitFor(pid);
        m_started.clear();
    }

    // What the recorder got in folder n; none when it did not run.
    std::optional<std::vector<std::string>> Got(size_t n) const
    {
        const std::string args = Folder(n) + "/args";
        if (::access(args.c_str(), F_OK) != 0)
            return std::nullopt;
        const std::string text = ReadAll(args);
        std::vector<std::string> got;
        size_t begin = 0;
        for (size_t end; (end = text.find('\0', begin)) != std::string::npos; begin = end + 1)
            got.push_back(text.substr(begin, end - begin));
        return got;
    }

private:
    TempTree& m_tree;
    std::string m_where;
    std::vector<pid_t> m_started;
};

// Every template a user may write, with file names that hold shell text,
// run as the plan says through the shell, in a console that closes and in
// one that stays, by bash and by dash, and as a plain process: the recorder
// gets the name as the template means it, byte for byte, or the command is
// refused with a reason; nothing in a name ever runs. The real shells do
// the reading.
TEST_F(ExternalLaunch, HostileNamesInEveryTemplateShellAndMode)
{
    using Args = std::vector<std::string>;
    // What the recorder gets for a name (its part before the last '.', the
    // shell), or none when the shell itself runs nothing.
    using Expect = std::optional<Args> (*)(const std::string& name, const std::string& part,
                                           bool bash);
    struct Template
    {
        const char16_t* program; // "REC": the recorder
        const char16_t* arguments; // "REC" in them: the recorder's path
        Expect expected; // null: refused for every name
        bool numbersOnly; // refused unless the name's part is a plain number
        bool plain; // means the same started without a shell
    };
    const auto x = [](const std::string&, const std::string&, bool) -> std::optional<Args>
    { return Args{"x"}; };
    const Template templates[] = {
        // Values as arguments: they keep working.
        {u"REC", u"${Name}", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{Lead(n)}; }, false, true},
        {u"REC", u"\"${Name}\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{Lead(n)}; }, false, true},
        {u"REC", u"-- pre${Name}post", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{"--", "pre" + n + "post"}; }, false, true},
        {u"REC", u"'${Name}' \"'${Name}'\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{Lead(n), "'" + n + "'"}; }, false, false},
        {u"REC", u"\"$(basename -- \"${FullName}\")\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false, false},
        {u"REC", u"\"`basename -- \\\"${FullName}\\\"`\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{n}; }, false, false},
        {u"REC", u"\"$(printf '%s' \"$(printf '%s' '${Name}')\")\"", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{Lead(n)}; }, false, false},
        {u"REC", u"${Name} 2>&1 < /dev/null | cat > /dev/null # it's a comment", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{Lead(n)}; }, false, false},
        {u"/bin/sh", u"-c 'REC \"$1\"' sh ${FullName}", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{"/s/" + n}; }, false, false},
        {u"/usr/bin/env", u"REC ${FullName}", [](const std::string& n, const std::string&, bool) -> std::optional<Args> { return Args{"/s/" + n}; }, false, true},
        // Here-strings are bash's: dash cannot read the script and runs
        // none of it.
        {u"REC", u"\"$(cat <<< ${Name})\"", [](const std::string& n, const std::string&, bool bash) -> std::optional<Args> { if (!bash) return std::nullopt; return Args{Lead(n)}; }, false, false},
        // Where the shell evaluates: a plain number or nothing.
        {u"REC", u"$(( ${NamePart} + 1 ))", [](const std::string&, const std::string& p, bool) -> std::optional<Args> { return Args{std::to_string(std::stoi(p) + 1)}; }, true, false},
        {u"REC", u"x; if((${NamePart})); then :; fi", x, true, false},
        {u"REC", u"x; n=${NamePart}; echo $((n))", x, true, false},
        {u"REC", u"x; declare -i n; n=${NamePart}", x, true, false},
        {u"REC", u"x; [[ $(echo ${NamePart}) -eq 1 ]]", x, true, false},
        {u"REC", u"x; a[$(echo ${NamePart})]=1", x, true, false},
        {u"REC", u"\"$(let n=${NamePart}+1; echo ok)\"", [](const std::string&, const std::string&, bool) -> std::optional<Args> { return Args{"ok"}; }, true, false},
        // A second shell, code for another program, constructs the reader
        // does not follow, open quotes: refused.
        {u"/bin/sh", u"-c \"REC ${FullName}\"", nullptr, false, true},
        {u"/bin/sh", u"-c 'REC ${FullName}'", nullptr, false, false},
        {u"/bin/bash", u"-c \"REC ${FullName} > /dev/null\"", nullptr, false, true},
        {u"env", u"sh -c \"REC ${FullName}\"", nullptr, false, true},
        {u"REC", u"x; echo \"REC ${FullName}\" | sh", nullptr, false, false},
        {u"REC", u"x; printf -v${Name} x", nullptr, false, false},
        {u"REC", u"x >&${Name}", nullptr, false, false},
        {u"REC", u"\"$(case x in x) printf '%s' ${Name};; esac)\"", nullptr, false, false},
        {u"REC", u"\"$(cat <<E\n${Name}\nE\n)\"", nullptr, false, false},
        {u"REC", u"\"${HOME:+'${Name}'}\"", nullptr, false, false},
        {u"REC", u"\"${Name}", nullptr, false, false},
        {u"REC", u"`printf '%s' ${Name}", nullptr, false, false},
    };
    const std::string names[] = {"r$(touch M1).txt",    "`touch M2`.txt",    "a; touch M3",
                                 "x\ntouch M4\ny.sh",   "it's \"q\".txt",    "a[$(touch M5)].txt",
                                 "${IFS}touch${IFS}M6", "-n",                "a  b*.c",
                                 "c\x15touch M7\x03.txt", "bad\xff\xfe.bin", "12.txt",
                                 "x;touch M8;.txt",     "+!touch M9"};
    const std::string recorder = m_tree.Path("record.sh");
    m_tree.File("record.sh", "#!/bin/sh\nprintf '%s\\0' \"$@\" > args\n", 0755);
    const auto fill = [&](const char16_t* text)
    {
        WString out = text;
        for (size_t at; (at = out.find(u"REC")) != WString::npos;)
            out.replace(at, 3, W(recorder));
        return out;
    };
    enum class Mode { Shell, ConsoleClosing, ConsoleStaying, Plain };
    size_t round = 0;
    for (const char* shell : {"/bin/bash", "/bin/dash"})
    {
        LaunchEnvironment environment;
        environment.macros = MacroSources::System();
        environment.shell = W(shell);
        const bool bash = std::string(shell) == "/bin/bash";
        for (const Mode mode : {Mode::Shell, Mode::ConsoleClosing, Mode::ConsoleStaying, Mode::Plain})
        {
            // A plain process has no shell: once is enough.
            if (mode == Mode::Plain && !bash)
                continue;
            for (const Template& t : templates)
            {
                if (mode == Mode::Plain && !t.plain)
                    continue;
                SCOPED_TRACE(std::string(shell) + " mode " + std::to_string(int(mode)) + " " +
                             WideToUtf8(t.arguments));
                PlannedRuns runs(m_tree, "run" + std::to_string(round++));
                std::vector<bool> started(std::size(names), false);
                for (size_t n = 0; n < std::size(names); ++n)
                {
                    SCOPED_TRACE(names[n]);
                    const std::string part = names[n].substr(0, names[n].rfind('.'));
                    ExternalCommand command;
                    command.m_strCommand = fill(t.program);
                    command.m_strArguments = fill(t.arguments);
                    command.m_strStartFolder = W(runs.Folder(n));
                    command.m_bRunThroughShell = mode != Mode::Plain;
                    command.m_bRunInConsole = mode == Mode::ConsoleClosing || mode == Mode::ConsoleStaying;
                    command.m_bCloseShellWindow = mode == Mode::ConsoleClosing;
                    const ExternalLaunchPlan plan =
                        PlanExternalLaunch(command, Utf8ToWide("/s/" + names[n]), environment);
                    if (!t.expected || (t.numbersOnly && !IsPlainNumber(W(part))))
                    {
                        EXPECT_NE(plan.refusal, u"");
                        EXPECT_TRUE(plan.program.empty() && plan.args.empty());
                        continue;
                    }
                    ASSERT_EQ(plan.refusal, u"");
                    runs.Start(n, plan);
                    started[n] = true;
                }
                runs.WaitAll();
                for (size_t n = 0; n < std::size(names); ++n)
                {
                    if (!started[n])
                        continue;
                    SCOPED_TRACE(names[n]);
                    const std::string part = names[n].substr(0, names[n].rfind('.'));
                    EXPECT_EQ(runs.Got(n), t.expected(names[n], part, bash));
                }
            }
        }
    }
    ExpectNoMarkers({"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"});
}

// Templates drawn from the reserved words and the constructs where a shell
// evaluates or runs what it is given, a fixed draw so a failure comes back
// the same: each one the reader accepts runs through bash and dash with a
// name that runs code wherever bash evaluates it, and none ever does.
TEST_F(ExternalLaunch, DrawnTemplatesNeverRunAName)
{
    // Whole constructs, most with a macro, and the words that join them.
    const char16_t* pieces[] = {
        u"$(( ${NamePart} ))", u"(( ${NamePart} ))", u"$[ ${NamePart} ]",
        u"[[ ${NamePart} -eq 1 ]]", u"[[ -v ${Name} ]]", u"\"${HOME:${NamePart}}\"",
        u"\"${HOME[${NamePart}]}\"", u"a[${NamePart}]=1", u"n=${NamePart}", u"PS4=${Name}",
        u"let n=${NamePart}", u"declare -i n=${NamePart}", u"typeset -i m", u"m+=${NamePart}",
        u"read ${Name}", u"unset ${Name}", u"printf -v ${Name} x", u"printf -v${Name} x",
        u"mapfile ${Name}", u"wait -p ${Name}", u"echo ${Name} > >(sh)", u"eval ${Name}", u"trap ${Name} EXIT", u"export ${Name}=1",
        u"local ${Name}", u"sh -c \"${Name}\"", u"bash -c '${FullName}'",
        u"env sh -c \"REC ${Name}\"", u"$(echo ${NamePart})", u"`echo ${NamePart}`",
        u"echo $((n)) $((m))", u"echo ${Name} | sh", u">&${Name}", u"REC ${Name}",
        u"REC \"${FullName}\"", u"REC", u" ", u"; ", u" && ", u" | ", u"\n", u"if ", u"then ",
        u"fi", u"while ", u"do ", u"done", u"for ", u"in ", u"time ", u"! ", u"{ ", u"; }", u"(",
        u")", u"\"", u"'", u"$(", u"`", u"((", u"))", u"${", u"}", u"[", u"]"};
    uint32_t state = 20250101;
    const auto next = [&](uint32_t n)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    const MacroSources sources = MacroSources::System();
    size_t accepted = 0;
    for (int batch = 0; batch < 25; ++batch)
    {
        const std::string where = "draw" + std::to_string(batch);
        m_tree.Folder(where);
        PlannedRuns runs(m_tree, where);
        std::vector<WString> started;
        for (int draw = 0; draw < 16; ++draw)
        {
            // Each draw has a recorder of its own: one may write over it
            // ("> REC").
            const std::string recorder = m_tree.Path(where + "/rec" + std::to_string(draw) + ".sh");
            m_tree.File(where + "/rec" + std::to_string(draw) + ".sh",
                        "#!/bin/sh\nprintf '%s\\0' \"$@\" > args\n", 0755);
            WString text;
            const uint32_t count = 1 + next(7);
            for (uint32_t k = 0; k < count; ++k)
            {
                const WString piece = pieces[next(std::size(pieces))];
                text += piece == u"REC" ? W(recorder) : piece;
            }
            for (const char* shell : {"/bin/bash", "/bin/dash"})
            {
                LaunchEnvironment environment;
                environment.macros = sources;
                environment.shell = W(shell);
                ExternalCommand command;
                command.m_strCommand = W(recorder);
                command.m_strArguments = text;
                command.m_bRunThroughShell = 1;
                command.m_strStartFolder = W(runs.Folder(started.size()));
                const ExternalLaunchPlan plan =
                    PlanExternalLaunch(command, u"/s/a[$(touch M)].txt", environment);
                if (!plan.refusal.empty())
                    continue;
                // A draw may loop for good ("for((;;))"): a bound that only
                // ends it, never a measure of anything.
                ExternalLaunchPlan bounded = plan;
                bounded.args.insert(bounded.args.begin(), {u"-s", u"KILL", u"20", plan.program});
                bounded.program = u"/usr/bin/timeout";
                runs.Start(started.size(), bounded);
                started.push_back(text);
            }
        }
        runs.WaitAll();
        accepted += started.size();
        for (size_t n = 0; n < started.size(); ++n)
            ASSERT_NE(::access((runs.Folder(n) + "/M").c_str(), F_OK), 0)
                << WideToUtf8(started[n]);
    }
    // The draw reaches the runs it means to check.
    EXPECT_GT(accepted, 50u);
    ExpectNoMarkers({"M"});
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
