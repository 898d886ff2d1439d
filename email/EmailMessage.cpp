#include "email/EmailMessage.h"

#include "base/AnsiCodePage.h"
#include "base/Base64.h"
#include "base/Strings.h"
#include "email/LineBuffer.h"
#include "email/MailDate.h"
#include "email/MimeText.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace
{
using Buffered = JBufferedInputStream<JInputStream, 65535>;

bool IsContinuation(std::string_view raw)
{
    return !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
}

// "Name: value" as its trimmed name and value; false without a colon (a
// line that is no field is ignored).
bool SplitField(std::string_view field, std::string_view& name, std::string_view& value)
{
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos)
        return false;
    name = LineBuffer::Trimmed(field.substr(0, colon));
    value = LineBuffer::Trimmed(field.substr(colon + 1));
    return true;
}

std::string_view Unquote(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// A parameter value as RFC 2045 writes it: a quoted string loses its quotes
// and its backslash escapes.
std::string UnquoteParam(std::string_view text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::string(text);
    text = text.substr(1, text.size() - 2);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
            ++i;
        out.push_back(text[i]);
    }
    return out;
}

// "%XX" as its byte; any other '%' stays.
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (high >= 0 && low >= 0)
        {
            out.push_back(char(high * 16 + low));
            i += 2;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}

// One parameter of a header value, in either form: "name=value", or
// RFC 2231's "name*=charset'lang'%XX..." and its sections "name*0*=",
// "name*1=" joined in their order. A plain "name=" comes first, as mail
// programs read it.
struct ParamValue
{
    bool found = false;
    bool extended = false; // RFC 2231 with a charset part
    std::string charset;   // of an extended value ("" when none was given)
    std::string bytes;     // the value, decoded
    std::string written;   // an extended value's text after its charset, as written
};

ParamValue ReadParam(std::string_view value, std::string_view lowerName)
{
    struct Section
    {
        uint64_t number;
        bool encoded;
        std::string text;
    };
    ParamValue plain;
    std::vector<Section> sections;
    bool first = true;
    ForEachParamPiece(
        value,
        [&](std::string_view piece)
        {
            if (first)
            {
                first = false;
                return;
            }
            const size_t equals = piece.find('=');
            if (equals == std::string_view::npos)
                return;
            const std::string_view name = LineBuffer::Trimmed(piece.substr(0, equals));
            const std::string_view text = LineBuffer::Trimmed(piece.substr(equals + 1));
            if (LineBuffer::EqualsNoCase(name, lowerName))
            {
                if (!plain.found)
                {
                    plain.found = true;
                    plain.bytes = UnquoteParam(text);
                }
                return;
            }
            if (name.size() <= lowerName.size() || name[lowerName.size()] != '*' ||
                !LineBuffer::EqualsNoCase(name.substr(0, lowerName.size()), lowerName))
                return;
            std::string_view rest = name.substr(lowerName.size() + 1);
            Section section{0, false, UnquoteParam(text)};
            if (rest.empty())
                section.encoded = true;
            else
            {
                section.encoded = rest.back() == '*';
                if (section.encoded)
                    rest.remove_suffix(1);
                const auto [end, error] =
                    std::from_chars(rest.data(), rest.data() + rest.size(), section.number);
                if (error != std::errc() || end != rest.data() + rest.size() || rest.empty())
                    return;
                // "name*" alone sorts before "name*0".
                ++section.number;
            }
            sections.push_back(std::move(section));
        });
    if (plain.found || sections.empty())
        return plain;
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section& a, const Section& b) { return a.number < b.number; });
    ParamValue joined;
    joined.found = true;
    std::string written;
    for (const Section& section : sections)
    {
        joined.extended = joined.extended || section.encoded;
        joined.bytes += section.encoded ? PercentDecoded(section.text) : section.text;
        written += section.text;
    }
    if (joined.extended)
    {
        // charset'language'text: without both ticks there is no charset.
        const size_t tick = joined.bytes.find('\'');
        const size_t second = tick == std::string::npos ? tick : joined.bytes.find('\'', tick + 1);
        if (second != std::string::npos)
        {
            joined.charset = joined.bytes.substr(0, tick);
            joined.bytes.erase(0, second + 1);
            const size_t writtenTick = written.find('\'');
            const size_t writtenSecond = writtenTick == std::string::npos
                                             ? writtenTick
                                             : written.find('\'', writtenTick + 1);
            joined.written =
                writtenSecond == std::string::npos ? written : written.substr(writtenSecond + 1);
        }
        else
            joined.written = written;
    }
    return joined;
}

// The pieces of an address list: split at commas outside double quotes and
// angle brackets, so that "Doe, Ann" <a@x> stays one address.
std::vector<std::string_view> SplitAddresses(std::string_view value)
{
    std::vector<std::string_view> pieces;
    bool quoted = false;
    int angle = 0;
    size_t start = 0;
    for (size_t i = 0; i <= value.size(); ++i)
    {
        const char c = i < value.size() ? value[i] : ',';
        if (c == '"' && (i == 0 || value[i - 1] != '\\'))
            quoted = !quoted;
        else if (!quoted && c == '<')
            ++angle;
        else if (!quoted && c == '>' && angle > 0)
            --angle;
        else if (c == ',' && ((!quoted && angle == 0) || i == value.size()))
        {
            const std::string_view piece = LineBuffer::Trimmed(value.substr(start, i - start));
            if (!piece.empty())
                pieces.push_back(piece);
            start = i + 1;
        }
    }
    return pieces;
}

// "<" before ">": the address between them and the display name before "<"
// (trimmed, quotes removed).
bool SplitNameAddress(std::string_view piece, std::string_view& name, std::string_view& address)
{
    const size_t open = piece.find('<');
    const size_t close = open == std::string_view::npos ? open : piece.find('>', open);
    if (close == std::string_view::npos)
        return false;
    address = piece.substr(open + 1, close - open - 1);
    name = Unquote(LineBuffer::Trimmed(piece.substr(0, open)));
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() &&
           LineBuffer::EqualsNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

// Finishes a line whose first piece came from ReadLinePart: its rest is
// appended to `line` when kept (a body line is read whole, however long),
// else read and dropped.
void FinishLine(Buffered& in, std::string& line, bool whole, bool keep)
{
    std::string piece;
    while (!whole)
    {
        in.ReadLinePart(piece, EmailMessage::kBodyLine, whole);
        if (piece.empty())
            break;
        if (keep)
            line += piece;
    }
}

// The file name extension for an attachment that came without a name.
std::string ExtensionFor(std::string_view contentType)
{
    contentType = contentType.substr(0, contentType.find(';'));
    if (contentType == "text/plain")
        return "txt";
    if (contentType.starts_with("text/"))
        return std::string(contentType.substr(5));
    if (LineBuffer::EqualsNoCase(contentType, "message/rfc822"))
        return "msg";
    if (contentType.starts_with("image/"))
        return std::string(contentType.substr(6));
    return "txt";
}
} // namespace

static const CodePages& GetSharedCodePages()
{
    static const CodePages pages;
    return pages;
}

// The state of one body scan.
struct EmailMessage::Scan
{
    std::string bodyBytes;
    uint64_t partStart = 0;
    std::vector<std::string> stack; // the enclosing boundaries
    std::string d, t, o;            // boundary, its closing form, the next boundary
    bool inHeader = true;
    bool attachment = false;
    bool textTaken = false;
    bool htmlTaken = false;
    uint32_t counter = 0;
    AttachmentRecord pending;
    bool pendingComplete = false;
    // The pending record has no file name of its own: it is named when its
    // header ends, by its type's name, else by the counter.
    bool pendingUnnamed = false;
    // The "name" of the part's Content-Type, the name mail programs fall
    // back to when the disposition gives none.
    bool typeNamed = false;
    WString typeName;
    // The transfer encoding the part's own header gave (empty: none).
    std::string partEncoding;
    // Whether a boundary started the part (not the preamble), and whether
    // its header had a Content-Type.
    bool partStarted = false;
    bool partTyped = false;
    // The part's disposition is "attachment"; the body its type would make
    // it, told when its header ends.
    bool dispositionAttachment = false;
    BodyCandidate candidate = BodyCandidate::None;
    bool result = true;
    LineBuffer field{kBodyLine};
    LineBuffer line{kBodyLine};
};

EmailMessage::EmailMessage() : m_codePages(GetSharedCodePages()) {}
EmailMessage::~EmailMessage() = default;

void EmailMessage::Reset()
{
    MailHeader::Reset();
    m_pStream.reset();
    m_pSource = nullptr;
    m_strBoundary.clear();
    m_strTransferEncoding.clear();
    m_strContentType.clear();
    m_strCharset = "us-ascii";
    m_nKind = PartKind::Text;
    m_strMessageCharset = "us-ascii";
    m_strBodyContentType.clear();
    m_strBodyCharset.clear();
    m_strBodyTransferEncoding.clear();
    m_strBodyText.clear();
    m_strAlternativeText.clear();
    m_nBodyStart = 0;
    m_bBodyAtBoundary = false;
    m_vecAttachments.clear();
    m_vecShownNames.clear();
}

void EmailMessage::NameAttachments()
{
    // Two attachments of one name are told apart by their place: the second
    // is shown as "name (2).ext", so that each can be asked for.
    std::vector<WString>& names = m_vecShownNames;
    names.clear();
    names.reserve(m_vecAttachments.size());
    std::set<WString> taken;
    for (const AttachmentRecord& record : m_vecAttachments)
    {
        WString name = record.m_strName;
        if (taken.count(name))
        {
            const size_t dot = name.rfind(u'.');
            const bool extension = dot != WString::npos && dot > 0;
            const WString stem = extension ? name.substr(0, dot) : name;
            const WString tail = extension ? name.substr(dot) : WString();
            for (uint32_t n = 2;; ++n)
            {
                name = stem + u" (" + UIntToStr(n) + u")" + tail;
                if (!taken.count(name))
                    break;
            }
        }
        taken.insert(name);
        names.push_back(std::move(name));
    }
}

WString EmailMessage::DecodeWords(std::string_view text) const
{
    return DecodeEncodedWords(m_codePages, text);
}

bool EmailMessage::Parse(JInputStream* stream)
{
    Reset();
    if (!stream)
        return false;
    m_pSource = stream;
    stream->Rewind();
    m_pStream = std::make_unique<Buffered>(stream);
    Buffered& in = *m_pStream;

    LineBuffer pending(kHeaderLine);
    LineBuffer line(kHeaderLine);
    in.ReadLine(pending.Storage(), kHeaderLine);
    pending.Reset();
    pending.Assign(std::string(LineBuffer::WithoutLineEnd(pending.View())));
    if (in.IsEof())
        return false;
    bool ended = false;
    while (!in.IsEof())
    {
        const uint64_t position = uint64_t(in.GetPosition());
        in.ReadLine(line.Storage(), kHeaderLine);
        line.Reset();
        // A folded line keeps its white space: the fold is the line end
        // alone. A line of white space only is a fold too, not the end.
        const std::string_view raw = LineBuffer::WithoutLineEnd(line.View());
        if (IsContinuation(raw))
        {
            pending.Append(raw);
            continue;
        }
        if (LineBuffer::Trimmed(raw) == m_strBoundary)
        {
            m_nBodyStart = position;
            m_bBodyAtBoundary = !m_strBoundary.empty();
            HandleHeaderField(pending.View());
            ended = true;
            break;
        }
        HandleHeaderField(pending.View());
        pending.Assign(raw);
    }
    if (!ended)
        HandleHeaderField(pending.View());
    m_strMessageCharset = m_strCharset;
    const bool read = ScanBody();
    NameAttachments();
    return read;
}

void EmailMessage::HandleHeaderField(std::string_view field)
{
    std::string_view name, value;
    if (!SplitField(field, name, value))
        return;
    if (LineBuffer::EqualsNoCase(name, "content-type"))
        ParseContentType(value);
    else if (LineBuffer::EqualsNoCase(name, "from"))
        HandleFrom(value);
    else if (LineBuffer::EqualsNoCase(name, "to"))
        HandleAddressList(value, m_vecTo);
    else if (LineBuffer::EqualsNoCase(name, "message-id"))
    {
        std::string_view id = value;
        if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
            id = id.substr(1, id.size() - 2);
        m_strMessageId = AnsiToWide(id);
    }
    else if (LineBuffer::EqualsNoCase(name, "subject"))
    {
        // The subject as written after the colon's blanks: its folds and
        // its last blanks are its text.
        std::string_view subject = field.substr(field.find(':') + 1);
        while (!subject.empty() && (subject.front() == ' ' || subject.front() == '\t'))
            subject.remove_prefix(1);
        m_strSubject = DecodeWords(LineBuffer::WithoutLineEnd(subject));
    }
    else if (LineBuffer::EqualsNoCase(name, "content-transfer-encoding"))
        m_strTransferEncoding.assign(value);
    else if (LineBuffer::EqualsNoCase(name, "cc"))
        HandleAddressList(value, m_vecCc);
    else if (LineBuffer::EqualsNoCase(name, "bcc"))
        HandleAddressList(value, m_vecBcc);
    else if (LineBuffer::EqualsNoCase(name, "x-priority"))
    {
        int priority = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), priority);
        m_nPriority = error == std::errc() ? priority : 0;
    }
    else if (LineBuffer::EqualsNoCase(name, "date"))
        m_nDate = ParseMailDate(value);
}

void EmailMessage::ParseContentType(std::string_view value)
{
    const std::string_view piece =
        LineBuffer::Trimmed(value.substr(0, std::min(value.find(';'), value.size())));
    if (piece.empty())
        return;
    m_strContentType.assign(piece);
    const size_t slash = piece.find('/');
    if (slash == std::string_view::npos)
        m_nKind = PartKind::Text;
    else if (LineBuffer::EqualsNoCase(piece.substr(0, slash), "multipart"))
        m_nKind = PartKind::Multipart;
    else if (LineBuffer::EqualsNoCase(piece, "text/plain") ||
             LineBuffer::EqualsNoCase(piece, "text/html") ||
             LineBuffer::EqualsNoCase(piece, "message/rfc822"))
        m_nKind = PartKind::Text;
    else
        m_nKind = PartKind::Other;
    if (m_nKind == PartKind::Multipart)
    {
        const ParamValue boundary = ReadParam(value, "boundary");
        // A boundary that could not be held is no boundary.
        if (boundary.found && boundary.bytes.size() + 2 < kHeaderLine)
            m_strBoundary = "--" + boundary.bytes;
    }
    if (const ParamValue charset = ReadParam(value, "charset"); charset.found)
        m_strCharset = charset.bytes;
}

void EmailMessage::HandleFrom(std::string_view value)
{
    std::string_view name, address;
    // Without a display name the sender is the address alone, as in the
    // address lists (not " <address>").
    if (SplitNameAddress(value, name, address) && !name.empty())
        m_strFrom = DecodeWords(name) + u" <" + AnsiToWide(address) + u">";
    else if (!address.empty() || value.find('<') != std::string_view::npos)
        m_strFrom = AnsiToWide(address);
    else
        m_strFrom = AnsiToWide(value);
}

void EmailMessage::HandleAddressList(std::string_view value, std::vector<WString>& list)
{
    for (const std::string_view piece : SplitAddresses(value))
    {
        std::string_view name, address;
        if (SplitNameAddress(piece, name, address))
        {
            if (name.empty())
                list.push_back(AnsiToWide(address));
            else
                list.push_back(DecodeWords(name) + u" <" + AnsiToWide(address) + u">");
        }
        else if (piece.find('@') == std::string_view::npos)
        {
            WString text = DecodeWords(piece);
            if (!text.empty())
                list.push_back(std::move(text));
        }
        else
            list.push_back(AnsiToWide(piece));
    }
}

bool EmailMessage::ScanBody()
{
    Scan scan;
    m_strBodyContentType = m_strContentType;
    m_strBodyCharset = m_strCharset;
    m_strBodyTransferEncoding = m_strTransferEncoding;
    scan.partStart = m_nBodyStart;
    scan.d = m_strBoundary;
    scan.t = scan.d + "--";
    switch (m_nKind)
    {
    case PartKind::Other:
        return true;
    case PartKind::Text:
        return ScanTextBody(scan);
    case PartKind::Multipart:
        // A multipart without a boundary cannot be split: read as text.
        if (m_strBoundary.empty())
            return ScanTextBody(scan);
        return ScanMultipartBody(scan);
    }
    return true;
}

bool EmailMessage::ScanTextBody(Scan& scan)
{
    Buffered& in = *m_pStream;
    std::string& line = scan.line.Storage();
    while (!in.IsEof())
    {
        const uint64_t position = uint64_t(in.GetPosition());
        bool whole = true;
        in.ReadLinePart(line, kBodyLine, whole);
        if (line.starts_with("begin "))
        {
            FinishLine(in, line, whole, false);
            HandleUuBegin(scan, line, position);
            continue;
        }
        FinishLine(in, line, whole, true);
        scan.bodyBytes += line;
        if (line.empty() || line.back() != '\n')
            scan.bodyBytes += "\r\n";
    }
    FinishBody(scan);
    return scan.result;
}

bool EmailMessage::HandleUuBegin(Scan& scan, std::string_view line, uint64_t position)
{
    WString name;
    const bool valid = ReadUuBegin(line, name);
    if (valid)
        m_vecAttachments.push_back({std::move(name), position});
    SkipUuBlock();
    return valid;
}

bool EmailMessage::ReadUuBegin(std::string_view line, WString& name) const
{
    const WString text =
        BytesToWide(line, CodePageForCharset(m_codePages, m_strMessageCharset, 65001));
    std::vector<WString> words;
    size_t at = 0;
    while (at < text.size() && words.size() < 4)
    {
        const size_t end = std::min(text.find(u' ', at), text.size());
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (words.size() != 3 || words[1].empty())
        return false;
    for (const WChar c : words[1])
        if (c < u'0' || c > u'9')
            return false;
    name = words[2];
    Trim(name);
    return !name.empty();
}

void EmailMessage::SkipUuBlock()
{
    Buffered& in = *m_pStream;
    std::string line;
    while (!in.IsEof())
    {
        in.ReadLine(line, kUuLine);
        if (line.starts_with("end"))
            break;
    }
}

void EmailMessage::DecodeUuBlock(std::string& content)
{
    Buffered& in = *m_pStream;
    std::string line;
    while (!in.IsEof())
    {
        in.ReadLine(line, kUuLine);
        if (line.starts_with("end") || !DecodeUuLine(line, content))
            break;
    }
}

void EmailMessage::CommitPending(Scan& scan)
{
    if (scan.pendingComplete)
    {
        if (scan.pendingUnnamed)
            scan.pending.m_strName =
                scan.typeNamed ? scan.typeName
                               : Utf8ToWide(std::to_string(++scan.counter) + "." +
                                            ExtensionFor(m_strContentType));
        m_vecAttachments.push_back(scan.pending);
    }
    scan.pending = AttachmentRecord();
    scan.pendingComplete = false;
    scan.pendingUnnamed = false;
    // The name belonged to the part whose header just ended.
    scan.typeNamed = false;
    scan.typeName.clear();
}

void EmailMessage::TakeTypeNamedPart(Scan& scan)
{
    // A part named only by its type, with no disposition that makes it an
    // attachment, is one unless it is text read as the body. An external
    // body or a partial message holds no file, only a reference or a piece.
    if (scan.pendingComplete || !scan.typeNamed || m_nKind != PartKind::Other ||
        LineBuffer::EqualsNoCase(m_strContentType, "message/external-body") ||
        LineBuffer::EqualsNoCase(m_strContentType, "message/partial"))
        return;
    scan.attachment = true;
    scan.pending = AttachmentRecord{scan.typeName, scan.partStart};
    scan.pendingComplete = true;
    scan.pendingUnnamed = false;
}

bool EmailMessage::ScanMultipartBody(Scan& scan)
{
    Buffered& in = *m_pStream;
    LineBuffer& field = scan.field;
    LineBuffer& line = scan.line;

    // The first line: a body that ends with it holds nothing, and it goes
    // through the loop like every other line (it is usually the first
    // boundary, where the first part starts).
    uint64_t position = uint64_t(in.GetPosition());
    in.ReadLine(line.Storage(), kBodyLine);
    line.Reset();
    if (in.IsEof())
        return false;
    if (LineBuffer::Trimmed(line.View()) == scan.t)
        return true;
    bool firstLine = true;
    // The header ran up to the first boundary: the first part has begun.
    scan.partStarted = m_bBodyAtBoundary;

    // The state of a part as its boundary line leaves it.
    auto startPart = [&](uint64_t position)
    {
        scan.partStart = position;
        scan.partEncoding.clear();
        scan.partStarted = true;
        scan.partTyped = false;
        scan.dispositionAttachment = false;
        scan.candidate = BodyCandidate::None;
        scan.typeNamed = false;
        scan.typeName.clear();
        m_strBoundary.clear();
        m_strTransferEncoding.clear();
        m_strContentType.clear();
        m_strCharset = "us-ascii";
        m_nKind = PartKind::Text;
    };
    // A part that ends before any body was gathered is not an attachment
    // when it is text: it is read as the body.
    auto textIsNoAttachment = [&]
    {
        TakeBodyCandidate(scan);
        if (m_nKind == PartKind::Text && scan.bodyBytes.empty() && !scan.dispositionAttachment)
        {
            scan.attachment = false;
            scan.pendingComplete = false;
        }
        TakeTypeNamedPart(scan);
    };
    // The enclosing multipart's boundary comes back after a closing line.
    auto popBoundary = [&]
    {
        scan.d = scan.o = scan.stack.back();
        scan.stack.pop_back();
        scan.t = scan.d + "--";
        scan.attachment = false;
        scan.inHeader = true;
    };

    bool complete = false;
    while (!complete && (firstLine || !in.IsEof()))
    {
        if (!firstLine)
        {
            position = uint64_t(in.GetPosition());
            bool whole = true;
            in.ReadLinePart(line.Storage(), kBodyLine, whole);
            // Only a line of the body's own text is kept whole; any other
            // long line is no boundary and no header field worth its length.
            FinishLine(in, line.Storage(), whole,
                       !scan.inHeader && m_nKind == PartKind::Text && !scan.attachment);
            line.Reset();
        }
        firstLine = false;
        if (scan.inHeader)
        {
            // A folded line keeps its white space; a line of white space
            // only is a fold too, not the header's end.
            const std::string_view raw = LineBuffer::WithoutLineEnd(line.View());
            if (IsContinuation(raw))
            {
                field.Append(raw);
                continue;
            }
            line.Trim();
            HandlePartField(scan, field.View());
            field.Assign(line.View());
            if (line.EqualBytes(scan.o))
            {
                textIsNoAttachment();
                CommitPending(scan);
                if (scan.o == scan.d)
                {
                    // The nested multipart's first boundary: its first part.
                    startPart(position);
                    field.Clear();
                    scan.o.clear();
                }
                else
                {
                    scan.inHeader = false;
                    // A part without a Content-Type is plain text (RFC 2045),
                    // not of the type of the part before it.
                    if (scan.partStarted && !scan.partTyped)
                    {
                        HandlePartField(scan, "Content-Type: text/plain");
                        TakeBodyCandidate(scan);
                    }
                    // The body takes the encoding of the part it is read from.
                    if (m_nKind == PartKind::Text && !scan.attachment && scan.bodyBytes.empty())
                        m_strBodyTransferEncoding = scan.partEncoding;
                }
            }
            else if (line.EqualBytes(scan.d))
            {
                textIsNoAttachment();
                CommitPending(scan);
                startPart(position);
                field.Clear();
            }
            else if (line.EqualBytes(scan.t))
            {
                TakeBodyCandidate(scan);
                if (m_nKind == PartKind::Text && scan.bodyBytes.empty() &&
                    !scan.dispositionAttachment)
                    scan.pendingComplete = false;
                TakeTypeNamedPart(scan);
                CommitPending(scan);
                scan.partStart = position;
                field.Clear();
                if (scan.stack.empty())
                    complete = true;
                else
                    popBoundary();
            }
            continue;
        }

        // In a part's content. Boundaries are compared trimmed; body lines
        // keep their leading white space.
        line.TrimRight();
        const std::string_view text = line.View();
        const std::string_view trimmed = LineBuffer::Trimmed(text);
        if (trimmed == scan.d)
        {
            startPart(position);
            scan.inHeader = true;
            scan.attachment = false;
            field.Clear();
            if (in.IsEof())
            {
                scan.result = false;
                break;
            }
        }
        else if (trimmed == scan.t)
        {
            scan.partStart = position;
            if (scan.stack.empty())
                complete = true;
            else
                popBoundary();
        }
        else if (m_nKind == PartKind::Text && !scan.attachment)
        {
            if (text.starts_with("begin "))
                HandleUuBegin(scan, text, position);
            else
            {
                scan.bodyBytes += text;
                scan.bodyBytes += "\r\n";
            }
        }
    }
    FinishBody(scan);
    return scan.result;
}

void EmailMessage::HandlePartField(Scan& scan, std::string_view field)
{
    std::string_view name, value;
    if (!SplitField(field, name, value))
        return;
    if (LineBuffer::EqualsNoCase(name, "content-type"))
    {
        scan.partTyped = true;
        scan.candidate = BodyCandidate::None;
        m_strBoundary.clear();
        m_strTransferEncoding.clear();
        m_strContentType.clear();
        m_strCharset = "us-ascii";
        m_nKind = PartKind::Text;
        ParseContentType(value);
        const ParamValue name = ReadParam(value, "name");
        scan.typeNamed = name.found;
        scan.typeName = name.found ? DecodeParamText({name.extended, name.charset, name.bytes,
                                                      name.written})
                                   : WString();
        if (m_nKind == PartKind::Multipart)
        {
            // Too deep, or without a boundary to split it at: an opaque part.
            if (scan.stack.size() >= kMaxNesting || m_strBoundary.empty())
                m_nKind = PartKind::Other;
            else
            {
                scan.stack.push_back(scan.d);
                scan.d = scan.o = m_strBoundary;
                scan.t = scan.d + "--";
            }
        }
        // Media types are compared without regard to case (RFC 2045): a
        // "MESSAGE/RFC822" part after the body is no more body text. Whether
        // the part is the body is told when its header ends: a disposition
        // may follow.
        else if (StartsWithNoCase(value, "text/html"))
            scan.candidate = BodyCandidate::Html;
        else if (StartsWithNoCase(value, "text/plain"))
            scan.candidate = BodyCandidate::Plain;
        else if (StartsWithNoCase(value, "message/rfc822"))
            scan.candidate = BodyCandidate::Message;
        else
            scan.candidate = BodyCandidate::None;
    }
    else if (LineBuffer::EqualsNoCase(name, "content-disposition"))
        HandleDisposition(scan, value);
    else if (LineBuffer::EqualsNoCase(name, "content-transfer-encoding"))
        scan.partEncoding.assign(Unquote(value));
}

WString EmailMessage::DecodeParamText(const ParamText& param) const
{
    if (!param.extended)
        return DecodeWords(param.bytes);
    // RFC 2231: no charset reads as ASCII; one nothing knows keeps the text
    // as written.
    WString name;
    if (DecodeCharset(m_codePages, param.bytes, param.charset.empty() ? "us-ascii" : param.charset,
                      name))
        return name;
    return AnsiToWide(param.written);
}

void EmailMessage::HandleDisposition(Scan& scan, std::string_view value)
{
    scan.pending = AttachmentRecord();
    scan.pendingComplete = false;
    scan.pendingUnnamed = false;
    const std::string_view kind =
        LineBuffer::Trimmed(value.substr(0, std::min(value.find(';'), value.size())));
    scan.dispositionAttachment = LineBuffer::EqualsNoCase(kind, "attachment");
    scan.attachment = scan.dispositionAttachment || LineBuffer::EqualsNoCase(kind, "inline");
    if (!scan.attachment)
        return;
    const ParamValue filename = ReadParam(value, "filename");
    if (filename.found)
    {
        ParamText text{filename.extended, filename.charset, filename.bytes, filename.written};
        scan.pending.m_strName = DecodeParamText(text);
        scan.pending.m_nPosition = scan.partStart;
        scan.pendingComplete = true;
        return;
    }
    // A text part named as an attachment is one even before any body: it is
    // never the body.
    if (m_nKind != PartKind::Text || !scan.bodyBytes.empty() || scan.dispositionAttachment)
    {
        scan.pending.m_nPosition = scan.partStart;
        scan.pendingComplete = true;
        scan.pendingUnnamed = true;
    }
    else
        scan.attachment = false;
}

void EmailMessage::TakeBodyCandidate(Scan& scan)
{
    const BodyCandidate candidate = scan.candidate;
    scan.candidate = BodyCandidate::None;
    if (candidate == BodyCandidate::None)
        return;
    // A text part the sender marked as an attachment is one, as mail
    // programs show it, wherever it stands.
    if (scan.dispositionAttachment && candidate != BodyCandidate::Message)
        return;
    // A plain part is the body until any body is taken; an HTML part
    // replaces a plain one, but not another HTML part.
    const bool html = candidate == BodyCandidate::Html;
    if (scan.htmlTaken || (!html && scan.textTaken))
        m_nKind = PartKind::Other;
    else
    {
        // The plain text an HTML part replaces is its alternative: a message
        // made from this one keeps both.
        if (html && scan.textTaken)
            m_strAlternativeText = DecodeBodyBytes(scan.bodyBytes);
        m_strBodyContentType = m_strContentType;
        m_strBodyCharset = m_strCharset;
        (html ? scan.htmlTaken : scan.textTaken) = true;
        scan.bodyBytes.clear();
    }
}

WString EmailMessage::DecodeBodyBytes(const std::string& bytes) const
{
    return DecodeCharsetOr(m_codePages, DecodeTransfer(bytes, m_strBodyTransferEncoding, false),
                           m_strBodyCharset, GetAnsiCodePage());
}

void EmailMessage::FinishBody(Scan& scan)
{
    m_strBodyText = DecodeBodyBytes(scan.bodyBytes);
}

bool EmailMessage::ExtractAttachment(const WString& name, std::string& content,
                                     std::string& contentType)
{
    content.clear();
    contentType.clear();
    const auto found = std::find(m_vecShownNames.begin(), m_vecShownNames.end(), name);
    return found != m_vecShownNames.end() &&
           ExtractAttachment(size_t(found - m_vecShownNames.begin()), content, contentType);
}

bool EmailMessage::ExtractAttachment(size_t index, std::string& content, std::string& contentType)
{
    content.clear();
    contentType.clear();
    if (!m_pStream || index >= m_vecAttachments.size())
        return false;
    const AttachmentRecord* record = &m_vecAttachments[index];
    if (record->m_nPosition == 0)
        return false;
    Buffered& in = *m_pStream;
    if (!in.Seek(record->m_nPosition) || in.IsEof())
        return false;

    LineBuffer line(kHeaderLine);
    in.ReadLine(line.Storage(), kHeaderLine);
    line.Reset();
    if (line.StartsWith("begin "))
    {
        WString blockName;
        if (ReadUuBegin(line.View(), blockName))
            DecodeUuBlock(content);
        return true;
    }
    line.Trim();
    const std::string boundary(line.View());
    const std::string closing = boundary + "--";

    // Every extraction starts from no encoding: a part without its own
    // Content-Transfer-Encoding is read as it stands.
    std::string encoding;
    LineBuffer field(kHeaderLine);
    auto handle = [&](std::string_view text)
    {
        std::string_view fieldName, value;
        if (!SplitField(text, fieldName, value))
            return;
        if (LineBuffer::EqualsNoCase(fieldName, "content-type"))
            contentType.assign(value);
        else if (LineBuffer::EqualsNoCase(fieldName, "content-transfer-encoding"))
            encoding.assign(Unquote(value));
    };
    // Room for the part at once: it ends before the next attachment (or the
    // file), and a long one need not be copied as it grows.
    uint64_t end = in.GetSize();
    for (const AttachmentRecord& r : m_vecAttachments)
        if (r.m_nPosition > record->m_nPosition && r.m_nPosition < end)
            end = r.m_nPosition;
    const size_t estimate = size_t(std::min<uint64_t>(end - record->m_nPosition, uint64_t(1) << 30));

    bool inHeader = true;
    bool bounded = false;
    bool base64 = false;
    Base64Decoder decoder;
    std::string raw;
    bool lineStart = true;
    while (!in.IsEof())
    {
        // A content line of any length is read whole, piece by piece (one
        // line of base64 may be the whole attachment); a boundary is a short
        // line, so only a line that came in one piece can be one.
        bool whole = true;
        in.ReadLinePart(raw, kHeaderLine, whole);
        const bool first = lineStart;
        lineStart = whole;
        const std::string_view trimmed = LineBuffer::Trimmed(raw);
        if (first && whole && (trimmed == boundary || trimmed == closing))
        {
            bounded = true;
            break;
        }
        if (!inHeader)
        {
            // Base64 is decoded as it comes; other lines stay as they were
            // written: a text attachment keeps its spacing and line ends.
            if (base64)
                decoder.Feed(raw, content);
            else
                content += raw;
            continue;
        }
        // A header line is kept up to the line's capacity.
        if (!first)
            continue;
        if (IsContinuation(raw))
            field.Append(trimmed);
        else
        {
            handle(field.View());
            field.Assign(trimmed);
            if (trimmed.empty())
            {
                inHeader = false;
                base64 = LineBuffer::EqualsNoCase(encoding, "base64");
                content.reserve(base64 ? estimate / 4 * 3 + 3 : estimate);
            }
        }
    }
    if (inHeader)
        handle(field.View());
    if (base64)
        return true;
    // The line end before the boundary belongs to the boundary.
    if (bounded)
    {
        if (content.ends_with("\r\n"))
            content.resize(content.size() - 2);
        else if (content.ends_with('\n') || content.ends_with('\r'))
            content.pop_back();
    }
    content = DecodeTransfer(content, encoding, false);
    return true;
}
