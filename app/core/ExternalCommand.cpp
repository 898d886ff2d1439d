#include "app/core/ExternalCommand.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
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

// Where a POSIX shell stands in a script it reads: the constructs open
// around the current character and whether a backslash escapes it. Enough
// to tell how a word put in at that point must be quoted. Backquotes are
// not tracked here: their text is a script of its own (see ExpandScript).
class ShellContext
{
public:
    enum class Quote
    {
        None,   // unquoted: a word there is split and globbed unless quoted
        Double, // inside "..."
        Single, // inside '...'
        AnsiC,  // inside $'...'
    };

    bool Escaped() const { return m_escaped; }

    Quote Current() const
    {
        // A ${...} expansion takes the quoting of what surrounds it.
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
        {
            switch (it->kind)
            {
            case Kind::Double:
                return Quote::Double;
            case Kind::Single:
                return Quote::Single;
            case Kind::AnsiC:
                return Quote::AnsiC;
            case Kind::Brace:
                continue;
            case Kind::Top:
            case Kind::Command:
                return Quote::None;
            }
        }
        return Quote::None;
    }

    // Takes the character at `i` (with the one after it where they belong
    // together) and answers how many were taken.
    size_t Feed(const WString& text, size_t i)
    {
        const char16_t c = text[i];
        const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
        if (m_escaped)
        {
            m_escaped = false;
            return 1;
        }
        const Kind kind = m_frames.empty() ? Kind::Top : m_frames.back().kind;
        if (kind == Kind::Single)
        {
            if (c == u'\'')
                m_frames.pop_back();
            return 1;
        }
        if (c == u'\\')
        {
            m_escaped = true;
            return 1;
        }
        if (kind == Kind::AnsiC)
        {
            if (c == u'\'')
                m_frames.pop_back();
            return 1;
        }
        if (c == u'$' && (next == u'(' || next == u'{'))
        {
            m_frames.push_back({next == u'(' ? Kind::Command : Kind::Brace, 0});
            return 2;
        }
        if (kind == Kind::Double)
        {
            if (c == u'"')
                m_frames.pop_back();
            return 1;
        }
        // Unquoted: the top level, inside $( ) or inside ${ }.
        if (c == u'$' && next == u'\'')
        {
            m_frames.push_back({Kind::AnsiC, 0});
            return 2;
        }
        if (c == u'\'')
            m_frames.push_back({Kind::Single, 0});
        else if (c == u'"')
            m_frames.push_back({Kind::Double, 0});
        else if (kind == Kind::Brace && c == u'}')
            m_frames.pop_back();
        else if (kind == Kind::Command && c == u'(')
            ++m_frames.back().parens;
        else if (kind == Kind::Command && c == u')')
        {
            if (m_frames.back().parens == 0)
                m_frames.pop_back();
            else
                --m_frames.back().parens;
        }
        return 1;
    }

private:
    enum class Kind : uint8_t
    {
        Top, // no construct open (never on the stack)
        Double,
        Single,
        AnsiC,
        Command, // $( ... ), $(( ... ))
        Brace,   // ${ ... }
    };
    struct Frame
    {
        Kind kind;
        uint32_t parens; // open "(" inside a $( )
    };

    std::vector<Frame> m_frames; // empty at the top level
    bool m_escaped = false;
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

// Where the backquoted text that starts after `open` ends: the next
// backquote no backslash escapes; npos when none does.
size_t FindClosingBackquote(const WString& text, size_t open)
{
    for (size_t i = open + 1; i < text.size(); ++i)
    {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'`')
            return i;
    }
    return WString::npos;
}

// The characters a backslash escapes inside backquotes (and, inside double
// quotes, the double quote as well): the shell takes the backslash away
// before it reads the text as a script.
bool EscapesInBackquotes(char16_t c, bool inDouble)
{
    return c == u'$' || c == u'`' || c == u'\\' || (inDouble && c == u'"');
}

// The script a backquoted text stands for, and back.
WString UnescapeBackquoted(const WString& text, bool inDouble)
{
    WString out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\\' && i + 1 < text.size() && EscapesInBackquotes(text[i + 1], inDouble))
            ++i;
        out += text[i];
    }
    return out;
}

WString EscapeBackquoted(const WString& script, bool inDouble)
{
    WString out;
    for (char16_t c : script)
    {
        if (EscapesInBackquotes(c, inDouble))
            out += u'\\';
        out += c;
    }
    return out;
}

class MacroExpander
{
public:
    // `values`, when given, takes every value put into a shell script: the
    // script then names it as a positional parameter instead of holding it.
    MacroExpander(const WString& path, const MacroSources& sources, MacroQuoting quoting,
                  std::vector<WString>* values = nullptr)
        : m_path(path), m_sources(sources), m_quoting(quoting), m_values(values)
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

    bool OverBudget(size_t length) const
    {
        return m_replacements >= kMaxReplacements || length > kMaxExpandedLength;
    }

    WString Expand(const WString& text, bool fileMacros, MacroQuoting quoting)
    {
        if (quoting == MacroQuoting::Shell)
            return ExpandScript(text, fileMacros);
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
            const std::optional<WString> value =
                Lookup(text.substr(i + 2, close - i - 2), fileMacros);
            if (value)
                out += *value;
            else
                out.append(text, i, close - i + 1); // left as written
            i = close + 1;
        }
        return out;
    }

    // `text` read as the shell reads it, each value put in as its place
    // needs. A backquoted part is a script of its own once the shell has
    // taken its escaping backslashes away: it is expanded as one and
    // escaped again.
    WString ExpandScript(const WString& text, bool fileMacros)
    {
        WString out;
        ShellContext shell;
        size_t i = 0;
        while (i < text.size())
        {
            if (OverBudget(out.size()))
            {
                out.append(text, i);
                break;
            }
            const char16_t c = text[i];
            const ShellContext::Quote quote = shell.Current();
            const bool quoted =
                quote == ShellContext::Quote::Single || quote == ShellContext::Quote::AnsiC;
            if (c == u'`' && !shell.Escaped() && !quoted)
            {
                const size_t close = FindClosingBackquote(text, i);
                if (close != WString::npos)
                {
                    const bool inDouble = quote == ShellContext::Quote::Double;
                    const WString inner =
                        ExpandScript(UnescapeBackquoted(text.substr(i + 1, close - i - 1), inDouble),
                                     fileMacros);
                    out += u'`' + EscapeBackquoted(inner, inDouble) + u'`';
                    i = close + 1;
                    continue;
                }
            }
            const bool macroHere =
                c == u'$' && i + 1 < text.size() && text[i + 1] == u'{' && !shell.Escaped();
            const size_t close = macroHere ? text.find(u'}', i + 2) : WString::npos;
            std::optional<WString> value;
            if (close != WString::npos)
                value = Lookup(text.substr(i + 2, close - i - 2), fileMacros);
            if (value)
            {
                out += Quote(*value, quote);
                i = close + 1;
                continue;
            }
            // Literal text, an unknown "${...}" included, goes through the
            // reader as it stands.
            const size_t taken = shell.Feed(text, i);
            out.append(text, i, taken);
            i += taken;
        }
        return out;
    }

    WString Quote(const WString& value, ShellContext::Quote quote)
    {
        if (m_values)
        {
            m_values->push_back(value);
            const WString reference = u"${" + UInt64ToStr(m_values->size()) + u"}";
            switch (quote)
            {
            case ShellContext::Quote::Double:
                return reference;
            case ShellContext::Quote::Single:
                return u"'\"" + reference + u"\"'";
            case ShellContext::Quote::AnsiC:
                return u"'\"" + reference + u"\"$'";
            case ShellContext::Quote::None:
                break;
            }
            return u"\"" + reference + u"\"";
        }
        switch (quote)
        {
        case ShellContext::Quote::Double:
            return u"\"" + ShellQuote(value) + u"\"";
        case ShellContext::Quote::Single:
            return EscapeSingleQuotes(value);
        case ShellContext::Quote::AnsiC:
            return u"'" + ShellQuote(value) + u"$'";
        case ShellContext::Quote::None:
            break;
        }
        return ShellQuote(value);
    }

    const WString& m_path;
    const MacroSources& m_sources;
    MacroQuoting m_quoting;
    std::vector<WString>* m_values;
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

// Shells that read POSIX scripts, by the name of their program.
bool IsPosixShell(const WString& shell)
{
    const WString name = ExtractFileName(shell);
    for (const char16_t* known : {u"sh", u"bash", u"dash", u"zsh", u"ksh", u"ksh93", u"mksh",
                                  u"lksh", u"pdksh", u"oksh", u"yash", u"ash", u"posh"})
        if (name == known)
            return true;
    return false;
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

WString ExpandCommandMacrosAsParameters(const WString& path, const WString& text,
                                        std::vector<WString>& values, const MacroSources& sources)
{
    return MacroExpander(path, sources, MacroQuoting::Shell, &values).Run(text);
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
    if (command.m_bRunInConsole)
    {
        // The program is one word; every value in the arguments is quoted
        // where it lands.
        WString line = ShellQuote(ExpandCommandMacros(path, command.m_strCommand, sources));
        if (!command.m_strArguments.empty())
            line += u" " + ExpandCommandMacros(path, command.m_strArguments, sources,
                                                MacroQuoting::Shell);
        plan.mode = ExternalLaunchMode::Console;
        plan.program = environment.shell;
        plan.consoleLine = line;
        plan.closeConsole = command.m_bCloseShellWindow != 0;
        return plan;
    }
    if (command.m_bRunThroughShell)
    {
        // The script holds the template only: the program and every value
        // reach the shell as positional parameters ("${1}", "${2}", ...), so
        // nothing in a file name is ever read as shell text.
        std::vector<WString> values{ExpandCommandMacros(path, command.m_strCommand, sources)};
        WString script = u"\"${1}\"";
        if (!command.m_strArguments.empty())
            script += u" " + ExpandCommandMacrosAsParameters(path, command.m_strArguments, values,
                                                              sources);
        // The script is a POSIX one; a shell of another family (fish, csh)
        // would read it otherwise.
        const WString shell = IsPosixShell(environment.shell) ? environment.shell : u"/bin/sh";
        plan.mode = ExternalLaunchMode::Shell;
        WString logged = u"-c " + ShellQuote(script) + u" " + ShellQuote(shell);
        for (const WString& value : values)
            logged += u" " + ShellQuote(value);
        plan.logLines = {Literal("Shell:"), shell, logged};
        const bool window = command.m_bKeepShellWindow && !command.m_bCloseShellWindow &&
                            !environment.terminal.empty();
        if (window)
        {
            // The user's shell stays open in the window once the script is
            // done.
            plan.program = environment.terminal;
            plan.args = {u"-e", shell, u"-c",
                         script + u"; exec " + ShellQuote(environment.shell)};
        }
        else
        {
            plan.program = shell;
            plan.args = {u"-c", script};
        }
        plan.args.push_back(shell);
        plan.args.insert(plan.args.end(), values.begin(), values.end());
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
