// libFuzzer target for the message writer and the address parser: the bytes
// are the fields a user types, separated by NUL bytes (subject, sender name,
// sender address, To, Cc, body, attachment title, charset number as its
// first character; a number divisible by 3 attaches the body as an enclosed
// message). What is written must be well-formed whatever they hold:
// CR LF lines only, no line past 998 characters, no field started by a line
// break inside a name or a subject, and a subject that reads back as it was
// typed.
#include "base/AnsiCodePage.h"
#include "email/EmailMessage.h"
#include "email/EmailsConfigurationModel.h"
#include "email/XvrSMTPMessage.h"
#include "platform/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class MemoryStream : public JInputStream
{
public:
    explicit MemoryStream(const std::string& data) : m_data(data) {}
    bool Seek(uint64_t position) override
    {
        if (position > m_data.size())
            return false;
        m_at = size_t(position);
        return true;
    }
    uint64_t GetSize() override { return m_data.size(); }
    int64_t Read(void* buffer, size_t count) override
    {
        const size_t n = std::min(count, m_data.size() - m_at);
        if (n)
            std::memcpy(buffer, m_data.data() + m_at, n);
        m_at += n;
        return int64_t(n);
    }
    bool IsEof() override { return m_at >= m_data.size(); }
    int64_t GetPosition() override { return int64_t(m_at); }

private:
    const std::string& m_data;
    size_t m_at = 0;
};

void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "message_compose_fuzz: %s\n", what);
        std::abort();
    }
}

// The subject as a header carries it: line breaks and tabs are blanks.
WString AsHeaderText(WString text)
{
    for (WChar& c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return text;
}

void CheckAddresses(const std::vector<CXvrSMTPAddress>& list)
{
    for (const CXvrSMTPAddress& a : list)
        for (const WString* text : {&a.m_sFriendlyName, &a.m_sEmailAddress})
            for (const WChar c : *text)
                Check(c >= 0x20 && c != 0x7F, "a control character survived address parsing");
}

// Every line ends with CR LF (the body's last may end without); header lines
// are fields or continuations, with one Subject; with `limit`, no line is
// longer than 998 characters.
void CheckWellFormed(const std::string& message, bool limit)
{
    size_t at = 0;
    bool header = true;
    int subjects = 0;
    while (at < message.size())
    {
        // The body's last line may end without a line end (a message that is
        // sent gets one from the dot-stuffing).
        size_t end = message.find("\r\n", at);
        Check(end != std::string::npos || !header, "a header line without CR LF");
        if (end == std::string::npos)
            end = message.size();
        const std::string_view line(message.data() + at, end - at);
        Check(line.find_first_of("\r\n") == std::string_view::npos, "a bare CR or LF");
        Check(line.size() <= 998 || !limit, "a line past 998 characters");
        if (header && line.empty())
            header = false;
        else if (header && line[0] != ' ' && line[0] != '\t')
        {
            const size_t colon = line.find(": ");
            Check(colon != std::string_view::npos && colon > 0, "a header line that is no field");
            for (const char c : line.substr(0, colon))
                Check(c > 32 && c < 127 && c != ':', "a field name out of its characters");
            subjects += line.substr(0, colon) == "Subject";
        }
        at = end + 2;
    }
    Check(subjects == 1, "not exactly one Subject field");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = []
    {
        SetAnsiCodePage(1252);
        return true;
    }();
    (void)ready;
    std::vector<WString> fields;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (fields.size() < 8)
    {
        const size_t nul = rest.find('\0');
        fields.push_back(Utf8ToWide(rest.substr(0, nul)));
        if (nul == std::string_view::npos)
            break;
        rest.remove_prefix(nul + 1);
    }
    fields.resize(8);
    const WString& subject = fields[0];

    CXvrSMTPMessage message;
    message.m_sSubject = subject;
    message.m_From = CXvrSMTPAddress(fields[1], fields[2]);
    message.m_To = CXvrSMTPAddress::ParseMultiple(fields[3]);
    message.m_CC = CXvrSMTPAddress::ParseMultiple(fields[4]);
    CheckAddresses(message.m_To);
    CheckAddresses(message.m_CC);
    CheckAddresses({message.m_From, CXvrSMTPAddress::Parse(fields[3])});
    const auto& encodings = CEmailsConfigurationModel::GetEncodings();
    const size_t pick = fields[7].empty() ? 0 : size_t(fields[7][0]) % encodings.size();
    message.m_sCharset = WideToUtf8(encodings[pick].charset);
    message.m_Priority = int(pick % 4);
    if (pick % 2)
        message.AddHTMLBody(fields[5], u"", "multipart/mixed");
    else
        message.AddTextBody(fields[5], "multipart/mixed");
    if (!fields[6].empty())
    {
        CXvrSMTPBodyPart part;
        part.SetName(fields[6]);
        part.SetRawBody(WideToUtf8(fields[5]));
        // An enclosed message goes unencoded: its lines must come out well
        // formed too.
        if (pick % 3 == 0)
            part.SetContentType("message/rfc822");
        message.AddBodyPart(std::move(part));
    }

    // Addresses and names of files are the user's to keep short (an address
    // cannot be folded); every other line is held to the limit whatever the
    // fields hold.
    bool addressesShort = true;
    for (const auto* list : {&message.m_To, &message.m_CC})
        for (const CXvrSMTPAddress& a : *list)
            addressesShort = addressesShort && a.GetRegularFormat().size() < 900;
    addressesShort = addressesShort && message.m_From.GetRegularFormat().size() < 900 &&
                     fields[6].size() < 200;
    for (const bool forSending : {true, false})
    {
        const std::string text = message.GenerateMessage(forSending);
        CheckWellFormed(text, addressesShort);
        if (forSending || HasLoneSurrogate(subject) || subject.size() > 2000)
            continue;
        MemoryStream stream(text);
        EmailMessage reader;
        Check(reader.Parse(&stream), "the written message cannot be read");
        Check(reader.GetSubject() == AsHeaderText(subject), "the subject does not read back");
    }
    return 0;
}
