/*
 * Turns the console's text settings into what is needed to start a shell: expanded text, an
 * argument list, an optional first line to type, and a start folder. ExpandEnvironmentText works
 * on wide text and is also the first step of ResolveStartFolder; BuildShellCommand converts to
 * UTF-8 and uses SplitCommandLine for both the shell and plain arguments. The functions keep no
 * state, but read the environment of the running process at each call.
 */
#include "console/ShellCommand.h"

#include "base/FileQueries.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"

#include <cstdlib>

namespace
{
constexpr size_t kExpandedLimit = 32767;

bool IsNameStart(WChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsNameChar(WChar c)
{
    return IsNameStart(c) || (c >= u'0' && c <= u'9');
}

// The variable's value, when it is set.
bool Lookup(const WString& name, WString& value)
{
    // "%%" and "${}" give an empty name, which counts as not set, so they stay as written.
    if (name.empty())
        return false;
    const char* found = std::getenv(WideToUtf8(name).c_str());
    if (!found)
        return false;
    value = Utf8ToWide(found);
    return true;
}
} // namespace

// One pass from left to right: values go straight to the output and are not scanned again, so a
// '%' or '$' inside a value stays as it is.
WString ExpandEnvironmentText(const WString& text)
{
    WString out;
    size_t i = 0;
    while (i < text.size())
    {
        const WChar c = text[i];
        WString value;
        // When the name is not set, only this '%' is copied and the scan goes on behind it. In
        // "%A%B%" with A not set, the second '%' can thus still open "%B%".
        if (c == u'%')
        {
            const size_t close = text.find(u'%', i + 1);
            if (close != WString::npos && Lookup(text.substr(i + 1, close - i - 1), value))
            {
                out += value;
                i = close + 1;
                continue;
            }
        }
        else if (c == u'$' && i + 1 < text.size() && text[i + 1] == u'{')
        {
            const size_t close = text.find(u'}', i + 2);
            if (close != WString::npos && Lookup(text.substr(i + 2, close - i - 2), value))
            {
                out += value;
                i = close + 1;
                continue;
            }
        }
        else if (c == u'$' && i + 1 < text.size() && IsNameStart(text[i + 1]))
        {
            size_t end = i + 1;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            if (Lookup(text.substr(i + 1, end - i - 1), value))
            {
                out += value;
                i = end;
                continue;
            }
        }
        out.push_back(c);
        ++i;
        if (out.size() > kExpandedLimit)
            return WString();
    }
    return out.size() > kExpandedLimit ? WString() : out;
}

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from `word` so that an empty pair of quotes still makes a word: a "b c" "" gives
    // three words, the last one empty. A quote that is never closed runs to the end of the line.
    bool inWord = false;
    bool quoted = false;
    for (char c : line)
    {
        if (c == '"')
        {
            quoted = !quoted;
            inWord = true;
        }
        else if (!quoted && (c == ' ' || c == '\t'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

ShellCommand BuildShellCommand(const WString& shell, const WString& arguments)
{
    ShellCommand command;
    std::string program = WideToUtf8(shell);
    if (SplitCommandLine(program).empty())
    {
        const char* fromEnvironment = std::getenv("SHELL");
        // Taken whole and not split, so a path with blanks in $SHELL remains one word.
        program = fromEnvironment && *fromEnvironment ? fromEnvironment : "/bin/sh";
        command.argv.push_back(program);
    }
    else
        command.argv = SplitCommandLine(program);

    std::string args = WideToUtf8(arguments);
    // With nothing but blanks the search gives npos, and erase then empties the text.
    args.erase(0, args.find_first_not_of(" \t"));
    const auto isSwitch = [&args](char letter)
    {
        // In ASCII, letter + 32 is the lower-case form. The switch must stand alone, so "/Code" is
        // passed on as an ordinary word.
        return args.size() >= 2 && args[0] == '/' && (args[1] == letter || args[1] == letter + 32) &&
               (args.size() == 2 || args[2] == ' ' || args[2] == '\t');
    };
    if (isSwitch('C'))
    {
        command.argv.push_back("-c");
        // The rest is one argument with its quotes kept, because the shell parses it itself: "/C
        // ls -l" gives "-c" and "ls -l".
        command.argv.push_back(args.size() > 3 ? args.substr(3) : std::string());
    }
    else if (isSwitch('K'))
        command.typeFirst = args.size() > 3 ? args.substr(3) : std::string();
    else
        for (std::string& word : SplitCommandLine(args))
            command.argv.push_back(std::move(word));
    return command;
}

WString ResolveStartFolder(const WString& folder, const WString& fallback)
{
    WString path = ExpandEnvironmentText(folder);
    if (path.empty())
        return path;
    // `/home/u"` loses its quote, while a text that also starts with one is left alone.
    if (path.back() == u'"' && path.front() != u'"')
        path.pop_back();
    if (path.empty() || path.back() != u'/')
        path.push_back(u'/');
    // The folder a link names counts: the shell goes through it.
    FileStatus status;
    if (!GetFileStatus(NativePath(path), status, true) || !status.IsFolder())
        return fallback;
    return path;
}
