/*
 * Speaks the client's side of SMTP over one socket. Connect takes the session through the
 * greeting, EHLO, an optional STARTTLS with a second EHLO and the logon, in that order, and
 * SendMessage needs a session that got through all of it. Both rest on Command, which sends one
 * line and reads one whole reply; it returns true for a refusal too, so callers must look at the
 * reply code. Greet records the server's extensions in m_capabilities, and LogOn and SendMessage
 * choose by them. The reason for a failure is kept in m_sLastError, which Fail also writes to the
 * log.
 */
#include "email/XvrSMTPConnection.h"

#include "base/Base64.h"
#include "base/LogManager.h"
#include "email/Ntlm.h"
#include "platform/DialUp.h"
#include "platform/MxLookup.h"
#include "platform/OpenSslLibrary.h"
#include "platform/SecretText.h"
#include "platform/Utf8.h"

#include <algorithm>

#include <string.h>
#include <unistd.h>

namespace
{
// A reply line may be long (RFC 5321 asks for 512); a whole reply, every
// line of a long EHLO list together, stays far below what a flood would be.
constexpr size_t kMaxReplyLine = 4096;
constexpr size_t kMaxReply = 65536;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

std::string LocalName()
{
    // The array starts as zeros and the call is offered one byte less, so the name ends in a zero
    // even when it is cut short.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == 0)
        return "localhost";
    // A host name with other characters, such as an underscore, is replaced by "localhost" as a
    // whole.
    for (const char* p = name; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
              *p == '.' || *p == '-'))
            return "localhost";
    return name;
}

// An envelope address: printable ASCII or UTF-8 without blanks, brackets or
// line breaks, so it cannot end its command early.
bool IsEnvelopeAddress(const std::string& address)
{
    if (address.empty())
        return false;
    for (const char c : address)
        if (uint8_t(c) <= 0x20 || c == 0x7F || c == '<' || c == '>')
            return false;
    return true;
}

// The bytes are overwritten before the string is cleared, because clear alone leaves them in the
// buffer. explicit_bzero is a call the compiler may not drop as a dead store.
void WipeBytes(std::string& text)
{
    if (!text.empty())
        ::explicit_bzero(text.data(), text.size());
    text.clear();
}

// The CRAM-MD5 answer: the user, a space and the HMAC-MD5 of the challenge
// under the password, in lower-case hex.
std::string CramMd5(const std::string& user, const std::string& password,
                    const std::string& challenge)
{
    const OpenSslApi* api = LoadOpenSslApi();
    if (!api)
        return std::string();
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (!api->EVP_Q_mac(nullptr, "HMAC", nullptr, "MD5", nullptr, password.data(), password.size(),
                        reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(),
                        mac, sizeof mac, &length))
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string answer = user + " ";
    // High half of the byte first: 0xA7 becomes "a7".
    for (size_t i = 0; i < length; ++i)
        answer += kHex[mac[i] >> 4], answer += kHex[mac[i] & 15];
    ::explicit_bzero(mac, sizeof mac);
    return answer;
}

// The message as DATA carries it: CR LF lines, a line that starts with "."
// gets a second one, and the closing "." line.
std::string DotStuffed(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 64 + 8);
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (lineStart && c == '.')
            out += '.';
        // CR LF, a lone CR and a lone LF each become one CR LF. The text "a\n.b" goes out as the
        // lines "a", "..b" and ".".
        if (c == '\r' || c == '\n')
        {
            out += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lineStart = true;
            continue;
        }
        out += c;
        lineStart = false;
    }
    // The closing "." must stand on a line of its own, so text without a final line break gets
    // one.
    if (!lineStart)
        out += "\r\n";
    return out + ".\r\n";
}
} // namespace

CXvrSMTPConnection::CXvrSMTPConnection() = default;

CXvrSMTPConnection::~CXvrSMTPConnection()
{
    Disconnect(true);
}

// The result is always false, so callers can return the call itself. Passing m_sLastError is
// allowed: the assignment is then to itself and changes nothing.
bool CXvrSMTPConnection::Fail(const std::string& reason)
{
    m_sLastError = reason;
    LogLine(u"SMTP " + Utf8ToWide(m_sServer) + u": " + Utf8ToWide(reason), LOG_ERROR);
    return false;
}

// Collects lines until one has a blank after its code, or nothing at all: "250-SIZE" goes on, "250
// OK" ends the reply. Each line is stored with a single "\n", which the parsing in Greet and LogOn
// relies on. A failure only sets m_sLastError; logging is left to the caller.
bool CXvrSMTPConnection::ReadReply(int& code, std::string& reply)
{
    reply.clear();
    code = 0;
    for (;;)
    {
        std::string line, error;
        if (!m_socket.ReadLine(line, kMaxReplyLine, error))
        {
            m_sLastError = error;
            return false;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.size() < 3 || !std::isdigit(uint8_t(line[0])) ||
            !std::isdigit(uint8_t(line[1])) || !std::isdigit(uint8_t(line[2])) ||
            (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
        {
            m_sLastError = "the server's reply makes no sense";
            return false;
        }
        // Three digits were checked above, so the conversion cannot throw.
        const int lineCode = std::stoi(line.substr(0, 3));
        // All lines of one reply must carry the same code; 0 stands for no line read yet.
        if (code != 0 && lineCode != code)
        {
            m_sLastError = "the server's reply makes no sense";
            return false;
        }
        code = lineCode;
        reply += line + "\n";
        // Bounds the sum of the lines, as a server could send continuation lines without end.
        if (reply.size() > kMaxReply)
        {
            m_sLastError = "the server's reply is too long";
            return false;
        }
        if (line.size() == 3 || line[3] == ' ')
            return true;
    }
}

// The line break is added here, so the command must not contain one. With secret set, the error
// text names the step and not the line, since m_sLastError can end up in the log.
bool CXvrSMTPConnection::Command(const std::string& command, int& code, std::string& reply,
                                 bool secret)
{
    std::string error;
    if (!m_socket.SendAll(command + "\r\n", error))
    {
        m_sLastError = (secret ? std::string("sending the logon") : command) + ": " + error;
        return false;
    }
    if (!ReadReply(code, reply))
    {
        m_sLastError = (secret ? std::string("the logon") : command) + ": " + m_sLastError;
        return false;
    }
    return true;
}

bool CXvrSMTPConnection::Greet(const std::string& host)
{
    int code = 0;
    std::string reply;
    const std::string local = LocalName();
    // Extensions learned on an earlier connection, or before TLS began, must not count for this
    // greeting.
    m_capabilities.clear();
    if (!Command("EHLO " + local, code, reply))
        return false;
    // A server that refuses EHLO gets the older HELO. The capabilities then stay empty, so
    // STARTTLS, DSN and 8BITMIME count as not offered.
    if (code != 250)
    {
        if (!Command("HELO " + local, code, reply))
            return false;
        if (code != 250)
            return Fail("HELO refused: " + reply.substr(0, reply.find('\n')));
        return true;
    }
    // Every line after the first names an extension.
    size_t at = reply.find('\n');
    while (at != std::string::npos && at + 1 < reply.size())
    {
        // at stands on the line break before the line to read. The reply ends in a line break, so
        // end is found for each line.
        const size_t end = reply.find('\n', at + 1);
        const std::string line = reply.substr(at + 1, end - at - 1);
        if (line.size() > 4)
        {
            const std::string extension = Upper(line.substr(4));
            // The line is kept whole, and its parts are added for lookup. "AUTH PLAIN LOGIN" also
            // gives "AUTH PLAIN" and "AUTH LOGIN"; "SIZE 1000" also gives "SIZE". The first four
            // characters, the code and its separator, were cut off.
            m_capabilities.insert(extension);
            // "AUTH A B" and the old "AUTH=A B" both list mechanisms.
            if (extension.rfind("AUTH", 0) == 0 && extension.size() > 5)
            {
                size_t from = 5;
                while (from < extension.size())
                {
                    size_t to = extension.find(' ', from);
                    if (to == std::string::npos)
                        to = extension.size();
                    if (to > from)
                        m_capabilities.insert("AUTH " + extension.substr(from, to - from));
                    from = to + 1;
                }
            }
            else
                m_capabilities.insert(extension.substr(0, extension.find(' ')));
        }
        at = end;
    }
    return true;
}

bool CXvrSMTPConnection::LogOn(int method, const std::string& user, const std::string& password)
{
    if (method == AUTH_NONE)
        return true;
    // The first match wins: a server that lists both PLAIN and CRAM-MD5 gets CRAM-MD5, which does
    // not send the password itself.
    if (method == AUTH_AUTO)
    {
        if (m_capabilities.count("AUTH CRAM-MD5"))
            method = AUTH_CRAM_MD5;
        else if (m_capabilities.count("AUTH LOGIN"))
            method = AUTH_LOGIN;
        else if (m_capabilities.count("AUTH PLAIN"))
            method = AUTH_PLAIN;
        else if (m_capabilities.count("AUTH NTLM"))
            method = AUTH_NTLM;
        else if (m_capabilities.count("AUTH"))
            return Fail("the server offers no logon method known here");
        else
            return true; // the server asks for no logon
    }
    // Decided before a byte of the logon is sent: PLAIN and LOGIN carry the
    // password itself, CRAM-MD5 and NTLM what it can be guessed from offline.
    if (!m_socket.IsTls() && !m_bPlainTextLogon)
        return Fail("no logon over a connection without encryption: choose STARTTLS or "
                    "SSL/TLS, or allow logon without encryption in the configuration");
    if (method == AUTH_NTLM && user.empty())
        return Fail("NTLM logon needs a user name");
    // Each step sends one line and wants one reply code. What the server
    // says after a logon line is never kept: it could repeat what was sent.
    int code = 0;
    std::string reply;
    bool lost = false;
    // Takes the line by value so that it can wipe its own copy after sending. The lost flag tells
    // a broken exchange from a refusal, which give different errors below. Steps joined with &&
    // stop at the first failure, so LOGIN sends no password once the user name is refused.
    auto step = [&](std::string line, int expected)
    {
        const bool sent = Command(line, code, reply, true);
        WipeBytes(line);
        lost = !sent;
        return sent && code == expected;
    };
    bool done = false;
    std::string challenge;
    switch (method)
    {
    case AUTH_PLAIN:
        // Zero bytes separate three parts: an empty identity, the user and the password. They are
        // built as one-character strings because a "\0" literal would be taken as empty text.
        done = step("AUTH PLAIN " + Base64Encode(std::string(1, '\0') + user + std::string(1, '\0') +
                                                 password),
                    235);
        break;
    case AUTH_LOGIN:
        done = step("AUTH LOGIN", 334) && step(Base64Encode(user), 334) &&
               step(Base64Encode(password), 235);
        break;
    case AUTH_CRAM_MD5:
        if (step("AUTH CRAM-MD5", 334))
        {
            // Skips "334 " and takes the rest of the first line. A bare "334" is four characters
            // with its line break, so the cut starts at the end of the string and gives an empty
            // challenge.
            challenge = Base64Decode(reply.substr(4, reply.find('\n') - 4));
            done = step(Base64Encode(CramMd5(user, password, challenge)), 235);
        }
        break;
    case AUTH_NTLM:
        // The first 334 carries no challenge (some servers say "NTLM
        // supported" there); the second one does.
        if (step("AUTH NTLM", 334) && step(Base64Encode(NtlmNegotiateMessage()), 334))
        {
            challenge = Base64Decode(reply.substr(4, reply.find('\n') - 4));
            WString secret = Utf8ToWide(password);
            NtlmCredentials credentials = SplitNtlmUser(Utf8ToWide(user), secret);
            std::string answer, why;
            const bool made = NtlmAuthenticateMessage(challenge, credentials, answer, why);
            // Both wide copies of the password are wiped before the result is looked at, so
            // success and failure are covered alike. The size is in bytes, hence the factor.
            for (WString* text : {&secret, &credentials.password})
                if (!text->empty())
                    ::explicit_bzero(text->data(), text->size() * sizeof(WChar));
            if (!made)
            {
                // The exchange is left unfinished: "*" cancels it.
                int ignored = 0;
                std::string ignoredReply;
                Command("*", ignored, ignoredReply, true);
                WipeBytes(reply);
                return Fail(why);
            }
            done = step(Base64Encode(answer), 235);
            WipeBytes(answer);
        }
        break;
    default:
        return Fail("unknown logon method " + std::to_string(method));
    }
    WipeBytes(reply);
    if (done)
        return true;
    // Command has already put the cause into m_sLastError; no useful reply code exists in this
    // case.
    if (lost)
        return Fail(m_sLastError);
    return Fail("logon refused (" + std::to_string(code) + ")");
}

bool CXvrSMTPConnection::Connect(const WString& server, int authenticationMethod,
                                 const WString& userName, const WString& password, int port,
                                 int connectionType)
{
    // The object can be used again: a session still open is ended first.
    Disconnect(true);
    m_sLastError.clear();
    // Set before the first possible Fail, which puts this name into the log line.
    m_sServer = WideToUtf8(server) + ":" + std::to_string(port);
    const std::string host = WideToUtf8(server);
    // The port is checked before it is narrowed to 16 bits, where 65537 would turn into 1.
    if (host.empty() || host.find_first_of(" \r\n") != std::string::npos || port < 1 ||
        port > 65535)
        return Fail("no server to connect to");
    m_socket.SetTimeout(m_nTimeout);
    std::string error;
    if (!m_socket.Connect(host, uint16_t(port), WideToUtf8(m_sBoundAddress), error))
        return Fail(error);
    // Here TLS starts before any SMTP: the server's greeting already arrives encrypted, so it must
    // not be read earlier.
    if (connectionType == SSL_TLS && !m_socket.StartTls(host, error))
    {
        m_socket.Close();
        return Fail(error);
    }
    int code = 0;
    std::string reply;
    if (!ReadReply(code, reply) || code != 220)
    {
        // A complete or partial reply with another code counts as a refusal, so "554 busy" gives
        // "refused the connection (554)". With no code, or with 220 on a reply that broke off, the
        // read error is reported.
        const std::string reason = code && code != 220 ? "the server refused the connection (" +
                                                             std::to_string(code) + ")"
                                                       : "no greeting: " + m_sLastError;
        m_socket.Close();
        return Fail(reason);
    }
    if (!Greet(host))
    {
        m_socket.Close();
        return Fail(m_sLastError);
    }
    if (connectionType == STARTTLS)
    {
        // STARTTLS was asked for, so a server without it ends the attempt; the session does not go
        // on unencrypted.
        if (!m_capabilities.count("STARTTLS"))
        {
            Disconnect(true);
            return Fail("the server offers no STARTTLS");
        }
        // The order of the tests matters: the handshake may begin only after the server has
        // answered 220.
        if (!Command("STARTTLS", code, reply) || code != 220 || !m_socket.StartTls(host, error))
        {
            const std::string reason = error.empty() ? "STARTTLS failed: " + m_sLastError : error;
            m_socket.Close();
            return Fail(reason);
        }
        // What the server said before encryption no longer counts, and it may offer other logon
        // methods now, so the greeting is repeated.
        if (!Greet(host))
        {
            m_socket.Close();
            return Fail(m_sLastError);
        }
    }
    std::string user = WideToUtf8(userName);
    std::string secret = WideToUtf8(password);
    const bool loggedOn = LogOn(authenticationMethod, user, secret);
    // Wiped whether or not the logon worked, before either way out.
    WipeBytes(user);
    WipeBytes(secret);
    if (!loggedOn)
    {
        Disconnect(true);
        return false;
    }
    // Also set when LogOn let the session through without a logon, for example with AUTH_NONE.
    m_bLoggedOn = true;
    return true;
}

// Does no harm on a connection that is already closed: QUIT is skipped, and the socket is closed
// and the flag cleared again.
void CXvrSMTPConnection::Disconnect(bool gracefully)
{
    if (gracefully && m_socket.IsOpen())
    {
        // A short wait: a server that does not answer QUIT is left anyway.
        m_socket.SetTimeout(std::min(m_nTimeout, 5000));
        int code = 0;
        std::string reply;
        std::string error;
        if (m_socket.SendAll("QUIT\r\n", error))
            ReadReply(code, reply);
    }
    m_socket.Close();
    m_bLoggedOn = false;
}

// Addresses are checked and the message is generated before the first command, so a message that
// cannot be sent leaves the session untouched. Later, a refusal resets the transaction and keeps
// the connection, while a broken exchange closes it.
bool CXvrSMTPConnection::SendMessage(const CXvrSMTPMessage& message)
{
    if (!IsConnected())
        return Fail("not connected");
    if (!message.GetAttachmentErrors().empty())
        return Fail(message.GetAttachmentErrors()[0].Describe());
    const std::string from = WideToUtf8(message.m_From.m_sEmailAddress);
    if (!IsEnvelopeAddress(from))
        return Fail("no usable sender address");
    std::vector<std::string> recipients;
    // To, Cc and Bcc are alike in the envelope. One unusable address stops the whole message, so
    // nobody gets it while others are left out.
    for (const auto* list : {&message.m_To, &message.m_CC, &message.m_BCC})
        for (const CXvrSMTPAddress& a : *list)
        {
            const std::string address = WideToUtf8(a.m_sEmailAddress);
            if (!IsEnvelopeAddress(address))
                return Fail("not a usable recipient address: \"" + address + "\"");
            recipients.push_back(address);
        }
    if (recipients.empty())
        return Fail("the message has no recipient");

    // Notifications ride on the envelope only where the server offers them.
    const bool dsn = message.m_bDSNSpecified && m_capabilities.count("DSN");
    std::string mail = "MAIL FROM:<" + from + ">";
    // An attached message goes in 8 bits only to a server that takes them,
    // and then the envelope says so (RFC 6152).
    const std::string data = message.GenerateMessage(true, m_capabilities.count("8BITMIME") > 0);
    // Looks at the bytes actually produced, so a pure ASCII message goes without the parameter
    // even to a server that offers it.
    if (std::any_of(data.begin(), data.end(), [](char c) { return uint8_t(c) >= 0x80; }))
        mail += " BODY=8BITMIME";
    std::string notify;
    if (dsn)
    {
        mail += message.m_DSNReturnType == CXvrSMTPMessage::ReturnFullMessage ? " RET=FULL"
                                                                              : " RET=HDRS";
        const uint32_t kinds = message.m_dwDSN;
        if (kinds & CXvrSMTPMessage::DSN_SUCCESS)
            notify += ",SUCCESS";
        if (kinds & CXvrSMTPMessage::DSN_FAILURE)
            notify += ",FAILURE";
        if (kinds & CXvrSMTPMessage::DSN_DELAY)
            notify += ",DELAY";
        // Drops the leading comma: success and delay give " NOTIFY=SUCCESS,DELAY", and no kind at
        // all gives "NEVER". Without dsn the text stays empty and adds nothing to the recipient
        // commands.
        notify = " NOTIFY=" + (notify.empty() ? std::string("NEVER") : notify.substr(1));
    }
    int code = 0;
    std::string reply;
    // Builds the reason from the server's first line, as in "(550 no such user)", then sends RSET
    // so that the next message starts afresh. Fail comes last because a failing RSET overwrites
    // m_sLastError.
    auto refuse = [&](const std::string& what)
    {
        const std::string reason = what + " (" + std::to_string(code) + " " +
                                   reply.substr(code ? 4 : 0, reply.find('\n') - (code ? 4 : 0)) +
                                   ")";
        std::string error;
        int ignored = 0;
        std::string ignoredReply;
        if (m_socket.IsOpen())
            Command("RSET", ignored, ignoredReply);
        return Fail(reason);
    };
    // After a failed send or read it is unknown where the server stands in the exchange, so the
    // socket is closed without RSET or QUIT.
    auto lost = [&]
    {
        const std::string reason = m_sLastError;
        m_socket.Close();
        m_bLoggedOn = false;
        return Fail(reason);
    };
    if (!Command(mail, code, reply))
        return lost();
    if (code != 250)
        return refuse("the sender was refused");
    for (const std::string& to : recipients)
    {
        if (!Command("RCPT TO:<" + to + ">" + notify, code, reply))
            return lost();
        // 251 is also an acceptance: the server will forward the mail. Any other code abandons the
        // message before DATA, so the recipients accepted so far get nothing either.
        if (code != 250 && code != 251)
            return refuse("the recipient " + to + " was refused");
    }
    if (!Command("DATA", code, reply))
        return lost();
    if (code != 354)
        return refuse("DATA was refused");
    std::string error;
    // Sent past Command, because the stuffed text brings its own line ends and closing "." line.
    if (!m_socket.SendAll(DotStuffed(data), error))
    {
        m_sLastError = "sending the message: " + error;
        return lost();
    }
    // The server has taken the message only once it answers 250. If the connection breaks here, it
    // may or may not have done so, and a caller that sends again risks a second copy.
    if (!ReadReply(code, reply))
        return lost();
    if (code != 250)
        return refuse("the message was refused");
    return true;
}

// The two lists run in parallel: hosts[i] belongs to preferences[i], in the order LookupMx
// returned them. Both are cleared first, so a failed lookup leaves them empty.
bool CXvrSMTPConnection::MXLookup(const WString& domain, std::vector<WString>& hosts,
                                  std::vector<uint16_t>& preferences, int& error)
{
    hosts.clear();
    preferences.clear();
    std::vector<MxRecord> records;
    if (!LookupMx(WideToUtf8(domain), records, error))
        return false;
    for (const MxRecord& r : records)
    {
        hosts.push_back(Utf8ToWide(r.host));
        preferences.push_back(r.preference);
    }
    return true;
}

bool CXvrSMTPConnection::ConnectToInternet()
{
    // The leading :: selects the global function; without it the method would call itself without
    // end.
    return ::ConnectToInternet();
}
