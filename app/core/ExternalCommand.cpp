#include "app/core/ExternalCommand.h"

#include "base/ErrorPrompt.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "platform/DetachedProcess.h"
#include "platform/FileAccess.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"

#include <cstdlib>
#include <utility>

namespace
{
constexpr int kMaxReplacements = 64;
constexpr size_t kMaxExpandedLength = 32767;

class MacroExpander
{
public:
    MacroExpander(const WString& path, const MacroSources& sources)
        : m_path(path), m_sources(sources)
    {
    }

    WString Run(const WString& text) { return Expand(text, true); }

    // The macros put into `text` as it is expanded.
    WString Run(const WString& text, std::vector<std::pair<WString, WString>>& used)
    {
        m_used = &used;
        const WString out = Expand(text, true);
        m_used = nullptr;
        return out;
    }

    // A macro's value, or none: a name the reader of a shell script asks.
    // A name from the file that starts a word and looks like an option
    // ("-rf", "+!cmd") is given as "./name", as users of find and rm do:
    // the program then reads it as the relative name it is.
    std::optional<WString> Lookup(const WString& name, bool fileMacros, bool startsWord)
    {
        if (fileMacros)
        {
            if (name == u"WinDir" || name == u"SysDir")
                return std::nullopt; // no such folders here: the call fails
            // File values are never looked at again, so they need no budget.
            if (std::optional<WString> value = FileMacro(name))
            {
                if (startsWord && !value->empty() &&
                    (value->front() == u'-' || value->front() == u'+'))
                    value->insert(0, u"./");
                return value;
            }
        }
        if (name.empty() || !m_sources.environment || m_replacements >= kMaxReplacements)
            return std::nullopt;
        std::optional<WString> value = m_sources.environment(name);
        if (!value)
            return std::nullopt;
        // An environment value may itself name variables.
        ++m_replacements;
        return Expand(*value, false);
    }

private:
    std::optional<WString> FileMacro(const WString& name) const
    {
        if (name == u"FullName" || name == u"FullPath")
            return m_path;
        if (name == u"Drive")
            return GetDriveOfPath(m_path);
        if (name == u"Path")
            return GetPathFolder(m_path);
        if (name == u"Name")
            return ExtractFileName(m_path);
        if (name == u"NamePart")
            return ExtractFileTitle(m_path);
        if (name == u"ExtPart")
            return GetFileExtension(ExtractFileName(m_path));
        if (name == u"VarkelDir")
            return m_sources.programDir.empty() ? std::nullopt
                                                : std::optional<WString>(m_sources.programDir);
        return std::nullopt;
    }

    bool OverBudget(size_t length) const
    {
        return m_replacements >= kMaxReplacements || length > kMaxExpandedLength;
    }

    WString Expand(const WString& text, bool fileMacros)
    {
        WString out;
        size_t i = 0;
        while (i < text.size())
        {
            if (OverBudget(out.size()))
            {
                out.append(text, i);
                break;
            }
            if (!(text[i] == u'$' && i + 1 < text.size() && text[i + 1] == u'{'))
            {
                out += text[i++];
                continue;
            }
            const size_t close = text.find(u'}', i + 2);
            if (close == WString::npos)
            {
                out.append(text, i);
                break;
            }
            const WString name = text.substr(i + 2, close - i - 2);
            const std::optional<WString> value = Lookup(name, fileMacros, m_used && out.empty());
            if (value && m_used && fileMacros)
                m_used->emplace_back(name, *value);
            if (value)
                out += *value;
            else
                out.append(text, i, close - i + 1); // left as written
            i = close + 1;
        }
        return out;
    }

    const WString& m_path;
    const MacroSources& m_sources;
    int m_replacements = 0;
    std::vector<std::pair<WString, WString>>* m_used = nullptr;
};

// The arguments template as words: split at blanks outside double quotes,
// the quotes taken away; "" is an empty word.
std::vector<WString> SplitArgumentWords(const WString& text)
{
    std::vector<WString> words;
    WString word;
    bool inWord = false;
    bool quoted = false;
    for (char16_t c : text)
    {
        if (c == u'"')
        {
            quoted = !quoted;
            inWord = true;
        }
        else if (!quoted && (c == u' ' || c == u'\t'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// The shells whose reading of a script the template reader follows: bash
// and dash, also through a link ("/bin/sh" to dash).
bool IsReadShell(const WString& shell)
{
    std::string path = NativePath(shell);
    for (int hop = 0; hop < 8; ++hop)
    {
        const WString name = ExtractFileName(Utf8ToWide(path));
        if (name == u"bash" || name == u"dash")
            return true;
        std::string target;
        if (path.empty() || path[0] != '/' || !ReadLinkTarget(path, target) || target.empty())
            return false;
        path = target[0] == '/' ? target : path.substr(0, path.rfind('/') + 1) + target;
    }
    return false;
}

ExternalLaunchPlan g_pendingConsole;
bool g_consolePending = false;
std::function<bool(const WString& folder)> g_consoleOpener;
} // namespace

MacroSources MacroSources::System()
{
    MacroSources sources;
    sources.environment = [](const WString& name) -> std::optional<WString>
    {
        const std::string native = NativePath(name);
        if (native.empty() || native.find('=') != std::string::npos ||
            native.find('\0') != std::string::npos)
            return std::nullopt;
        const char* value = std::getenv(native.c_str());
        if (!value)
            return std::nullopt;
        return Utf8ToWide(value);
    };
    sources.programDir = GetProgramDir();
    return sources;
}

WString ExpandCommandMacros(const WString& path, const WString& text, const MacroSources& sources)
{
    return MacroExpander(path, sources).Run(text);
}

ShellTemplate ExpandCommandScript(const WString& path, const WString& program,
                                  const WString& arguments, const MacroSources& sources)
{
    MacroExpander expander(path, sources);
    return ReadShellTemplate(ExpandCommandMacros(path, program, sources), arguments,
                             [&](const WString& name, bool startsWord)
                             { return expander.Lookup(name, true, startsWord); });
}

WString ShellQuote(const WString& text)
{
    WString out = u"'";
    for (char16_t c : text)
    {
        if (c == u'\'')
            out += u"'\\''";
        else
            out += c;
    }
    return out + u"'";
}

WString ExternalCommand::GetExpandedCommand(const WString& path, const MacroSources& sources) const
{
    return u"\"" + ExpandCommandMacros(path, m_strCommand, sources) + u"\"";
}

WString ExternalCommand::GetExpandedArguments(const WString& path,
                                              const MacroSources& sources) const
{
    return ExpandCommandMacros(path, m_strArguments, sources);
}

WString ExternalCommand::GetExpandedStartFolder(const WString& path,
                                                const MacroSources& sources) const
{
    return ExpandCommandMacros(path, m_strStartFolder, sources);
}

LaunchEnvironment LaunchEnvironment::System()
{
    LaunchEnvironment environment;
    environment.macros = MacroSources::System();
    const char* shell = std::getenv("SHELL");
    environment.shell = Utf8ToWide(shell && *shell ? shell : "/bin/sh");
    environment.terminal = Utf8ToWide(ResolveProgram("x-terminal-emulator"));
    return environment;
}

ExternalLaunchPlan PlanExternalLaunch(const ExternalCommand& command, const WString& path,
                                      const LaunchEnvironment& environment)
{
    const MacroSources& sources = environment.macros;
    ExternalLaunchPlan plan;
    plan.folder = command.GetExpandedStartFolder(path, sources);
    if (command.m_bRunInConsole || command.m_bRunThroughShell)
    {
        // The script holds the template only: the program and every value
        // reach the shell as positional parameters ("${1}", "${2}", ...),
        // so nothing in a file name is ever read as shell text. Only a shell
        // whose reading the template reader follows may run it.
        const ShellTemplate script =
            ExpandCommandScript(path, command.m_strCommand, command.m_strArguments, sources);
        const WString& shell = environment.shell;
        plan.mode =
            command.m_bRunInConsole ? ExternalLaunchMode::Console : ExternalLaunchMode::Shell;
        plan.refusal = script.refusal;
        if (plan.refusal.empty() && !IsReadShell(shell))
            plan.refusal = u"the shell \"" + shell +
                           u"\" is not bash or dash, the shells whose reading of the arguments "
                           u"is known; set SHELL to /bin/bash or /bin/dash";
        if (!plan.refusal.empty())
        {
            plan.folder.clear();
            return plan;
        }
        if (command.m_bRunInConsole)
        {
            // The console's shell gets the values as its own parameters:
            // one that ends with the command runs the script (-c); one that
            // stays reads from the console (-s) and has the script typed as
            // its first line. No value is typed, so no control character in
            // a name can reach the console's line editing.
            plan.mode = ExternalLaunchMode::Console;
            plan.program = shell;
            plan.closeConsole = command.m_bCloseShellWindow != 0;
            if (plan.closeConsole)
                plan.args = {u"-c", script.script, shell};
            else
            {
                plan.args = {u"-i", u"-s", u"--"};
                plan.consoleLine = script.script;
            }
            plan.args.insert(plan.args.end(), script.values.begin(), script.values.end());
            return plan;
        }
        plan.mode = ExternalLaunchMode::Shell;
        WString logged = u"-c " + ShellQuote(script.script) + u" " + ShellQuote(shell);
        for (const WString& value : script.values)
            logged += u" " + ShellQuote(value);
        plan.logLines = {AsciiToWide("Shell:"), shell, logged};
        const bool window = command.m_bKeepShellWindow && !command.m_bCloseShellWindow &&
                            !environment.terminal.empty();
        if (window)
        {
            // The user's shell stays open in the window once the script is
            // done.
            plan.program = environment.terminal;
            plan.args = {u"-e", shell, u"-c",
                         script.script + u"; exec " + ShellQuote(environment.shell)};
        }
        else
        {
            plan.program = shell;
            plan.args = {u"-c", script.script};
        }
        plan.args.push_back(shell);
        plan.args.insert(plan.args.end(), script.values.begin(), script.values.end());
        return plan;
    }
    plan.mode = ExternalLaunchMode::Plain;
    const WString program = ExpandCommandMacros(path, command.m_strCommand, sources);
    // Words are split before expansion: a value is always one argument.
    std::vector<ArgumentWord> words{{program, {}}};
    for (const WString& word : SplitArgumentWords(command.m_strArguments))
    {
        ArgumentWord& argument = words.emplace_back();
        argument.text = MacroExpander(path, sources).Run(word, argument.macros);
    }
    plan.refusal = CheckArgumentWords(words);
    if (!plan.refusal.empty())
    {
        plan.folder.clear();
        return plan;
    }
    plan.program = program;
    for (size_t i = 1; i < words.size(); ++i)
        plan.args.push_back(words[i].text);
    WString line = command.GetExpandedCommand(path, sources);
    const WString args = command.GetExpandedArguments(path, sources);
    if (!args.empty())
        line += u" " + args;
    plan.logLines = {AsciiToWide("New process:"), line};
    return plan;
}

bool ExternalCommand::Execute(const WString& path,
                              const std::function<bool(const WString& folder)>& openConsole) const
{
    const ExternalLaunchPlan plan = PlanExternalLaunch(*this, path, LaunchEnvironment::System());
    if (!plan.refusal.empty())
    {
        // Said, never run in part.
        ErrorPromptRequest request;
        request.text = u"Cannot run \"" + m_strTitle + u"\": " + plan.refusal + u".";
        request.type = MB_OK | MB_ICONERROR;
        LogLine(request.text, LOG_ERROR);
        GetErrorPrompt().Ask(request);
        return false;
    }
    for (const WString& line : plan.logLines)
        LogLine(line, LOG_INFO);
    if (plan.mode == ExternalLaunchMode::Console)
    {
        g_pendingConsole = plan;
        g_consolePending = true;
        const auto& opener = openConsole ? openConsole : g_consoleOpener;
        const bool opened = opener && opener(plan.folder);
        g_pendingConsole = ExternalLaunchPlan();
        g_consolePending = false;
        if (!opened)
            LogLine(AsciiToWide("No console window for: ") + m_strTitle, LOG_ERROR);
        return opened;
    }
    DetachedStart start;
    start.program = NativePath(plan.program);
    for (const WString& arg : plan.args)
        start.args.push_back(NativePath(arg));
    start.folder = NativePath(plan.folder);
    // A folder that cannot be entered leaves the program in ours.
    start.requireFolder = false;
    start.nullStdin = plan.mode == ExternalLaunchMode::Plain;
    if (StartDetached(start))
        return true;
    LogLine(AsciiToWide("Cannot start: ") + plan.program, LOG_ERROR);
    return false;
}

const ExternalLaunchPlan* GetPendingConsoleLaunch()
{
    return g_consolePending ? &g_pendingConsole : nullptr;
}

void SetConsoleOpener(std::function<bool(const WString& folder)> opener)
{
    g_consoleOpener = std::move(opener);
}
