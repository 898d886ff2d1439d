#include "app/core/ShellTemplate.h"

#include "app/core/ValuePlaces.h"

#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "base/Strings.h"

#include <initializer_list>

namespace
{
// The most one argument may hold on Linux, its closing NUL included.
constexpr size_t kMaxArgumentBytes = 128 * 1024;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsOneOf(const WString& word, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* known : words)
        if (word == known)
            return true;
    return false;
}

// Words after which the next word still names the command.
bool IsReservedWord(const WString& word)
{
    return IsOneOf(word, {u"if", u"then", u"elif", u"else", u"fi", u"do", u"done", u"while",
                          u"until", u"!", u"{", u"}", u"time", u"coproc"});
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

enum class Kind : uint8_t
{
    Double, // "..."
    Single, // '...'
    AnsiC,  // $'...'
    Level,  // $( ... ), <( ... ), >( ... ): commands of their own
    Brace,  // ${ ... }
    Arith,  // $(( ... )), (( ... )), $[ ... ]
};

struct Frame
{
    Kind kind;
    uint32_t depth = 0;   // Arith: '(' or '[' open inside
    bool square = false;  // Arith: $[ ... ]
    bool content = false; // Level: <( ) or >( ), whose output is read as a file
};

// The word and the simple command being read at one level where the shell
// splits words: the script itself, a $( ) inside it.
struct Level
{
    CommandWord word;
    bool inWord = false;
    std::vector<CommandWord> words; // the command's name and its arguments
    bool beforeName = true;         // assignments and reserved words may come
    WString construct;              // "[[ ]]", "for", "select": no value may stand in it
    bool doubleBracket = false;
    bool arrayAssignment = false; // inside NAME=( ... )
    bool fedInput = false;        // the command reads a pipe or a redirected input
    int redirect = 0;             // the next word is a redirection's file (2: of >& or <&)
    bool comment = false;
    bool timed = false; // the last word was "time"
    uint32_t parens = 0;
    std::vector<MacroValue> held; // every value in the level: what its output may hold
};

// What every reader of one template shares.
struct Findings
{
    std::vector<WString> values;
    std::optional<MacroValue> firstValue; // the first value that is not a plain number
    WString unfollowed;                   // the first construct the reader does not follow
    WString refusal;
    bool unbalanced = false;
};

class Reader
{
public:
    Reader(const MacroLookup& lookup, Findings& findings) : m_lookup(lookup), m_findings(findings)
    {
        m_levels.emplace_back();
    }

    // The program is the first command's name.
    void SetCommand(const WString& program)
    {
        Level& level = m_levels.front();
        level.words.emplace_back().text = program;
        level.beforeName = false;
    }

    WString Read(const WString& text)
    {
        for (size_t i = 0; i < text.size();)
            i = Step(text, i);
        EndCommand(m_levels.front());
        if (!m_frames.empty())
            m_findings.unbalanced = true;
        return m_out;
    }

    const std::vector<MacroValue>& Held() const { return m_levels.front().held; }

private:
    Level& CurrentLevel() { return m_levels.back(); }
    Kind TopKind() const { return m_frames.empty() ? Kind::Level : m_frames.back().kind; }

    void Refuse(const WString& reason)
    {
        if (m_findings.refusal.empty())
            m_findings.refusal = reason;
    }

    void Unfollowed(const char* construct)
    {
        if (m_findings.unfollowed.empty())
            m_findings.unfollowed = AsciiToWide(construct);
    }

    // Inside ${...} that lies inside double quotes, where bash and dash
    // read a quote differently, and differently by operator.
    bool BraceInDouble() const
    {
        bool brace = false;
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
        {
            if (it->kind == Kind::Brace)
                brace = true;
            else
                return brace && it->kind == Kind::Double;
        }
        return false;
    }

    bool InDouble() const
    {
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
            if (it->kind != Kind::Brace)
                return it->kind == Kind::Double;
        return false;
    }

    // Where the shell evaluates what stands here rather than passing it on;
    // empty where a value is (a part of) a word.
    WString Evaluated() const
    {
        for (auto it = m_frames.rbegin(); it != m_frames.rend() && it->kind != Kind::Level; ++it)
        {
            if (it->kind == Kind::Brace)
                return u"stands inside ${...}, where the shell reads names, patterns and numbers";
            if (it->kind == Kind::Arith)
                return u"stands in arithmetic ($(( )), (( )) or $[ ]), which the shell evaluates";
        }
        return {};
    }

    // A value here begins a word: only quotes come before it.
    bool StartsWord() const
    {
        for (auto it = m_frames.rbegin(); it != m_frames.rend() && it->kind != Kind::Level; ++it)
            if (it->kind != Kind::Double && it->kind != Kind::Single)
                return false;
        return !m_levels.back().word.started;
    }

    void Copy(const WString& text, size_t i, size_t count) { m_out.append(text, i, count); }

    void AddChar(char16_t c)
    {
        Level& level = CurrentLevel();
        level.word.text += c;
        level.word.started = true;
        level.inWord = true;
    }

    void MakeDynamic()
    {
        Level& level = CurrentLevel();
        level.word.known = false;
        level.word.started = true;
        level.inWord = true;
    }

    // Values that reach the current word through what a $( ) wrote.
    void AddHeld(const std::vector<MacroValue>& held, bool content)
    {
        const WString evaluated = Evaluated();
        CommandWord& word = CurrentLevel().word;
        for (const MacroValue& value : held)
        {
            if (!evaluated.empty())
                Refuse(RefuseValue(value, u"comes out of a $( ) that " + evaluated));
            word.values.push_back(value);
        }
        word.content = word.content || (content && !held.empty());
    }

    void EndWord(Level& level)
    {
        if (!level.inWord)
            return;
        CommandWord word = std::move(level.word);
        level.word = CommandWord();
        level.inWord = false;
        level.held.insert(level.held.end(), word.values.begin(), word.values.end());
        if (level.redirect)
        {
            // bash expands the file of ">&word" a second time.
            if (level.redirect == 2 && !word.values.empty())
                Refuse(RefuseValue(word.values[0], u"is the file of a >& or <& redirection, which "
                                                   u"bash expands once more"));
            level.redirect = 0;
            return;
        }
        if (level.doubleBracket || level.arrayAssignment)
        {
            if (!word.values.empty())
                Refuse(RefuseValue(word.values[0], level.arrayAssignment
                                                       ? u"stands in an assignment"
                                                       : u"stands inside [[ ]], which evaluates "
                                                         u"numbers and names"));
            if (level.doubleBracket && word.known && word.text == u"]]")
                level.doubleBracket = false;
            return;
        }
        if (level.beforeName && IsAssignmentWord(word.text))
        {
            // A variable may be read as a number or as code later on
            // ($((n)), PS4).
            if (!word.values.empty())
                Refuse(RefuseValue(word.values[0], u"stands in an assignment"));
            return;
        }
        if (level.beforeName && word.known)
        {
            // "time -p": the option is the reserved word's.
            const bool timed = level.timed;
            level.timed = word.text == u"time";
            if (IsReservedWord(word.text) || (timed && word.text == u"-p"))
                return;
            if (word.text == u"[[")
            {
                level.doubleBracket = true;
                level.construct = u"[[ ]]";
            }
            else if (IsOneOf(word.text, {u"for", u"select"}))
                level.construct = word.text;
            // A case pattern's ')' and a function or an alias (which makes a
            // command's name run something else) are beyond this reader.
            else if (IsOneOf(word.text, {u"case", u"function", u"alias"}))
                Unfollowed(word.text == u"case" ? "a case statement" : "a function or an alias");
        }
        level.beforeName = false;
        level.words.push_back(std::move(word));
    }

    void EndCommand(Level& level)
    {
        EndWord(level);
        if (!level.construct.empty())
        {
            if (const MacroValue* value = FirstMacroValue(level.words, 0))
                Refuse(RefuseValue(*value, u"stands in " + level.construct +
                                               u", not as the argument of a command"));
        }
        else if (!level.words.empty())
        {
            Refuse(CheckCommandWords(level.words, true, level.fedInput,
                                     m_findings.firstValue ? &*m_findings.firstValue : nullptr));
        }
        level.words.clear();
        level.beforeName = true;
        level.construct.clear();
        level.doubleBracket = false;
        level.arrayAssignment = false;
        level.fedInput = false;
        level.redirect = 0;
    }

    void PushLevel(bool content)
    {
        MakeDynamic();
        m_frames.push_back({Kind::Level, 0, false, content});
        m_levels.emplace_back();
    }

    void PopLevel()
    {
        EndCommand(CurrentLevel());
        const std::vector<MacroValue> held = std::move(CurrentLevel().held);
        const bool content = m_frames.back().content;
        m_levels.pop_back();
        m_frames.pop_back();
        AddHeld(held, content);
    }

    void EmitMacro(const WString& macro, const WString& value)
    {
        const WString name = u"${" + macro + u"}";
        const size_t index = m_findings.values.size();
        m_findings.values.push_back(value);
        const WString reference = u"${" + UInt64ToStr(index + 1) + u"}";
        const Kind kind = TopKind();
        CommandWord& word = CurrentLevel().word;
        if (kind == Kind::AnsiC)
            Refuse(RefuseValue({name, value}, u"stands inside $'...', which bash and dash read "
                                              u"differently"));
        if (!IsPlainNumber(value))
        {
            if (!m_findings.firstValue)
                m_findings.firstValue = MacroValue{name, value};
            const WString evaluated = Evaluated();
            if (!evaluated.empty())
                Refuse(RefuseValue({name, value}, evaluated));
            word.values.push_back({name, value});
        }
        word.text += value;
        word.started = true;
        CurrentLevel().inWord = true;
        switch (kind)
        {
        case Kind::Double:
        case Kind::AnsiC:
        case Kind::Brace:
        case Kind::Arith:
            // Refused unless a plain number, which needs no quotes.
            m_out += reference;
            return;
        case Kind::Single:
            m_out += u"'\"" + reference + u"\"'";
            return;
        case Kind::Level:
            // The quotes keep the value one word and never a pattern.
            m_out += u"\"" + reference + u"\"";
            return;
        }
    }

    // The backquoted text from `open`: a script of its own once the shell
    // has taken its escaping backslashes away, read as one and escaped
    // again.
    size_t ReadBackquoted(const WString& text, size_t open)
    {
        const size_t close = FindClosingBackquote(text, open);
        if (close == WString::npos)
        {
            m_findings.unbalanced = true;
            Copy(text, open, WString::npos);
            return text.size();
        }
        const bool inDouble = InDouble();
        Reader inner(m_lookup, m_findings);
        const WString script =
            inner.Read(UnescapeBackquoted(text.substr(open + 1, close - open - 1), inDouble));
        m_out += u'`' + EscapeBackquoted(script, inDouble) + u'`';
        MakeDynamic();
        AddHeld(inner.Held(), false);
        return close + 1;
    }

    size_t Step(const WString& text, size_t i)
    {
        const char16_t c = text[i];
        const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
        const Kind kind = TopKind();

        if (m_escaped)
        {
            m_escaped = false;
            Copy(text, i, 1);
            if (c != u'\n')
                AddChar(c);
            return i + 1;
        }
        if (kind == Kind::Level && CurrentLevel().comment)
        {
            Copy(text, i, 1);
            CurrentLevel().comment = c != u'\n';
            if (c == u'\n')
                EndCommand(CurrentLevel());
            return i + 1;
        }
        // A macro: its value becomes a parameter wherever it stands, even
        // inside single quotes (a file name put between them).
        if (c == u'$' && next == u'{')
        {
            const size_t close = text.find(u'}', i + 2);
            if (close != WString::npos)
            {
                const WString name = text.substr(i + 2, close - i - 2);
                if (std::optional<WString> value = m_lookup(name, StartsWord()))
                {
                    EmitMacro(name, *value);
                    return close + 1;
                }
            }
        }
        if (kind == Kind::Single)
            return StepQuoted(text, i, u'\'');
        if (kind == Kind::AnsiC)
        {
            Copy(text, i, 1);
            MakeDynamic(); // escapes are read later: the text is not known here
            if (c == u'\\' && next != 0)
            {
                // bash's string goes on after \', dash's ends there.
                if (next == u'\'')
                    Unfollowed("a \\' inside $'...'");
                Copy(text, i + 1, 1);
                return i + 2;
            }
            if (c == u'\'')
                m_frames.pop_back();
            return i + 1;
        }
        if (c == u'\\')
        {
            m_escaped = true;
            Copy(text, i, 1);
            return i + 1;
        }
        if (c == u'`')
            return ReadBackquoted(text, i);
        if (c == u'$')
            return StepDollar(text, i, next, i + 2 < text.size() ? text[i + 2] : 0, kind);
        if (kind == Kind::Double)
            return StepQuoted(text, i, u'"');
        if (kind == Kind::Brace)
        {
            if (c == u'\'' || c == u'"')
                return OpenQuote(text, i, c);
            Copy(text, i, 1);
            if (c == u'}')
                m_frames.pop_back();
            return i + 1;
        }
        if (kind == Kind::Arith)
            return StepArith(text, i, c, next);
        return StepWords(text, i, c, next);
    }

    size_t StepQuoted(const WString& text, size_t i, char16_t closing)
    {
        Copy(text, i, 1);
        if (text[i] == closing)
            m_frames.pop_back();
        else
            AddChar(text[i]);
        return i + 1;
    }

    size_t Open(const WString& text, size_t i, size_t length, Frame frame)
    {
        MakeDynamic();
        m_frames.push_back(frame);
        Copy(text, i, length);
        return i + length;
    }

    size_t StepDollar(const WString& text, size_t i, char16_t next, char16_t after, Kind kind)
    {
        if (next == u'(' && after == u'(')
            return Open(text, i, 3, {Kind::Arith});
        if (next == u'(')
        {
            PushLevel(false);
            Copy(text, i, 2);
            return i + 2;
        }
        if (next == u'{')
            return Open(text, i, 2, {Kind::Brace});
        if (next == u'[')
            return Open(text, i, 2, {Kind::Arith, 0, true});
        if (next == u'\'' && kind != Kind::Double)
        {
            if (BraceInDouble())
                Unfollowed("a $'...' inside ${...} within double quotes");
            return Open(text, i, 2, {Kind::AnsiC});
        }
        // $NAME, $1, $?...: a value of the shell's own.
        MakeDynamic();
        Copy(text, i, 1);
        return i + 1;
    }

    size_t OpenQuote(const WString& text, size_t i, char16_t c)
    {
        if (c == u'\'' && BraceInDouble())
            Unfollowed("a quote inside ${...} within double quotes");
        m_frames.push_back({c == u'"' ? Kind::Double : Kind::Single});
        CurrentLevel().inWord = true;
        Copy(text, i, 1);
        return i + 1;
    }

    size_t StepArith(const WString& text, size_t i, char16_t c, char16_t next)
    {
        Frame& frame = m_frames.back();
        if (c == u'\'' || c == u'"')
            return OpenQuote(text, i, c);
        Copy(text, i, 1);
        const char16_t open = frame.square ? u'[' : u'(';
        const char16_t close = frame.square ? u']' : u')';
        if (c == open)
            ++frame.depth;
        else if (c == close && frame.depth > 0)
            --frame.depth;
        else if (c == close && frame.square)
            m_frames.pop_back();
        else if (c == close && next == u')')
        {
            Copy(text, i + 1, 1);
            m_frames.pop_back();
            return i + 2;
        }
        else if (c == close)
        {
            // "$((a) )" is a command in a subshell, not arithmetic.
            Unfollowed("a $(( or (( the shell may read as a command");
            m_frames.pop_back();
        }
        return i + 1;
    }

    size_t StepRedirection(const WString& text, size_t i, char16_t c, char16_t next)
    {
        Level& level = CurrentLevel();
        const char16_t after = i + 2 < text.size() ? text[i + 2] : 0;
        // A descriptor written right before the operator ("2>", "{fd}>") is
        // part of it.
        const WString& written = level.word.text;
        const bool descriptor = level.inWord && level.word.known && level.word.values.empty() &&
                                !written.empty() &&
                                (written.find_first_not_of(u"0123456789") == WString::npos ||
                                 (written.front() == u'{' && written.back() == u'}'));
        if (descriptor)
        {
            level.word = CommandWord();
            level.inWord = false;
        }
        EndWord(level);
        if (level.doubleBracket)
        {
            Copy(text, i, 1);
            return i + 1;
        }
        if (next == u'(')
        {
            // <( ... ), >( ... ): a command of its own, read as a file;
            // what runs in >( ) reads what the outer command writes.
            Copy(text, i, 1);
            PushLevel(true);
            CurrentLevel().fedInput = c == u'>';
            Copy(text, i + 1, 1);
            return i + 2;
        }
        size_t length = 1;
        level.redirect = 1;
        if (c == u'<' && next == u'<' && after == u'<')
            length = 3;
        else if (c == u'<' && next == u'<')
        {
            Unfollowed("a here-document");
            length = 2;
        }
        else if (next == u'&')
        {
            length = 2;
            level.redirect = 2;
        }
        else if (next == u'>' || next == u'|' || (c == u'<' && next == u'>'))
            length = 2;
        if (c == u'<')
            level.fedInput = true;
        Copy(text, i, length);
        return i + length;
    }

    // Unquoted text at a level of words: the script, or inside $( ).
    size_t StepWords(const WString& text, size_t i, char16_t c, char16_t next)
    {
        Level& level = CurrentLevel();
        if (c == u'\'' || c == u'"')
            return OpenQuote(text, i, c);
        if (c == u'#' && !level.inWord)
        {
            level.comment = true;
            Copy(text, i, 1);
            return i + 1;
        }
        if (c == u'<' || c == u'>')
            return StepRedirection(text, i, c, next);
        if (IsBlank(c) || (level.doubleBracket && WStringView(u"()&|").find(c) != WString::npos))
        {
            EndWord(level);
            Copy(text, i, 1);
            return i + 1;
        }
        if (c == u'&' && next == u'>')
        {
            // &> and &>>: both outputs into a file.
            EndWord(level);
            level.redirect = 1;
            const size_t length = i + 2 < text.size() && text[i + 2] == u'>' ? 3 : 2;
            Copy(text, i, length);
            return i + length;
        }
        if (c == u'\n' || c == u';' || c == u'&' || c == u'|')
        {
            EndCommand(level);
            const size_t length = next == c || (c == u'|' && next == u'&') ? 2 : 1;
            // The next command reads what this one writes.
            level.fedInput = c == u'|' && next != u'|';
            Copy(text, i, length);
            return i + length;
        }
        if (c == u'(')
            return StepOpenParen(text, i, next);
        if (c == u')')
        {
            Copy(text, i, 1);
            if (level.arrayAssignment)
            {
                EndWord(level);
                level.arrayAssignment = false;
            }
            else if (level.parens > 0)
            {
                --level.parens;
                EndCommand(level);
            }
            else if (!m_frames.empty())
                PopLevel();
            else
                EndCommand(level); // a stray ')': the shell reads nothing
            return i + 1;
        }
        AddChar(c);
        Copy(text, i, 1);
        return i + 1;
    }

    size_t StepOpenParen(const WString& text, size_t i, char16_t next)
    {
        Level& level = CurrentLevel();
        // "if((", "while((": the shell reads the reserved word, then "((".
        if (level.inWord && level.beforeName && level.word.known &&
            (IsReservedWord(level.word.text) || level.word.text == u"for"))
            EndWord(level);
        Copy(text, i, 1);
        if (level.inWord && level.beforeName && level.word.known &&
            IsAssignmentWord(level.word.text) && level.word.text.back() == u'=')
        {
            // NAME=( ... ): the words of an array.
            EndWord(level);
            level.arrayAssignment = true;
            return i + 1;
        }
        const bool commandPlace = level.beforeName || level.construct == u"for";
        if (!level.inWord && commandPlace && next == u'(')
        {
            Copy(text, i + 1, 1);
            MakeDynamic();
            m_frames.push_back({Kind::Arith});
            return i + 2;
        }
        if (level.inWord || !level.beforeName)
            Unfollowed("a function or an alias"); // "name ( )"
        EndCommand(level);
        ++level.parens;
        return i + 1;
    }

    const MacroLookup& m_lookup;
    Findings& m_findings;
    std::vector<Frame> m_frames;
    std::vector<Level> m_levels; // the script's, then one per open $( )
    WString m_out;
    bool m_escaped = false;
};

// Why a value cannot be an argument; empty when it can.
WString CheckValue(const WString& what, const WString& value)
{
    if (value.find(u'\0') != WString::npos)
        return what + u" holds a NUL character, which no argument can carry";
    if (NativePath(value).size() >= kMaxArgumentBytes)
        return what + u" is longer than one argument may be (128 KiB)";
    return {};
}
} // namespace

ShellTemplate ReadShellTemplate(const WString& program, const WString& arguments,
                                const MacroLookup& lookup)
{
    Findings findings;
    findings.values.push_back(program);
    Reader reader(lookup, findings);
    reader.SetCommand(program);
    ShellTemplate result;
    result.script = u"\"${1}\"";
    const WString read = reader.Read(arguments);
    if (!arguments.empty())
        result.script += u" " + read;
    result.values = std::move(findings.values);

    // Past a construct it does not follow, the reader's reading of places
    // says nothing.
    if (!findings.unfollowed.empty() && findings.firstValue)
        result.refusal =
            RefuseValue(*findings.firstValue, u"is used together with " + findings.unfollowed +
                                                  u", which this reader does not follow");
    else
        result.refusal = std::move(findings.refusal);
    // Nor does its count of what is open.
    if (result.refusal.empty() && findings.unbalanced && findings.unfollowed.empty())
        result.refusal = AsciiToWide("the arguments leave a quote, $( ), ${ }, $(( )) or a backquote "
                                 "open, and the shell could not read them whole");
    if (result.refusal.empty())
        result.refusal = CheckValue(AsciiToWide("the program's name"), result.values[0]);
    for (size_t i = 1; i < result.values.size() && result.refusal.empty(); ++i)
        result.refusal = CheckValue(u"a value of the arguments", result.values[i]);
    return result;
}
