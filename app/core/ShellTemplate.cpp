#include "app/core/ShellTemplate.h"

#include "base/FileQueries.h"
#include "base/Strings.h"

#include <initializer_list>

namespace
{
// The most one argument may hold on Linux, its closing NUL included.
constexpr size_t kMaxArgumentBytes = 128 * 1024;
constexpr size_t kShownValueLength = 60;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsNameStart(char16_t c)
{
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsNameChar(char16_t c)
{
    return IsNameStart(c) || (c >= u'0' && c <= u'9');
}

bool IsOneOf(const WString& word, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* known : words)
        if (word == known)
            return true;
    return false;
}

// How a command reads its arguments, by the builtin its first word names.
enum class CommandKind : uint8_t
{
    Other,
    Evaluating, // let, eval, trap: every argument is arithmetic or code
    Names,      // read, unset, mapfile, readarray, getopts: names of variables
    Declaring,  // declare and its kin: names, and values after a '='
    Test,       // test, [ and [[: the operand of -v and -R is a name
    Printf,     // printf: the operand of -v is a name
};

CommandKind KindOfCommand(const WString& word)
{
    if (IsOneOf(word, {u"let", u"eval", u"trap"}))
        return CommandKind::Evaluating;
    if (IsOneOf(word, {u"read", u"unset", u"mapfile", u"readarray", u"getopts"}))
        return CommandKind::Names;
    if (IsOneOf(word, {u"declare", u"typeset", u"local", u"readonly", u"export"}))
        return CommandKind::Declaring;
    if (IsOneOf(word, {u"test", u"["}))
        return CommandKind::Test;
    if (word == u"printf")
        return CommandKind::Printf;
    return CommandKind::Other;
}

// Words after which the next word still names the command.
bool KeepsCommandPosition(const WString& word)
{
    return IsOneOf(word, {u"if", u"then", u"else", u"elif", u"do", u"while", u"until", u"!",
                          u"{", u"time", u"builtin", u"command"});
}

bool IsArithmeticOperator(const WString& word)
{
    return IsOneOf(word, {u"-eq", u"-ne", u"-lt", u"-le", u"-gt", u"-ge"});
}

// "NAME=..." (an assignment in front of a command).
bool IsAssignmentWord(const WString& word)
{
    const size_t equals = word.find(u'=');
    if (equals == WString::npos || equals == 0 || !IsNameStart(word[0]))
        return false;
    for (size_t i = 1; i < equals; ++i)
        if (!IsNameChar(word[i]) && !(word[i] == u'+' && i + 1 == equals))
            return false;
    return true;
}

// A macro put into the script, and what its place asks of its value.
struct Use
{
    size_t value;
    WString macro;
    bool afterEquals; // in the value part of a "NAME=..." word
    bool number;      // only a plain number may stand there
};

// The word and the command being read at one level where the shell splits
// words: the script itself, a $( ) inside it.
struct Level
{
    // The word: its text after quote removal where every part of it is
    // known (literal text and macro values), and the macros in it.
    WString text;
    bool inWord = false;
    bool dynamic = false;    // holds an expansion whose value is not known here
    bool name = true;        // so far a variable's name (a '[' opens a subscript)
    bool assignment = false; // a '=' after a name: the rest is a value
    uint32_t subscript = 0;  // '[' open in the word
    std::vector<size_t> uses;
    std::vector<size_t> previousUses;

    // The command.
    bool commandStart = true;
    CommandKind command = CommandKind::Other;
    bool declareOption = false; // declare -i, -n, -a or -A: its values are read too
    bool nextIsNumber = false;  // the word before asks a name or a number of the next
    bool doubleBracket = false; // inside [[ ]]
    bool comment = false;
    uint32_t parens = 0;   // '(' open at this level
    uint32_t compound = 0; // "NAME=(" open at this level
    bool caseStatement = false;
};

enum class Kind : uint8_t
{
    Double,  // "..."
    Single,  // '...'
    AnsiC,   // $'...'
    Command, // $( ... ), <( ... ): a level of its own
    Brace,   // ${ ... }
    Arith,   // $(( ... )), (( ... )), $[ ... ]
};

enum class BracePart : uint8_t
{
    Name,      // the parameter's name
    Subscript, // ${name[...]}
    Offset,    // ${name:offset:length}
    Word,      // the word after an operator: ${name:-word}, ${name#word}
};

struct Frame
{
    Kind kind;
    BracePart part = BracePart::Name;
    bool started = false;     // Brace: a character of the name was read
    bool squareClose = false; // Arith: $[ ... ]
    uint32_t depth = 0;       // Arith: '(' or '[' open; Brace: '[' open in a subscript
};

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

// What every reader of one template shares: the values, the macros put in,
// and what went wrong.
struct Findings
{
    std::vector<WString> values;
    std::vector<Use> uses;
    // Set by the first construct the reader cannot be sure of; no macro may
    // stand after it.
    WString unsureAfter;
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

    // The program is the script's first word: its builtin (if it names
    // one) reads the arguments.
    void SetCommand(const WString& program)
    {
        m_levels.front().command = KindOfCommand(program);
        m_levels.front().commandStart = false;
    }

    WString Read(const WString& text)
    {
        size_t i = 0;
        while (i < text.size())
            i = Step(text, i);
        // A Command frame left open keeps its level: end the outermost.
        EndCommand(m_levels.front());
        if (!m_frames.empty())
            m_findings.unbalanced = true;
        return m_out;
    }

private:
    Level& CurrentLevel() { return m_levels.back(); }
    Frame* Top() { return m_frames.empty() ? nullptr : &m_frames.back(); }

    // The top frame's kind, a level of words counting as Command.
    Kind TopKind() { return m_frames.empty() ? Kind::Command : m_frames.back().kind; }

    // Inside ${...} that lies inside double quotes, where a quote of the
    // template's own is read differently by bash and dash and by operator.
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

    // The quoting the shell applies at this point (a ${...} takes the one
    // around it): whether the text around is inside double quotes.
    bool InDouble() const
    {
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
        {
            if (it->kind == Kind::Brace)
                continue;
            return it->kind == Kind::Double;
        }
        return false;
    }

    void Unsure(const char* construct)
    {
        if (m_findings.unsureAfter.empty())
            m_findings.unsureAfter = AsciiToWide(construct);
    }

    void Refuse(const WString& reason)
    {
        if (m_findings.refusal.empty())
            m_findings.refusal = reason;
    }

    void Copy(const WString& text, size_t i, size_t count) { m_out.append(text, i, count); }

    // A character the word holds as it stands.
    void AddToWord(char16_t c)
    {
        Level& level = CurrentLevel();
        if (!(level.inWord ? IsNameChar(c) : IsNameStart(c)))
            level.name = false;
        level.inWord = true;
        level.text += c;
    }

    void MakeDynamic()
    {
        Level& level = CurrentLevel();
        level.inWord = true;
        level.dynamic = true;
        level.name = false;
    }

    void EndWord(Level& level)
    {
        if (!level.inWord)
            return;
        const bool known = !level.dynamic;
        std::vector<Use>& uses = m_findings.uses;
        if (level.commandStart)
        {
            if (known && level.text == u"[[")
            {
                level.doubleBracket = true;
                level.command = CommandKind::Test;
                level.commandStart = false;
            }
            else if (!(known && (IsAssignmentWord(level.text) || KeepsCommandPosition(level.text))))
            {
                level.command = known ? KindOfCommand(level.text) : CommandKind::Other;
                level.commandStart = false;
                if (known && level.text == u"case")
                    level.caseStatement = true;
            }
        }
        else
        {
            if (level.command == CommandKind::Evaluating || level.command == CommandKind::Names)
                for (size_t u : level.uses)
                    uses[u].number = true;
            if (level.command == CommandKind::Declaring)
            {
                if (known && !level.text.empty() &&
                    (level.text[0] == u'-' || level.text[0] == u'+') &&
                    level.text.find_first_of(u"inaA") != WString::npos)
                    level.declareOption = true;
                for (size_t u : level.uses)
                    if (!uses[u].afterEquals || level.declareOption)
                        uses[u].number = true;
            }
            if (level.nextIsNumber)
            {
                for (size_t u : level.uses)
                    uses[u].number = true;
                level.nextIsNumber = false;
            }
            if (known)
            {
                if (level.doubleBracket && IsArithmeticOperator(level.text))
                {
                    for (size_t u : level.previousUses)
                        uses[u].number = true;
                    level.nextIsNumber = true;
                }
                if ((level.command == CommandKind::Test && (level.text == u"-v" || level.text == u"-R")) ||
                    (level.command == CommandKind::Printf && level.text == u"-v"))
                    level.nextIsNumber = true;
                if (level.doubleBracket && level.text == u"]]")
                    level.doubleBracket = false;
            }
        }
        level.previousUses = std::move(level.uses);
        level.uses.clear();
        level.text.clear();
        level.inWord = false;
        level.dynamic = false;
        level.name = true;
        level.assignment = false;
        level.subscript = 0;
    }

    void EndCommand(Level& level)
    {
        EndWord(level);
        level.commandStart = true;
        level.command = CommandKind::Other;
        level.declareOption = false;
        level.nextIsNumber = false;
        level.doubleBracket = false;
        level.previousUses.clear();
    }

    void PushLevel()
    {
        MakeDynamic();
        m_frames.push_back({Kind::Command});
        m_levels.emplace_back();
    }

    void PopLevel()
    {
        EndCommand(CurrentLevel());
        if (CurrentLevel().caseStatement)
            Unsure("a case statement inside $( )");
        m_levels.pop_back();
        m_frames.pop_back();
    }

    void EmitMacro(const WString& name, const WString& value)
    {
        Level& level = CurrentLevel();
        const size_t index = m_findings.values.size();
        m_findings.values.push_back(value);
        const WString reference = u"${" + UInt64ToStr(index + 1) + u"}";
        const WString macro = u"${" + name + u"}";
        if (!m_findings.unsureAfter.empty())
            Refuse(macro + u" stands after " + m_findings.unsureAfter +
                   u", where it cannot be told how the shell reads it");

        // Evaluated when an arithmetic context or a subscript of this level
        // holds it.
        bool arithmetic = level.subscript > 0;
        for (auto it = m_frames.rbegin(); it != m_frames.rend() && it->kind != Kind::Command; ++it)
        {
            if (it->kind == Kind::Arith)
                arithmetic = true;
            if (it->kind == Kind::Brace && it->part == BracePart::Name)
                Refuse(macro + u" stands where the shell reads the name of a variable");
            if (it->kind == Kind::Brace &&
                (it->part == BracePart::Subscript || it->part == BracePart::Offset))
                arithmetic = true;
        }
        m_findings.uses.push_back({index, macro, level.assignment, arithmetic});
        level.uses.push_back(m_findings.uses.size() - 1);
        level.inWord = true;
        level.name = false;
        if (!level.dynamic)
            level.text += value;

        switch (TopKind())
        {
        case Kind::Double:
            m_out += reference;
            return;
        case Kind::Single:
            m_out += u"'\"" + reference + u"\"'";
            return;
        case Kind::AnsiC:
            // bash reads $'...' as a string of escapes, dash (0.5.12) as
            // '$' and a quoted string: no one quoting suits both.
            Refuse(macro + u" stands inside $'...', which bash and dash read differently");
            m_out += reference;
            return;
        case Kind::Arith:
            m_out += reference;
            return;
        case Kind::Brace:
        case Kind::Command:
            break;
        }
        // A plain number needs no quotes (and a subscript none of them);
        // elsewhere the quotes keep the value one word and never a pattern.
        m_out += arithmetic ? reference : u"\"" + reference + u"\"";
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
        return close + 1;
    }

    // Takes the text at `i` (with what belongs to it) and answers where
    // the next step starts.
    size_t Step(const WString& text, size_t i)
    {
        const char16_t c = text[i];
        const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
        const char16_t after = i + 2 < text.size() ? text[i + 2] : 0;
        Level& level = CurrentLevel();
        const Kind kind = TopKind();

        if (m_escaped)
        {
            m_escaped = false;
            Copy(text, i, 1);
            if (c != u'\n')
                AddToWord(c);
            return i + 1;
        }
        if (kind == Kind::Command && level.comment)
        {
            if (c != u'\n')
            {
                Copy(text, i, 1);
                return i + 1;
            }
            level.comment = false;
        }

        // A macro: its value becomes a parameter wherever it stands, even
        // inside single quotes (a file name put between them).
        if (c == u'$' && next == u'{')
        {
            const size_t close = text.find(u'}', i + 2);
            if (close != WString::npos)
            {
                const WString name = text.substr(i + 2, close - i - 2);
                if (std::optional<WString> value = m_lookup(name))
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
                    Unsure("a \\' inside $'...'");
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
            return StepDollar(text, i, next, after, kind);
        if (kind == Kind::Double)
            return StepQuoted(text, i, u'"');
        if (kind == Kind::Brace)
            return StepBrace(text, i, c, next);
        if (kind == Kind::Arith)
            return StepArith(text, i, c, next);
        return StepWords(text, i, c, next, after);
    }

    // Inside '...' or "...": the closing quote ends it, anything else is
    // the word's text.
    size_t StepQuoted(const WString& text, size_t i, char16_t closing)
    {
        Copy(text, i, 1);
        if (text[i] == closing)
            m_frames.pop_back();
        else
            AddToWord(text[i]);
        return i + 1;
    }

    // An expansion of `length` characters opens a frame; the word it lies
    // in holds a value not known here.
    size_t OpenExpansion(const WString& text, size_t i, size_t length, Frame frame)
    {
        MakeDynamic();
        m_frames.push_back(frame);
        Copy(text, i, length);
        return i + length;
    }

    size_t StepDollar(const WString& text, size_t i, char16_t next, char16_t after, Kind kind)
    {
        if (next == u'(' && after == u'(')
            return OpenExpansion(text, i, 3, {Kind::Arith});
        if (next == u'(')
        {
            PushLevel();
            Copy(text, i, 2);
            return i + 2;
        }
        if (next == u'{')
            return OpenExpansion(text, i, 2, {Kind::Brace});
        if (next == u'[')
        {
            Frame frame{Kind::Arith};
            frame.squareClose = true;
            return OpenExpansion(text, i, 2, frame);
        }
        if (next == u'\'' && kind != Kind::Double)
        {
            if (BraceInDouble())
                Unsure("a $'...' inside ${...} within double quotes");
            return OpenExpansion(text, i, 2, {Kind::AnsiC});
        }
        // $NAME, $1, $?...: a value of the shell's own.
        MakeDynamic();
        Copy(text, i, 1);
        return i + 1;
    }

    size_t OpenQuote(const WString& text, size_t i, char16_t c)
    {
        if (c == u'\'' && BraceInDouble())
            Unsure("a quote inside ${...} within double quotes");
        m_frames.push_back({c == u'"' ? Kind::Double : Kind::Single});
        Level& level = CurrentLevel();
        level.inWord = true;
        level.name = false;
        Copy(text, i, 1);
        return i + 1;
    }

    size_t StepBrace(const WString& text, size_t i, char16_t c, char16_t next)
    {
        Frame& frame = m_frames.back();
        Copy(text, i, 1);
        switch (frame.part)
        {
        case BracePart::Name:
            if (!frame.started && (c == u'#' || c == u'!') && next != u'}')
                return i + 1; // ${#name}, ${!name}
            if (IsNameChar(c) || (!frame.started && WStringView(u"@*?-$!#").find(c) != WString::npos))
            {
                frame.started = true;
                return i + 1;
            }
            if (c == u'}')
                m_frames.pop_back();
            else if (c == u'[')
            {
                frame.part = BracePart::Subscript;
                frame.depth = 1;
            }
            else if (c == u':' && (next == 0 || WStringView(u"-=?+").find(next) == WString::npos))
                frame.part = BracePart::Offset;
            else
                frame.part = BracePart::Word;
            return i + 1;
        case BracePart::Subscript:
            if (c == u'[')
                ++frame.depth;
            else if (c == u']' && --frame.depth == 0)
                frame.part = BracePart::Name; // an operator may follow
            break;
        case BracePart::Offset:
        case BracePart::Word:
            if (c == u'}')
            {
                m_frames.pop_back();
                return i + 1;
            }
            break;
        }
        if (c == u'\'' || c == u'"')
        {
            m_out.pop_back();
            return OpenQuote(text, i, c);
        }
        return i + 1;
    }

    size_t StepArith(const WString& text, size_t i, char16_t c, char16_t next)
    {
        Frame& frame = m_frames.back();
        if (c == u'\'' || c == u'"')
            return OpenQuote(text, i, c);
        Copy(text, i, 1);
        const char16_t open = frame.squareClose ? u'[' : u'(';
        const char16_t close = frame.squareClose ? u']' : u')';
        if (c == open)
            ++frame.depth;
        else if (c == close && frame.depth > 0)
            --frame.depth;
        else if (c == close && frame.squareClose)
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
            Unsure("a $(( or (( the shell may read as a command");
            m_frames.pop_back();
        }
        return i + 1;
    }

    // Unquoted text at a level of words: the script, or inside $( ).
    size_t StepWords(const WString& text, size_t i, char16_t c, char16_t next, char16_t after)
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
        if (IsBlank(c))
        {
            EndWord(level);
            Copy(text, i, 1);
            return i + 1;
        }
        if (c == u'\n' || c == u';' || c == u'&' || c == u'|')
        {
            if (level.doubleBracket && c != u';')
                EndWord(level);
            else
                EndCommand(level);
            Copy(text, i, 1);
            return i + 1;
        }
        if (c == u'<' || c == u'>')
        {
            EndWord(level);
            if (c == u'<' && next == u'<' && after == u'<')
            {
                Copy(text, i, 3);
                return i + 3;
            }
            if (c == u'<' && next == u'<')
            {
                Unsure("a here-document");
                Copy(text, i, 2);
                return i + 2;
            }
            if (next == u'(' && !level.doubleBracket)
            {
                // <( ... ), >( ... ): a command of its own.
                Copy(text, i, 1);
                PushLevel();
                Copy(text, i + 1, 1);
                return i + 2;
            }
            Copy(text, i, 1);
            return i + 1;
        }
        if (c == u'(')
        {
            Copy(text, i, 1);
            if (level.inWord && level.assignment && !level.text.empty() && level.text.back() == u'=')
            {
                // NAME=( ... ): the words of an array.
                EndWord(level);
                ++level.compound;
                return i + 1;
            }
            if (!level.inWord && next == u'(')
            {
                Copy(text, i + 1, 1);
                MakeDynamic();
                m_frames.push_back({Kind::Arith});
                return i + 2;
            }
            if (level.doubleBracket)
                EndWord(level);
            else
                EndCommand(level);
            ++level.parens;
            return i + 1;
        }
        if (c == u')')
        {
            if (level.compound > 0)
            {
                EndWord(level);
                --level.compound;
                Copy(text, i, 1);
                return i + 1;
            }
            if (level.doubleBracket)
            {
                EndWord(level);
                Copy(text, i, 1);
                return i + 1;
            }
            if (level.parens > 0 || m_frames.empty())
            {
                if (level.parens > 0)
                    --level.parens;
                EndCommand(level);
                Copy(text, i, 1);
                return i + 1;
            }
            // The end of this $( ).
            Copy(text, i, 1);
            if (level.caseStatement)
            {
                // A case pattern's ')' cannot be told from the end here.
                Unsure("a case statement inside $( )");
                return i + 1;
            }
            PopLevel();
            return i + 1;
        }
        if (c == u'[')
        {
            // name[ ... ] (an array's element, also as "[[ -v name[...] ]]"
            // and in "NAME=([...]=value)") is arithmetic; so is a word that
            // starts with '[' unless it is the command "[" or "[[".
            const bool elementOfName = level.inWord && level.name && !level.assignment;
            const bool wordStart = !level.inWord && next != 0 && !IsBlank(next) && next != u'[' &&
                                   next != u'\n';
            if (level.subscript > 0 || elementOfName || wordStart)
                ++level.subscript;
            const bool keepName = elementOfName;
            AddToWord(c);
            level.name = keepName;
            Copy(text, i, 1);
            return i + 1;
        }
        if (c == u']' && level.subscript > 0)
        {
            const bool name = level.name;
            AddToWord(c);
            level.name = name;
            --level.subscript;
            Copy(text, i, 1);
            return i + 1;
        }
        if (c == u'=' && level.inWord && level.name && level.subscript == 0 && !level.assignment)
        {
            level.text += c;
            level.assignment = true;
            level.name = false;
            Copy(text, i, 1);
            return i + 1;
        }
        AddToWord(c);
        Copy(text, i, 1);
        return i + 1;
    }

    const MacroLookup& m_lookup;
    Findings& m_findings;
    std::vector<Frame> m_frames;
    std::vector<Level> m_levels; // the script's, then one per open $( )
    WString m_out;
    bool m_escaped = false;
};

WString Shown(const WString& value)
{
    WString shown = value.size() > kShownValueLength ? value.substr(0, kShownValueLength) + u"..."
                                                      : value;
    for (char16_t& c : shown)
        if (c < 0x20)
            c = u'?';
    return u"\"" + shown + u"\"";
}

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

ShellTemplate ReadShellTemplate(const WString& program, const WString& arguments,
                                const MacroLookup& lookup)
{
    Findings findings;
    findings.values.push_back(program);
    Reader reader(lookup, findings);
    reader.SetCommand(program);
    ShellTemplate result;
    result.script = u"\"${1}\"";
    if (!arguments.empty())
        result.script += u" " + reader.Read(arguments);
    result.values = std::move(findings.values);

    result.refusal = std::move(findings.refusal);
    // Past a construct it is unsure of, the reader's count of what is open
    // says nothing.
    if (result.refusal.empty() && findings.unbalanced && findings.unsureAfter.empty())
        result.refusal =
            AsciiToWide("the arguments leave a quote, $( ), ${ }, $(( )) or a backquote "
                        "open, and the shell could not read them whole");
    for (const Use& use : findings.uses)
        if (result.refusal.empty() && use.number && !IsPlainNumber(result.values[use.value]))
            result.refusal = u"the value of " + use.macro + u" (" +
                             Shown(result.values[use.value]) +
                             u") is not a plain number, and where the arguments put it the "
                             u"shell would evaluate it";
    if (result.refusal.empty())
        result.refusal = CheckValue(AsciiToWide("the program's name"), result.values[0]);
    for (const Use& use : findings.uses)
        if (result.refusal.empty())
            result.refusal = CheckValue(u"the value of " + use.macro, result.values[use.value]);
    return result;
}
