#include "app/core/ExternalCommand.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "platform/DetachedProcess.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"

#include <cstdlib>
#include <utility>

namespace
{
constexpr int kMaxReplacements = 64;
constexpr size_t kMaxExpandedLength = 32767;

WString Literal(const char* text)
{
    return WString(text, text + std::char_traits<char>::length(text));
}

// Where the shell stands after the literal text so far: which quote is
// open, and whether a backslash escapes the next character.
struct ShellState
{
    char16_t quote = 0;
    bool escaped = false;

    void Feed(char16_t c)
    {
        if (escaped)
        {
            escaped = false;
            return;
        }
        if (quote == u'\'')
        {
            if (c == u'\'')
                quote = 0;
            return;
        }
        if (c == u'\\')
            escaped = true;
        else if (quote == u'"')
        {
            if (c == u'"')
                quote = 0;
        }
        else if (c == u'"' || c == u'\'')
            quote = c;
    }
};

WString EscapeSingleQuotes(const WString& value)
{
    WString out;
    for (char16_t c : value)
    {
        if (c == u'\'')
            out += u"'\\''";
        else
            out += c;
    }
    return out;
}

class MacroExpander
{
public:
    MacroExpander(const WString& path, const MacroSources& sources, MacroQuoting quoting)
        : m_path(path), m_sources(sources), m_quoting(quoting)
    {
    }

    WString Run(const WString& text) { return Expand(text, true, m_quoting); }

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

    std::optional<WString> Lookup(const WString& name, bool fileMacros)
    {
        if (fileMacros)
        {
            if (name == u"WinDir" || name == u"SysDir")
                return std::nullopt; // no such folders here: the call fails
            // File values are never looked at again, so they need no budget.
            if (std::optional<WString> value = FileMacro(name))
                return value;
        }
        if (name.empty() || !m_sources.environment)
            return std::nullopt;
        std::optional<WString> value = m_sources.environment(name);
        if (!value)
            return std::nullopt;
        // An environment value may itself name variables.
        ++m_replacements;
        return Expand(*value, false, MacroQuoting::None);
    }

    WString Expand(const WString& text, bool fileMacros, MacroQuoting quoting)
    {
        WString out;
        ShellState shell;
        size_t i = 0;
        while (i < text.size())
        {
            if (m_replacements >= kMaxReplacements || out.size() > kMaxExpandedLength)
            {
                out.append(text, i);
                break;
            }
            const bool macroHere = text[i] == u'$' && i + 1 < text.size() &&
                                   text[i + 1] == u'{' &&
                                   !(quoting == MacroQuoting::Shell && shell.escaped);
            if (!macroHere)
            {
                shell.Feed(text[i]);
                out += text[i++];
                continue;
            }
            const size_t close = text.find(u'}', i + 2);
            if (close == WString::npos)
            {
                out.append(text, i);
                break;
            }
            const std::optional<WString> value = Lookup(text.substr(i + 2, close - i - 2), fileMacros);
            if (!value)
            {
                // Left as written: the whole "${...}" is literal text.
                for (size_t k = i; k <= close; ++k)
                    shell.Feed(text[k]);
                out.append(text, i, close - i + 1);
            }
            else
                out += Quote(*value, quoting, shell);
            i = close + 1;
        }
        return out;
    }

    static WString Quote(const WString& value, MacroQuoting quoting, const ShellState& shell)
    {
        if (quoting == MacroQuoting::None)
            return value;
        if (shell.quote == u'\'')
            return EscapeSingleQuotes(value);
        if (shell.quote == u'"')
            return u"\"" + ShellQuote(value) + u"\"";
        return ShellQuote(value);
    }

    const WString& m_path;
    const MacroSources& m_sources;
    MacroQuoting m_quoting;
    int m_replacements = 0;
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

WString g_pendingConsoleLine;
WString g_pendingConsoleFolder;
bool g_pendingConsoleClose = false;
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

WString ExpandCommandMacros(const WString& path, const WString& text, const MacroSources& sources,
                            MacroQuoting quoting)
{
    return MacroExpander(path, sources, quoting).Run(text);
}

WString ShellQuote(const WString& text)
{
    return u"'" + EscapeSingleQuotes(text) + u"'";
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
        // The program is one word; every value in the arguments is quoted
        // where it lands, so a file name never becomes code.
        WString line = ShellQuote(ExpandCommandMacros(path, command.m_strCommand, sources));
        if (!command.m_strArguments.empty())
            line += u" " + ExpandCommandMacros(path, command.m_strArguments, sources,
                                                MacroQuoting::Shell);
        if (command.m_bRunInConsole)
        {
            plan.mode = ExternalLaunchMode::Console;
            plan.program = environment.shell;
            plan.consoleLine = line;
            plan.closeConsole = command.m_bCloseShellWindow != 0;
            return plan;
        }
        plan.mode = ExternalLaunchMode::Shell;
        plan.logLines = {Literal("Shell:"), environment.shell, line};
        const bool window = command.m_bKeepShellWindow && !command.m_bCloseShellWindow &&
                            !environment.terminal.empty();
        if (window)
        {
            // The shell stays open in the window once the line is done.
            plan.program = environment.terminal;
            plan.args = {u"-e", environment.shell, u"-c",
                         line + u"; exec " + ShellQuote(environment.shell)};
        }
        else
        {
            plan.program = environment.shell;
            plan.args = {u"-c", line};
        }
        return plan;
    }
    plan.mode = ExternalLaunchMode::Plain;
    plan.program = ExpandCommandMacros(path, command.m_strCommand, sources);
    // Words are split before expansion: a value is always one argument.
    for (const WString& word : SplitArgumentWords(command.m_strArguments))
        plan.args.push_back(ExpandCommandMacros(path, word, sources));
    WString line = command.GetExpandedCommand(path, sources);
    const WString args = command.GetExpandedArguments(path, sources);
    if (!args.empty())
        line += u" " + args;
    plan.logLines = {Literal("New process:"), line};
    return plan;
}

bool ExternalCommand::Execute(const WString& path,
                              const std::function<bool(const WString& folder)>& openConsole) const
{
    const ExternalLaunchPlan plan = PlanExternalLaunch(*this, path, LaunchEnvironment::System());
    for (const WString& line : plan.logLines)
        LogLine(line, LOG_INFO);
    if (plan.mode == ExternalLaunchMode::Console)
    {
        g_pendingConsoleLine = plan.consoleLine;
        g_pendingConsoleFolder = plan.folder;
        g_pendingConsoleClose = plan.closeConsole;
        const auto& opener = openConsole ? openConsole : g_consoleOpener;
        const bool opened = opener && opener(plan.folder);
        g_pendingConsoleLine.clear();
        g_pendingConsoleFolder.clear();
        g_pendingConsoleClose = false;
        if (!opened)
            LogLine(Literal("No console window for: ") + plan.consoleLine, LOG_ERROR);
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
    LogLine(Literal("Cannot start: ") + plan.program, LOG_ERROR);
    return false;
}

const WString& GetPendingConsoleLine()
{
    return g_pendingConsoleLine;
}

const WString& GetPendingConsoleFolder()
{
    return g_pendingConsoleFolder;
}

bool GetPendingConsoleClose()
{
    return g_pendingConsoleClose;
}

void SetConsoleOpener(std::function<bool(const WString& folder)> opener)
{
    g_consoleOpener = std::move(opener);
}
