#include "app/core/ValuePlaces.h"

#include "base/PathNames.h"

#include <initializer_list>

// Named rather than anonymous: the template reader's file-local helpers
// share a unity batch with these.
namespace value_places
{
constexpr size_t kShownValueLength = 60;

bool IsOneOf(const WString& word, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* known : words)
        if (word == known)
            return true;
    return false;
}

bool IsNameStart(char16_t c)
{
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsNameChar(char16_t c)
{
    return IsNameStart(c) || (c >= u'0' && c <= u'9');
}

WString Shown(const WString& value)
{
    WString shown =
        value.size() > kShownValueLength ? value.substr(0, kShownValueLength) + u"..." : value;
    for (char16_t& c : shown)
        if (c < 0x20)
            c = u'?';
    return u"\"" + shown + u"\"";
}

// Programs that run some of their arguments as code: each option's operand
// is, or (no options) every argument is.
struct CodeTaker
{
    std::initializer_list<const char16_t*> programs;
    std::initializer_list<const char16_t*> options;
};

const CodeTaker kCodeTakers[] = {
    {{u"su", u"runuser", u"flock", u"script"}, {u"-c", u"--command"}},
    {{u"env"}, {u"-S", u"--split-string"}},
    {{u"x-terminal-emulator",
      u"xterm",
      u"uxterm",
      u"lxterm",
      u"gnome-terminal",
      u"konsole",
      u"xfce4-terminal",
      u"mate-terminal",
      u"lxterminal",
      u"qterminal",
      u"terminator",
      u"tilix",
      u"urxvt",
      u"rxvt",
      u"kitty",
      u"alacritty",
      u"st",
      u"foot",
      u"sakura",
      u"terminology"},
     {u"-e", u"-x", u"--command"}},
    {{u"python", u"python2", u"python3"}, {u"-c"}},
    {{u"perl"}, {u"-e", u"-E"}},
    {{u"ruby"}, {u"-e"}},
    {{u"node", u"nodejs"}, {u"-e", u"-p", u"--eval", u"--print"}},
    {{u"php"}, {u"-r"}},
    {{u"ssh", u"watch"}, {}},
};

bool IsShell(const WString& name)
{
    return IsOneOf(name,
                   {u"sh", u"bash", u"rbash", u"dash", u"ash", u"zsh", u"ksh", u"ksh93", u"mksh",
                    u"lksh", u"pdksh", u"oksh", u"yash", u"posh", u"fish", u"csh", u"tcsh"});
}

// The words whose operands are the words after them: what runs is the
// first word that is none of these and none of their options.
bool IsWrapper(const WString& name)
{
    return IsOneOf(name, {u"builtin", u"command", u"exec", u"time", u"env", u"sudo", u"doas",
                          u"nice", u"nohup", u"timeout", u"xargs", u"setsid", u"stdbuf", u"ionice",
                          u"chrt", u"taskset"});
}

// Every builtin of bash and dash: the shell runs these itself, and reads
// their arguments as it likes.
bool IsShellBuiltin(const WString& name)
{
    return IsOneOf(name, {u".",        u":",       u"[",        u"alias",   u"bg",      u"bind",
                          u"break",    u"builtin", u"caller",   u"cd",      u"chdir",   u"command",
                          u"compgen",  u"complete", u"compopt", u"continue", u"declare", u"dirs",
                          u"disown",   u"echo",    u"enable",   u"eval",    u"exec",    u"exit",
                          u"export",   u"false",   u"fc",       u"fg",      u"getopts", u"hash",
                          u"help",     u"history", u"integer",  u"jobs",    u"kill",    u"let",
                          u"local",    u"logout",  u"mapfile",  u"popd",    u"printf",  u"pushd",
                          u"pwd",      u"read",    u"readarray", u"readonly", u"return", u"set",
                          u"shift",    u"shopt",   u"source",   u"suspend", u"test",    u"times",
                          u"trap",     u"true",    u"type",     u"typeset", u"ulimit",  u"umask",
                          u"unalias",  u"unset",   u"wait"});
}

// The builtins that take every argument as data: strings, paths, job or
// signal names, numbers read as digits (never evaluated). printf, test and
// source are among them only as far as the checks below let them. Any other
// builtin may read an argument as the name of a variable (whose subscript
// bash evaluates: "wait -p a[$(cmd)]"), a number to evaluate, or code.
bool TakesArgumentsAsData(const WString& name)
{
    return IsOneOf(name, {u".",     u":",       u"[",      u"bg",   u"break", u"cd",   u"chdir",
                          u"continue", u"dirs", u"disown", u"echo", u"exit",  u"false", u"fg",
                          u"help",  u"jobs",    u"kill",   u"logout", u"popd", u"printf", u"pushd",
                          u"pwd",   u"return",  u"shift",  u"source", u"suspend", u"test",
                          u"times", u"true",    u"type",   u"ulimit", u"umask"});
}

bool IsOption(const WString& word)
{
    return word.size() > 1 && (word[0] == u'-' || word[0] == u'+');
}

// "-xc": short options together, one of them `letter`.
bool HoldsShortOption(const WString& word, char16_t letter)
{
    return word.size() > 1 && word[0] == u'-' && word[1] != u'-' &&
           word.find(letter, 1) != WString::npos;
}

// The index of the word that names what runs, past the wrappers.
size_t CommandIndex(const std::vector<CommandWord>& words)
{
    size_t e = 0;
    while (e + 1 < words.size() && words[e].known && IsWrapper(ExtractFileName(words[e].text)))
    {
        ++e;
        while (e + 1 < words.size() && words[e].known && !words[e].text.empty() &&
               (words[e].text[0] == u'-' || IsAssignmentWord(words[e].text) ||
                (words[e].text[0] >= u'0' && words[e].text[0] <= u'9')))
            ++e;
    }
    return e;
}

// A shell started by words[at]: its options, then its script (-c) or
// script file, then its parameters, the only place left for a value. One
// reading its script from its input gets what an earlier command wrote.
WString CheckShell(const std::vector<CommandWord>& words, size_t at, bool fedInput,
                   const MacroValue* earlier)
{
    const WString shell = u"\"" + ExtractFileName(words[at].text) + u"\"";
    bool script = false;
    bool input = false;
    size_t k = at + 1;
    for (; k < words.size(); ++k)
    {
        const CommandWord& word = words[k];
        if (word.known && word.text == u"--")
        {
            ++k;
            break;
        }
        if (!word.known || !IsOption(word.text))
            break;
        if (!word.values.empty())
            return RefuseValue(word.values[0], u"stands among the options of " + shell);
        script = script || HoldsShortOption(word.text, u'c');
        input = input || HoldsShortOption(word.text, u's');
        if (IsOneOf(word.text, {u"-o", u"+o", u"-O", u"+O"}))
            ++k;
    }
    if (k < words.size() && !words[k].values.empty())
    {
        if (script)
            return RefuseValue(words[k].values[0],
                               u"would be part of the script that " + shell + u" runs with -c");
        if (!input && words[k].content)
            return RefuseValue(words[k].values[0],
                               u"would be part of the script file that " + shell + u" runs");
    }
    if (fedInput && earlier && (input || (!script && k >= words.size())))
        return RefuseValue(*earlier,
                           u"can reach the script that " + shell + u" reads from its input");
    return {};
}

WString CheckCodeTaker(const std::vector<CommandWord>& words, size_t at, const CodeTaker& taker)
{
    const WString program = u"\"" + ExtractFileName(words[at].text) + u"\"";
    const auto refuse = [&](const CommandWord& word, const WString& option)
    {
        return RefuseValue(word.values[0],
                           u"would be code that " + program + u" runs" +
                               (option.empty() ? WString() : u" (" + option + u")"));
    };
    for (size_t k = at + 1; k < words.size(); ++k)
    {
        const CommandWord& word = words[k];
        if (taker.options.size() == 0)
        {
            if (!word.values.empty())
                return refuse(word, {});
            continue;
        }
        for (const char16_t* option : taker.options)
        {
            const WString name = option;
            bool operandNext = word.text == name;
            const bool glued = name.size() == 2
                                   ? HoldsShortOption(word.text, name[1]) && word.text != name
                                   : word.text.starts_with(name + u"=");
            if (glued && !word.values.empty())
                return refuse(word, name);
            if (glued && name.size() == 2 && word.text.back() == name[1])
                operandNext = true;
            if (operandNext && k + 1 < words.size() && !words[k + 1].values.empty())
                return refuse(words[k + 1], name);
        }
    }
    return {};
}
} // namespace value_places

const MacroValue* FirstMacroValue(const std::vector<CommandWord>& words, size_t from)
{
    for (size_t i = from; i < words.size(); ++i)
        if (!words[i].values.empty())
            return &words[i].values[0];
    return nullptr;
}

bool IsAssignmentWord(const WString& word)
{
    if (word.empty() || !value_places::IsNameStart(word[0]))
        return false;
    size_t i = 1;
    while (i < word.size() && value_places::IsNameChar(word[i]))
        ++i;
    if (i < word.size() && word[i] == u'[')
    {
        const size_t close = word.find(u']', i);
        if (close == WString::npos)
            return false;
        i = close + 1;
    }
    if (i < word.size() && word[i] == u'+')
        ++i;
    return i < word.size() && word[i] == u'=';
}

WString RefuseValue(const MacroValue& value, const WString& where)
{
    return u"the value of " + value.macro + u" (" + value_places::Shown(value.value) + u") " +
           where +
           u"; give it to the command as an argument instead, as in sh -c 'less \"$1\"' sh " +
           value.macro;
}

WString CheckCommandWords(const std::vector<CommandWord>& words, bool builtins, bool fedInput,
                          const MacroValue* earlier)
{
    const MacroValue* any = FirstMacroValue(words, 0);
    const size_t e = value_places::CommandIndex(words);
    // "env PS4=... bash -x": an assignment for the command a wrapper runs.
    for (size_t k = 1; k < e; ++k)
        if (!words[k].values.empty() && IsAssignmentWord(words[k].text))
            return RefuseValue(words[k].values[0], u"stands in an assignment");
    if (!any)
    {
        // Only a shell reading its input can take a value in from here.
        if (fedInput && earlier && words[e].known &&
            value_places::IsShell(ExtractFileName(words[e].text)))
            return value_places::CheckShell(words, e, true, earlier);
        return {};
    }
    if (!words[e].values.empty())
        return RefuseValue(words[e].values[0], u"names the program to run");
    if (!words[e].known)
        return RefuseValue(*any, u"stands in a command whose name the arguments do not write");
    const WString& name = words[e].text;
    if (builtins && value_places::IsShellBuiltin(name) && !value_places::TakesArgumentsAsData(name))
        return RefuseValue(*any, u"stands where \"" + name + u"\" reads names, numbers or code");
    if (builtins && name == u"printf" && e + 1 < words.size())
    {
        const CommandWord& first = words[e + 1];
        if (!first.known || !first.values.empty() || first.text.starts_with(u"-v"))
            return RefuseValue(*any, u"stands where \"printf\" may take -v NAME");
    }
    if (builtins && (name == u"test" || name == u"["))
        for (size_t k = e + 1; k < words.size(); ++k)
            if (!words[k].known || words[k].text == u"-v" || words[k].text == u"-R")
                return RefuseValue(*any, u"stands in a test that may name a variable (-v)");
    if (builtins && (name == u"." || name == u"source") && e + 1 < words.size() &&
        words[e + 1].content)
        return RefuseValue(words[e + 1].values[0],
                           u"would be part of a script that \"" + name + u"\" runs");
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (!words[i].known || !words[i].values.empty())
            continue;
        const WString program = ExtractFileName(words[i].text);
        WString reason;
        if (value_places::IsShell(program))
            reason = value_places::CheckShell(words, i, fedInput && i == e, earlier);
        for (const value_places::CodeTaker& taker : value_places::kCodeTakers)
            if (reason.empty() && value_places::IsOneOf(program, taker.programs))
                reason = value_places::CheckCodeTaker(words, i, taker);
        if (!reason.empty())
            return reason;
    }
    return {};
}

bool IsPlainNumber(const WString& text)
{
    size_t i = !text.empty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

WString CheckArgumentWords(const std::vector<ArgumentWord>& argumentWords)
{
    std::vector<CommandWord> words;
    for (const ArgumentWord& argument : argumentWords)
    {
        CommandWord word;
        word.text = argument.text;
        for (const auto& [macro, value] : argument.macros)
            if (!IsPlainNumber(value))
                word.values.push_back({u"${" + macro + u"}", value});
        words.push_back(std::move(word));
    }
    return words.empty() ? WString() : CheckCommandWords(words, false, false, nullptr);
}
