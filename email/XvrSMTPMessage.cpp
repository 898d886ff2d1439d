/*
 * Builds a mail message as Internet text and gathers the files that go with it. Bodies and
 * attachments are collected first, and GenerateMessage then makes the text in one pass: a header
 * block, the text bodies, and a multipart wrapper when parts are attached. One charset, settled
 * before anything is written, serves the headers, bodies and attachment names alike. Attachments
 * share one size budget, and a file that fails is kept in an error list rather than stopping the
 * others. SaveToDisk looks at that list before it writes; GenerateMessage itself does not.
 */
#include "email/XvrSMTPMessage.h"

#include "base/Base64.h"
#include "base/FilePaths.h"
#include "base/Strings.h"
#include "email/LineBuffer.h"
#include "email/MimeWriting.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/OpenSslLibrary.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace
{
// Gives two hex digits for each byte, the high half first, so 12 bytes make 24 characters. Message
// ids and boundaries are built from it.
std::string RandomHex(size_t bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string raw(bytes, '\0');
    if (!OpenSslRandomBytes(reinterpret_cast<unsigned char*>(raw.data()), bytes))
        for (size_t i = 0; i < bytes; ++i)
            raw[i] = char(std::rand());
    std::string out;
    for (const char c : raw)
        out += kHex[uint8_t(c) >> 4], out += kHex[uint8_t(c) & 15];
    return out;
}

// "Tue, 14 Mar 2023 09:26:53 +0100", in the C locale's names.
std::string DateNow()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Minutes east of UTC. The sign is written apart from the digits, which come from the absolute
    // value: -12600 seconds is -210 minutes and prints as "-0330".
    const long offset = tm.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

// Writes one address for a header line. The \x01 is not meant for the reader of the mail: the
// result goes through HeaderLine, as the other values holding this mark do.
std::string Address(const CXvrSMTPAddress& address, const std::string& charset)
{
    if (address.m_sFriendlyName.empty())
        return WideToUtf8(address.m_sEmailAddress);
    // A name in plain ASCII goes as written (quoted where it must be) while
    // it is short and reads literally; any other is encoded words.
    const WString regular = address.GetRegularFormat();
    // The length is that of the whole address, not of the name alone. A name containing "=?" could
    // be taken for an encoded word by the receiver, so it is encoded even though it is ASCII; a
    // control character in the name has the same effect.
    bool ascii = address.m_sFriendlyName.find(u"=?") == WString::npos && regular.size() <= 76;
    for (const WChar c : address.m_sFriendlyName)
        ascii = ascii && c >= 0x20 && c < 0x7F;
    if (ascii)
        return WideToUtf8(regular);
    return EncodeHeaderText(address.m_sFriendlyName, charset, 0) + "\x01<" +
           WideToUtf8(address.m_sEmailAddress) + ">";
}

// Joins the addresses with commas, leaving out empty ones without leaving a stray comma. An empty
// result means there is nobody to name, and GenerateMessage then writes no field at all.
std::string AddressList(const std::vector<CXvrSMTPAddress>& list, const std::string& charset)
{
    std::string out;
    for (const CXvrSMTPAddress& a : list)
    {
        if (a.IsEmpty())
            continue;
        if (!out.empty())
            out += ",\x01";
        out += Address(a, charset);
    }
    return out;
}

// A parameter value for a header: quoted, with quotes and backslashes
// escaped, or encoded words for text beyond ASCII.
std::string ParameterValue(const WString& value, const std::string& charset)
{
    // The encoded text may carry \x02 marks; inside a quoted value they become plain blanks, and
    // this has to happen before the quotes go round it.
    std::string text = EncodeHeaderText(value, charset);
    for (char& c : text)
        if (c == '\x02')
            c = ' ';
    std::string quoted = "\"";
    for (const char c : text)
    {
        // A title a"b comes out as "a\"b", so the quote within it does not end the value early.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A text part: its bytes in the charset, 7-bit as they are, else
// quoted-printable. `sevenBit` tells which.
std::string TextPart(const WString& text, const std::string& type, std::string charset,
                     bool* sevenBit = nullptr)
{
    // The conversion comes before the header is written because it may replace `charset`, a copy
    // of the caller's, with the one really used. The header then names the charset the bytes are
    // in.
    const std::string bytes = NormalizeLineEnds(TextToCharset(text, charset));
    std::string out = HeaderLine("Content-Type", type + ";\x01" "charset=\"" + charset + "\"");
    const bool plain = IsSevenBitText(bytes);
    if (sevenBit)
        *sevenBit = plain;
    if (plain)
        return out + "Content-Transfer-Encoding: 7bit\r\n\r\n" + bytes;
    return out + "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
           EncodeQuotedPrintable(bytes);
}

// The domain of the sender for the message id, when it is a plain name.
std::string IdDomain(const WString& address)
{
    const size_t at = address.rfind(u'@');
    std::string domain;
    if (at != WString::npos)
        for (const WChar c : address.substr(at + 1))
        {
            // One character outside ASCII letters, digits, dot and hyphen gives up the whole
            // domain, so an international name never gets into the id in part.
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                  c == u'.' || c == u'-'))
                return "localhost";
            domain += char(c);
        }
    return domain.empty() ? "localhost" : domain;
}

// Whether a type can be put into a Content-Type line with parameters added behind it. It needs a
// slash and may bring no parameters of its own: "text/html" passes, "text/html; charset=x" does
// not.
bool IsPlainType(const std::string& type)
{
    return type.find('/') != std::string::npos &&
           type.find_first_of("\r\n;\" ") == std::string::npos;
}

// The media type of a part, without its parameters, in lower case.
std::string MediaType(std::string_view type)
{
    // Without a ";" the find gives npos and the whole type is taken. "Message/RFC822; name=x"
    // becomes "message/rfc822", so the comparisons made with the result need only lower case.
    std::string out(LineBuffer::Trimmed(type.substr(0, type.find(';'))));
    for (char& c : out)
        c = char(std::tolower(uint8_t(c)));
    return out;
}

// A message or a multipart: a type whose entity holds other entities.
bool IsCompositeType(std::string_view type)
{
    const std::string media = MediaType(type);
    return media.starts_with("message/") || media.starts_with("multipart/");
}

// The transfer encoding a composite entity's content may go in: "7bit",
// "8bit" (where 8-bit bytes may go at all, never for a partial or external
// message), or empty where neither holds it.
std::string CompositeEncoding(std::string_view type, std::string_view content, bool eightBit)
{
    if (IsSevenBitText(content))
        return "7bit";
    const std::string media = MediaType(type);
    if (eightBit && media != "message/partial" && media != "message/external-body" &&
        IsEightBitText(content))
        return "8bit";
    // The caller answers an empty result by sending the part as plain bytes in base64.
    return std::string();
}

// Whole megabytes, rounded down: 256 << 20 bytes reads "256 MB".
std::string MegaBytes(uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MB";
}

std::string TooLarge()
{
    return CXvrSMTPMessage::DescribeTooLarge();
}

// Why a piece of an attachment list is no file to attach; empty when it is
// one of at most maxBytes (its size in `size`).
std::string AttachableFile(const WString& path, uint64_t maxBytes, uint64_t& size)
{
    FileStatus status;
    if (!GetFileStatus(WideToUtf8(path), status, true))
        return std::strerror(errno);
    if (status.IsFolder())
        return "it is a folder";
    if (!status.IsRegular())
        return "it is not a regular file";
    // Set before the limit is tested, so it is also filled in for a file that is too large; the
    // earlier failures leave it alone. A file of exactly maxBytes passes.
    size = status.size;
    if (status.size > maxBytes)
        return TooLarge();
    return std::string();
}

// The file's bytes, never more than maxBytes (a file that grew meanwhile
// is refused, not cut).
bool ReadFile(const WString& path, uint64_t maxBytes, std::string& bytes, std::string& why)
{
    // The earlier look at the file went by its path, and the file may have been replaced since, so
    // opening it can still fail or find something that is not a regular file.
    FileHandle file(OpenFileForRead(WideToUtf8(path)));
    if (!file.IsValid())
    {
        why = errno == EINVAL ? "it is not a regular file" : std::strerror(errno);
        return false;
    }
    bytes.clear();
    char chunk[65536];
    for (uint64_t at = 0;;)
    {
        const int64_t n = ReadAt(file.Get(), chunk, sizeof chunk, at);
        if (n < 0)
        {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        // `at` never passes maxBytes, so the subtraction cannot wrap. With a limit of 100000, a
        // first chunk of 65536 leaves 34464; a second chunk of 40000 is refused and the bytes
        // already read are dropped.
        if (uint64_t(n) > maxBytes - at)
        {
            bytes.clear();
            why = TooLarge();
            return false;
        }
        bytes.append(chunk, size_t(n));
        at += uint64_t(n);
    }
}

// The part after the last "/": "/home/bob/a.csv" gives "a.csv", a name without a slash comes back
// whole, and "reports/" gives an empty name.
WString BaseName(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == WString::npos ? path : path.substr(slash + 1);
}
} // namespace

std::string CXvrSMTPMessage::DescribeTooLarge()
{
    return "the attachments of one message may hold at most " + MegaBytes(kMaxAttachmentBytes);
}

std::string AttachmentError::Describe() const
{
    return "cannot read the attachment " + WideToUtf8(path) + ": " + reason;
}

bool CXvrSMTPBodyPart::SetFilename(const WString& path, uint64_t maxBytes, std::string* why)
{
    // Everything is read into locals and the members change only after both steps succeed, so a
    // failed call leaves the part as it was, including a file it held before.
    std::string bytes;
    uint64_t size = 0;
    std::string reason = AttachableFile(path, maxBytes, size);
    if (!reason.empty() || !ReadFile(path, maxBytes, bytes, reason))
    {
        if (why)
            *why = reason;
        return false;
    }
    m_sFilename = path;
    SetTitle(BaseName(path));
    SetRawBody(std::move(bytes));
    return true;
}

void CXvrSMTPBodyPart::SetRawBody(std::string bytes)
{
    // Makes a new string instead of changing the old one. Copies of this part that share the
    // earlier bytes keep them unchanged.
    m_pBytes = std::make_shared<const std::string>(std::move(bytes));
}

const std::string& CXvrSMTPBodyPart::GetBytes() const
{
    // A part without bytes still has to return a reference, so it refers to this lasting empty
    // string. A reference to real bytes holds only while some part still shares them.
    static const std::string kNone;
    return m_pBytes ? *m_pBytes : kNone;
}

void CXvrSMTPBodyPart::SetName(const WString& name)
{
    m_sFilename = name;
    SetTitle(name);
}

void CXvrSMTPBodyPart::SetTitle(const WString& title)
{
    // Only a name: a receiver that saves it never climbs out of its folder.
    m_sTitle = BaseName(title);
    // BaseName takes "reports/.." to "..", which is a folder and not a name, so it is replaced. An
    // empty title stays empty.
    if (m_sTitle == u"." || m_sTitle == u"..")
        m_sTitle = u"attachment";
}

void CXvrSMTPBodyPart::SetContentType(const std::string& type)
{
    // A type is one header value: no line breaks.
    std::string clean;
    // Control characters are dropped, not replaced: "text/" and "plain" with a line break between
    // them join to "text/plain". The cast keeps bytes from 0x80 up, which would be negative where
    // char is signed.
    for (const char c : type)
        if (uint8_t(c) >= 0x20 && c != 0x7F)
            clean += c;
    m_sContentType = clean.empty() ? "application/octet-stream" : clean;
}

// Replaces any earlier text. The root type is shared with AddHTMLBody, so the later call decides
// it. GenerateMessage uses a multipart type for the wrapper round attachments and another type for
// a lone text body. Unlike an HTML body, a text does not make the message MIME.
void CXvrSMTPMessage::AddTextBody(const WString& text, const std::string& rootMimeType)
{
    m_sTextBody = text;
    m_bHasText = true;
    m_sRootMimeType = rootMimeType;
}

// The content base is not used. HTML needs its Content-Type header to be shown as such, so the
// message becomes MIME here.
void CXvrSMTPMessage::AddHTMLBody(const WString& html, const WString& /*contentBase*/,
                                  const std::string& rootMimeType)
{
    m_sHTMLBody = html;
    m_bHasHTML = true;
    m_bMime = true;
    m_sRootMimeType = rootMimeType;
}

std::vector<WString> CXvrSMTPMessage::SplitAttachmentList(const WString& files)
{
    std::vector<WString> pieces;
    size_t start = 0;
    // Runs one step past the end so that the last piece is closed like the others. " a.txt;
    // ;b.txt" gives "a.txt" and "b.txt". There is no quoting: a comma or semicolon inside a path
    // splits it.
    for (size_t i = 0; i <= files.size(); ++i)
    {
        if (i < files.size() && files[i] != u',' && files[i] != u';')
            continue;
        WString path = files.substr(start, i - start);
        start = i + 1;
        TrimBlanks(path);
        if (!path.empty())
            pieces.push_back(std::move(path));
    }
    return pieces;
}

bool CXvrSMTPMessage::CheckAttachmentList(const WString& files, AttachmentError& error,
                                          uint64_t attached)
{
    // Capped so that the remaining room below cannot go under zero and wrap to a huge limit.
    uint64_t total = std::min(attached, kMaxAttachmentBytes);
    for (const WString& path : SplitAttachmentList(files))
    {
        uint64_t size = 0;
        // Each file is measured against what the ones before it left over. With 200 MB attached, a
        // file of 40 MB leaves 16 MB, and a following one of 20 MB is the piece reported.
        std::string why = AttachableFile(path, kMaxAttachmentBytes - total, size);
        if (why.empty())
        {
            // Readable for this user: opened, not read.
            FileHandle file(OpenFileForRead(WideToUtf8(path)));
            if (!file.IsValid())
                why = std::strerror(errno);
        }
        if (!why.empty())
        {
            error = {path, why};
            return false;
        }
        total += size;
    }
    return true;
}

// Goes on after a failure, so the good files are attached and each bad one gets its own error. A
// refused file uses none of the budget, and a smaller one after it may still fit. A path listed
// twice is attached twice.
bool CXvrSMTPMessage::AddMultipleAttachments(const WString& files)
{
    uint64_t total = 0;
    for (const CXvrSMTPBodyPart& part : m_parts)
        total += part.GetBytes().size();
    bool all = true;
    for (const WString& path : SplitAttachmentList(files))
    {
        CXvrSMTPBodyPart part;
        std::string why;
        // AddBodyPart has no limit, so the parts may already be past the maximum. This test must
        // come first, or the subtraction would wrap; `why` is then still empty and TooLarge fills
        // in the reason.
        if (total > kMaxAttachmentBytes ||
            !part.SetFilename(path, kMaxAttachmentBytes - total, &why))
        {
            m_vecAttachmentErrors.push_back({path, why.empty() ? TooLarge() : why});
            all = false;
            continue;
        }
        total += part.GetBytes().size();
        AddBodyPart(std::move(part));
    }
    return all;
}

bool CXvrSMTPMessage::AddAttachment(CXvrSMTPBodyPart part)
{
    // Counted before the part is moved away. On refusal the message keeps its parts, and the error
    // names the part's file name.
    uint64_t total = part.GetBytes().size();
    for (const CXvrSMTPBodyPart& attached : m_parts)
        total += attached.GetBytes().size();
    if (total > kMaxAttachmentBytes)
    {
        m_vecAttachmentErrors.push_back({part.GetFilename(), TooLarge()});
        return false;
    }
    AddBodyPart(std::move(part));
    return true;
}

// Adds without looking at the size; AddAttachment and AddMultipleAttachments check the budget
// before they call it.
void CXvrSMTPMessage::AddBodyPart(CXvrSMTPBodyPart part)
{
    m_parts.push_back(std::move(part));
    m_bMime = true;
}

// Also forgets the attachment errors, which makes the message savable again. The root type and
// m_bMime stay as they were.
void CXvrSMTPMessage::RemoveAllBodyParts()
{
    m_parts.clear();
    m_vecAttachmentErrors.clear();
    m_sTextBody.clear();
    m_sHTMLBody.clear();
    m_bHasText = m_bHasHTML = false;
}

// `content` must be all the text the boundary will separate, since a chance match inside it would
// end a part early. A match is met by drawing another. Quoted-printable text cannot contain "=_",
// so there the fixed prefix alone rules a match out.
std::string CXvrSMTPMessage::MakeBoundary(const std::string& content) const
{
    for (;;)
    {
        const std::string boundary = "----=_Varkel_" + RandomHex(12);
        if (content.find(boundary) == std::string::npos)
            return boundary;
    }
}

std::string CXvrSMTPMessage::GetEffectiveCharset() const
{
    std::string charset = m_sCharset;
    // The converted text is not wanted; the call is made for `charset`, which is replaced here if
    // no converter serves it. The checks below then test the charset that will really be used.
    TextToCharset(u"", charset);
    // One text the charset cannot hold sends the whole message as UTF-8:
    // the charset was a preference, and a "?" in place of a letter is lost
    // text.
    auto fits = [&](WStringView text) { return FitsCharset(text, charset); };
    auto namesFit = [&](const std::vector<CXvrSMTPAddress>& list)
    {
        return std::all_of(list.begin(), list.end(),
                           [&](const CXvrSMTPAddress& a) { return fits(a.m_sFriendlyName); });
    };
    // Bcc names count even when they will not be written, so the saved and the sent form use the
    // same charset. Bodies that were never set are left out.
    bool all = fits(m_sSubject) && fits(m_sXMailer) && fits(m_From.m_sFriendlyName) &&
               namesFit(m_To) && namesFit(m_CC) && namesFit(m_BCC) &&
               namesFit(m_DispositionNotificationTo) && (!m_bHasText || fits(m_sTextBody)) &&
               (!m_bHasHTML || fits(m_sHTMLBody));
    for (const CXvrSMTPBodyPart& part : m_parts)
        all = all && fits(part.GetTitle());
    return all ? charset : std::string("utf-8");
}

// The date, the message id and the boundaries are made afresh on each call, so two calls for the
// same message give different texts.
std::string CXvrSMTPMessage::GenerateMessage(bool forSending, bool eightBit) const
{
    const std::string charset = GetEffectiveCharset();

    std::string head;
    head += HeaderLine("Date", DateNow());
    head += HeaderLine("From", Address(m_From, charset));
    if (const std::string to = AddressList(m_To, charset); !to.empty())
        head += HeaderLine("To", to);
    if (const std::string cc = AddressList(m_CC, charset); !cc.empty())
        head += HeaderLine("Cc", cc);
    if (!forSending)
        if (const std::string bcc = AddressList(m_BCC, charset); !bcc.empty())
            head += HeaderLine("Bcc", bcc);
    // The field name, colon and blank take 9 of the 78 columns, which leaves 69 for the first line
    // of the subject. "X-Mailer: " below takes 10.
    head += HeaderLine("Subject", EncodeHeaderText(m_sSubject, charset, 78 - 9));
    std::string id = "<";
    id += RandomHex(16);
    id += '@';
    id += IdDomain(m_From.m_sEmailAddress);
    id += '>';
    head += HeaderLine("Message-ID", id);
    // Priority codes 1 low, 2 normal, 3 high are X-Priority 5, 3 and 1.
    if (m_Priority >= LowPriority && m_Priority <= HighPriority)
        head += HeaderLine("X-Priority", std::to_string(7 - 2 * m_Priority));
    if (const std::string mdn = AddressList(m_DispositionNotificationTo, charset); !mdn.empty())
        head += HeaderLine("Disposition-Notification-To", mdn);
    if (!m_sXMailer.empty())
        head += HeaderLine("X-Mailer", EncodeHeaderText(m_sXMailer, charset, 78 - 10));

    // The bodies: plain, HTML, or both as alternatives.
    std::string body;
    // Stays false unless the message is a single text body, which keeps HTML and alternatives from
    // being written without MIME headers at the end.
    bool sevenBitPlain = false;
    // The plain text goes first because receivers take the last alternative they can show as the
    // best one. An empty text is no alternative, and the HTML is then sent alone.
    if (m_bHasHTML && m_bHasText && !m_sTextBody.empty())
    {
        const std::string plain = TextPart(m_sTextBody, "text/plain", charset);
        const std::string html = TextPart(m_sHTMLBody, "text/html", charset);
        const std::string boundary = MakeBoundary(plain + html);
        body = HeaderLine("Content-Type", "multipart/alternative;\x01" "boundary=\"" + boundary + "\"") +
               "\r\n--" +
               boundary + "\r\n" + plain + "\r\n--" + boundary + "\r\n" + html + "\r\n--" +
               boundary + "--\r\n";
    }
    else if (m_bHasHTML)
        body = TextPart(m_sHTMLBody, "text/html", charset);
    else
    {
        // The body's own type where a message named one of its own kind.
        std::string type = "text/plain";
        // A multipart type describes the wrapper round the attachments and would be wrong on the
        // text itself, so the text stays "text/plain".
        if (IsPlainType(m_sRootMimeType) && m_sRootMimeType.compare(0, 10, "multipart/") != 0)
            type = m_sRootMimeType;
        body = TextPart(m_sTextBody, type, charset, &sevenBitPlain);
        // Another type, such as "text/csv", has to be named in a header, so it cannot use the
        // short form without MIME headers.
        sevenBitPlain = sevenBitPlain && type == "text/plain";
    }

    std::string content;
    if (m_parts.empty())
        content = body;
    else
    {
        // The parts are written before their boundary is known, because the boundary is chosen by
        // searching them. A \x03 closes each one for now and shows the last loop where to cut.
        std::string parts;
        for (const CXvrSMTPBodyPart& part : m_parts)
        {
            const std::string title = ParameterValue(part.GetTitle(), charset);
            std::string type = part.GetContentType();
            std::string encoding = "base64";
            // Hides the outer `content`, which is filled only after this loop.
            std::string content;
            if (IsCompositeType(type))
            {
                // A message or multipart is never encoded (RFC 2046): it
                // goes as its own lines, CR LF, or as plain bytes where its
                // lines cannot go as they are. The line end before the
                // boundary belongs to the boundary.
                content = NormalizeLineEnds(part.GetBytes());
                encoding = CompositeEncoding(type, content, eightBit);
                if (encoding.empty())
                {
                    // A composite type may not be combined with base64, so the part is relabelled
                    // as plain bytes along with the change of encoding.
                    type = "application/octet-stream";
                    encoding = "base64";
                }
                else
                    content += "\r\n";
            }
            // Encodes the part's own bytes, not the copy with normalized line ends, so a file sent
            // this way arrives unchanged.
            if (encoding == "base64")
                content = Base64Encode(part.GetBytes(), 76);
            parts += HeaderLine("Content-Type", type + ";\x01name=" + title) +
                     "Content-Transfer-Encoding: " + encoding + "\r\n" +
                     HeaderLine("Content-Disposition", "attachment;\x01" "filename=" + title) +
                     "\r\n" + content + "\x03";
        }
        // The body is searched too. It may hold the inner boundary of the alternatives, and the
        // outer one has to differ from it.
        const std::string boundary = MakeBoundary(body + parts);
        // A caller's "multipart/related" is kept; the default "text/plain" gives
        // "multipart/mixed".
        const std::string root =
            IsPlainType(m_sRootMimeType) && m_sRootMimeType.compare(0, 10, "multipart/") == 0
                ? m_sRootMimeType
                : "multipart/mixed";
        content = HeaderLine("Content-Type", root + ";\x01" "boundary=\"" + boundary + "\"") +
                  "\r\n--" +
                  boundary + "\r\n" + body + "\r\n";
        size_t start = 0;
        // For two parts A and B held as A\x03B\x03, the first pass writes the boundary line and A,
        // the second the boundary line and B; the next search finds nothing and the closing
        // boundary follows.
        for (size_t end = parts.find('\x03'); end != std::string::npos;
             start = end + 1, end = parts.find('\x03', start))
            content += "--" + boundary + "\r\n" + parts.substr(start, end - start);
        content += "--" + boundary + "--\r\n";
    }
    // A plain message of plain ASCII needs no MIME header at all.
    if (!m_bMime && m_parts.empty() && sevenBitPlain)
        return head + "\r\n" + content.substr(content.find("\r\n\r\n") + 4);
    return head + "MIME-Version: 1.0\r\n" + content;
}

bool CXvrSMTPMessage::SaveToDisk(const WString& path, std::string* error) const
{
    // Tested before the disk is touched, so a file already at the path stays as it is. Only the
    // first of the errors is reported.
    if (!m_vecAttachmentErrors.empty())
    {
        if (error)
            *error = m_vecAttachmentErrors[0].Describe();
        return false;
    }
    const std::string name = WideToUtf8(path);
    const size_t slash = name.rfind('/');
    // A bare "a.eml" goes into the current folder ".". For "/a.eml" the slash is at 0, and taking
    // at least one character gives "/" instead of an empty folder name.
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, std::max<size_t>(slash, 1));
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    FileHandle dir(OpenFolder(folder));
    // A path ending in "/" leaves no file name and is refused. The message is generated only once
    // the folder is open and the name is known to be there.
    if (!dir.IsValid() || file.empty() ||
        !ReplaceFileInFolder(dir.Get(), file, 0644, GenerateMessage(false)))
    {
        if (error)
            *error = name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
