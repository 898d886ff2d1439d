// The RTF reader of CatDoc: groups, control words, escapes and the code
// page a document names.
#include "sources/filters/CatDoc.h"
#include "base/Strings.h"
#include "sources/filters/CharsetFiles.h"
#include "sources/filters/DeviceStructDoc.h"
#include "sources/filters/DocDiagnostics.h"
#include "sources/filters/DocInput.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
enum class RtfAction
{
    Nothing,
    Uc,
    AnsiCpg,
    Par,
    Skip,
    Store,
    Unicode,
};

struct RtfWord
{
    RtfAction action;
    WChar stored; // for Store
};

const std::unordered_map<std::string_view, RtfWord>& RtfWords()
{
    static const std::unordered_map<std::string_view, RtfWord> words = {
        {"uc", {RtfAction::Uc, 0}},
        {"ansicpg", {RtfAction::AnsiCpg, 0}},
        {"pard", {RtfAction::Nothing, 0}},
        {"overlay", {RtfAction::Nothing, 0}},
        {"author", {RtfAction::Nothing, 0}},
        {"f", {RtfAction::Nothing, 0}},
        {"lang", {RtfAction::Nothing, 0}},
        // A cell ends with a tab and a row with a line feed, as in Word
        // text, so that the texts of neighbouring cells stay apart.
        {"cell", {RtfAction::Store, 9}},
        {"row", {RtfAction::Store, 10}},
        {"par", {RtfAction::Par, 0}},
        {"pict", {RtfAction::Skip, 0}},
        {"fonttbl", {RtfAction::Skip, 0}},
        {"info", {RtfAction::Skip, 0}},
        {"stylesheet", {RtfAction::Skip, 0}},
        {"colortbl", {RtfAction::Skip, 0}},
        {"listtable", {RtfAction::Skip, 0}},
        {"listoverridetable", {RtfAction::Skip, 0}},
        {"rsidtbl", {RtfAction::Skip, 0}},
        {"generator", {RtfAction::Skip, 0}},
        {"datafield", {RtfAction::Skip, 0}},
        {"tab", {RtfAction::Store, 9}},
        {"emdash", {RtfAction::Store, 0x2014}},
        {"endash", {RtfAction::Store, 0x2013}},
        {"emspace", {RtfAction::Store, ' '}},
        {"enspace", {RtfAction::Store, ' '}},
        {"bullet", {RtfAction::Store, 0x2022}},
        {"lquote", {RtfAction::Store, 0x2018}},
        {"rquote", {RtfAction::Store, 0x2019}},
        {"ldblquote", {RtfAction::Store, 0x201C}},
        {"rdblquote", {RtfAction::Store, 0x201D}},
        {"zwnj", {RtfAction::Store, 0xFEFF}},
        {"u", {RtfAction::Unicode, 0}},
    };
    return words;
}

constexpr size_t kMaxWordLetters = 31;
constexpr size_t kMaxNumberChars = 63;
constexpr size_t kParagraphLimit = 262142;

bool IsLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// One control read behind a backslash.
struct RtfControl
{
    enum Kind
    {
        End,
        Word,
        Hex,
        Symbol,
    } kind = End;
    char word[kMaxWordLetters + 1] = {};
    bool hasArgument = false;
    int32_t argument = 0;
    int value = 0; // the byte of Hex, the character of Symbol
};

// Reads a control word (up to 31 letters kept; longer ones keep going and
// match nothing) with its numeric argument (up to 63 characters; the value
// saturates), consuming one space or tab behind it; an apostrophe escape
// with up to two hex digits; or a control symbol.
RtfControl ReadRtfCommand(StreamInput& in)
{
    RtfControl control;
    int c = in.GetChar();
    if (c < 0)
        return control;
    if (c == '\'')
    {
        control.kind = RtfControl::Hex;
        for (int digits = 0; digits < 2; ++digits)
        {
            const int d = in.GetChar();
            const int v = d < 0 ? -1 : HexValue(WChar(d));
            if (v < 0)
            {
                if (d >= 0)
                    in.StepBack(d);
                break;
            }
            control.value = control.value * 16 + v;
        }
        return control;
    }
    if (!IsLetter(c))
    {
        control.kind = RtfControl::Symbol;
        control.value = c;
        return control;
    }
    control.kind = RtfControl::Word;
    size_t letters = 0;
    while (IsLetter(c))
    {
        if (letters < kMaxWordLetters)
            control.word[letters] = char(c);
        else
            control.word[0] = '\0'; // too long to be any known word
        ++letters;
        c = in.GetChar();
    }
    if (c == '-' || IsDigit(c))
    {
        const bool negative = c == '-';
        if (negative)
            c = in.GetChar();
        int64_t value = 0;
        size_t chars = negative ? 1 : 0;
        while (IsDigit(c))
        {
            if (chars < kMaxNumberChars)
                value = std::min<int64_t>(value * 10 + (c - '0'),
                                          int64_t(std::numeric_limits<int32_t>::max()) + 1);
            ++chars;
            c = in.GetChar();
        }
        value = negative ? -value : value;
        control.hasArgument = true;
        control.argument = int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max()));
    }
    if (c >= 0 && c != ' ' && c != '\t')
        in.StepBack(c);
    return control;
}
} // namespace

void CatDoc::SetRtfCodePage(int32_t codePage)
{
    const WString name = CodePageCharsetName(codePage);
    if (FindCharsetFile(name))
        m_strSourceCharset = name;
    EnsureWork();
    // A failed load leaves the table as it was.
    m_converter.GetSource().Load(m_strSourceCharset);
}

void CatDoc::ParseRtf()
{
    StreamInput& in = m_read.GetStreamInput();
    if (in.Seek(0, 0) != 0)
        return;
    EnsureParagraph();
    WChar* para = m_paragraph;
    size_t i = 0;
    int32_t level = 0;
    int32_t skipLevel = 0; // 0: not skipping
    int32_t paraLevel = 0; // 0: none
    // The \uc count of each open group: how many fallback characters follow
    // a \u character. Writers give 1 for characters with an 8-bit form.
    std::vector<int32_t> groups;
    try
    {
        groups.reserve(20);
        groups.push_back(1);
    }
    catch (const std::bad_alloc&)
    {
        DocDiagnostic(DocStream::Error, "Can't allocate memory: ");
        return;
    }
    const CharSet& source = m_converter.GetSource();
    auto store = [&](WChar c)
    {
        if (skipLevel != 0)
            return;
        if (i > kParagraphLimit)
        {
            OutputParagraph(para, i);
            i = 0;
        }
        para[i++] = c;
    };
    auto byteChar = [&](int b) -> WChar
    {
        // Codes that do not fit a signed 16-bit value mean no character.
        const uint16_t code = source[BYTE(b)];
        return int16_t(code) < 0 ? WChar(0xFEFF) : WChar(code);
    };
    auto endParagraph = [&]()
    {
        store(10);
        OutputParagraph(para, i);
        i = 0;
    };
    // Skips the fallback characters behind a \u character: each byte, each
    // apostrophe escape and each other control counts as one; a brace ends
    // them, line ends do not count.
    auto skipFallback = [&](int32_t count)
    {
        for (int32_t k = 0; k < count;)
        {
            const int c = in.GetChar();
            if (c < 0)
                return;
            if (c == '{' || c == '}')
            {
                in.StepBack(c);
                return;
            }
            if (c == '\r' || c == '\n')
                continue;
            if (c == '\\' && ReadRtfCommand(in).kind == RtfControl::End)
                return;
            ++k;
        }
    };

    for (int c = in.GetChar(); c >= 0 && !m_sink.IsClosed(); c = in.GetChar())
    {
        switch (c)
        {
        case '{':
            ++level;
            try
            {
                if (size_t(level) >= groups.size())
                    groups.push_back(groups.back());
                else
                    groups[size_t(level)] = groups[size_t(level) - 1];
            }
            catch (const std::bad_alloc&)
            {
                DocDiagnostic(DocStream::Error, "Can't allocate memory: ");
                return;
            }
            if (paraLevel != 0)
                store(' ');
            break;
        case '}':
            if (level > 0)
                --level;
            if (level < paraLevel)
                paraLevel = 0;
            if (level < skipLevel)
                skipLevel = 0;
            break;
        case '\\':
        {
            const RtfControl control = ReadRtfCommand(in);
            if (control.kind == RtfControl::End)
                break;
            if (control.kind == RtfControl::Hex)
            {
                store(byteChar(control.value));
                break;
            }
            if (control.kind == RtfControl::Symbol)
            {
                switch (control.value)
                {
                case '*':
                    if (skipLevel == 0)
                        skipLevel = level;
                    break;
                case '\r':
                    if (skipLevel == 0)
                        endParagraph();
                    break;
                case '~':
                    store(0xA0);
                    break;
                case '-':
                    store(0xAD);
                    break;
                default:
                    break;
                }
                break;
            }
            const auto& words = RtfWords();
            const auto it = words.find(std::string_view(control.word));
            if (it == words.end())
                break;
            switch (it->second.action)
            {
            case RtfAction::Nothing:
                break;
            case RtfAction::Uc:
                groups[size_t(level)] = std::max<int32_t>(0, control.argument);
                break;
            case RtfAction::AnsiCpg:
                SetRtfCodePage(control.argument);
                break;
            case RtfAction::Par:
                if (skipLevel == 0)
                {
                    endParagraph();
                    paraLevel = level;
                }
                break;
            case RtfAction::Skip:
                if (skipLevel == 0)
                    skipLevel = level;
                break;
            case RtfAction::Store:
                store(it->second.stored);
                break;
            case RtfAction::Unicode:
            {
                // Writers give characters above 0x7FFF as negative numbers.
                int32_t code = control.argument;
                if (code < 0)
                    code += 65536;
                DocDiagnosticF(DocStream::Error, "Unicode char %d", code);
                // A value no 16-bit character has is no character.
                store(code >= 0 && code <= 0xFFFF ? WChar(code) : WChar(0xFFFD));
                skipFallback(groups[size_t(level)]);
                break;
            }
            }
            break;
        }
        case '\n':
        case '\r':
            break;
        default:
            store(byteChar(c));
            break;
        }
    }
    if (skipLevel != 0)
        skipLevel = 0;
    store(10);
    OutputParagraph(para, i);
}
