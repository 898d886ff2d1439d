// The SMTP client against aiosmtpd on 127.0.0.1 (plain, STARTTLS, TLS from
// the start, each logon method with NTLMv2 checked by the server, delivery
// and read notifications), against servers that misbehave (around STARTTLS
// too), the refusal of a logon in the clear, and the MX lookup against a DNS
// responder.
#include "email/MimeMessage.h"
#include "email/XvrSMTPConnection.h"

#include "base/Base64.h"
#include "base/LogManager.h"
#include "platform/MxLookup.h"
#include "platform/TlsSocket.h"
#include "platform/Utf8.h"
#include "tests/support/SmtpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>

namespace
{
// Drives the mail client from outside and compares two sides of the same session: what the
// connection reports through its return values and GetLastError, and what the server recorded as
// mails, log lines and counts. In the delivery tests a server starts first, since its port and
// certificate path go into the connection and the trust setting; then come Connect, SendMessage
// and the checks. The trust file and the MX resolver are settings outside the connection objects,
// so a test that changes them has them put back when it ends. A LogCapture beside the connections
// gathers the log for a final search for secrets.
const WString kUser = u"alice";
// The servers here accept this user and password. ExpectNoSecretIn spells both out again in plain
// and encoded form, so a change here needs the same change there, or the search for secrets passes
// without looking for the right text.
const WString kPassword = u"s3cret";

// Every log line of the test, to prove that no secret reaches the log.
class LogCapture : public ILogPublisher
{
public:
    // The log manager is handed a bare pointer, so the object has to be removed again before it
    // dies. The destructor's body runs before m_lock and m_text are destroyed, so the removal
    // comes while both still exist.
    LogCapture() { LogManager::GetInstance().AddPublisher(u"zz-test-capture", this); }
    ~LogCapture() { LogManager::GetInstance().RemovePublisher(u"zz-test-capture"); }
    void Publish(const WString& line, int) override
    {
        // Guards m_text against a line published from another thread while Text() copies it.
        std::lock_guard lock(m_lock);
        m_text += WideToUtf8(line) + "\n";
    }
    std::string Text()
    {
        // Hands out a copy made under the lock, so the caller can search it while further lines
        // arrive.
        std::lock_guard lock(m_lock);
        return m_text;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

// Looks for the password in the forms a logon puts on the wire: as it is, in Base64 as LOGIN sends
// it, and inside the PLAIN answer. That answer is NUL, alice, NUL, password, 1 + 5 + 1 + 6 = 13
// bytes; without the explicit length the string would end at its first NUL and be empty. The user
// name counts in its Base64 form, not in plain.
void ExpectNoSecretIn(const std::string& text)
{
    for (const std::string& secret :
         {std::string("s3cret"), Base64Encode("s3cret"), Base64Encode(std::string("\0alice\0s3cret", 13)),
          Base64Encode("alice")})
        EXPECT_EQ(text.find(secret), std::string::npos) << "a secret in: " << text;
}

// Waits until the server's log holds the text `count` times (30 s at most).
bool QWaitForLog(const FtpServerProcess& server, const std::string& text, size_t count = 1)
{
    // The steady clock keeps the limit at 30 s even if the system time is changed meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // More than `count` matches also end the wait. A test that needs an exact number has to
    // compare Count itself afterwards.
    while (server.Count(text) < count)
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Puts received bytes through the program's own parser: writes them unchanged to a file in
// `folder`, loads that file into `mime` and returns its path. The file name is fixed, so a second
// call with the same folder replaces the first file.
std::string ReadBack(const std::string& data, const std::string& folder, MimeMessage& mime)
{
    const std::string path = folder + "/received.eml";
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before Load opens it.
    std::ofstream(path, std::ios::binary) << data;
    mime.Load(Utf8ToWide(path));
    return path;
}

class SmtpClient : public ::testing::Test
{
protected:
    // Runs also after an ASSERT has left the test early, so no later test inherits a server's
    // certificate as trusted.
    void TearDown() override { SetTlsTrustFile(""); }

    // A message with every kind of content: recipients of the three lists,
    // a subject beyond ASCII, a line that starts with ".", and two files.
    CXvrSMTPMessage Message()
    {
        // All 256 byte values, NUL, CR and LF among them, written twice for 512 bytes. An
        // attachment handled as text, or cut at a NUL, would not come back equal.
        std::string binary;
        for (int i = 0; i < 256; ++i)
            binary.push_back(char(i));
        m_tmp.File("all-bytes.bin", binary + binary);
        // Bare LF, CRLF and trailing spaces in one file: a sender that tidied line ends or blanks
        // would change the bytes the receiving side compares.
        m_tmp.File("notes.txt", "  keep my spaces  \nand\r\nmy line ends\n");
        CXvrSMTPMessage message;
        message.m_From = CXvrSMTPAddress(u"Sender Name", u"sender@example.org");
        // The comma stands inside quotes, so this has to stay one recipient. Split at it, the
        // envelope would hold more than the three addresses the tests expect.
        message.m_To = CXvrSMTPAddress::ParseMultiple(u"\"Doe, Ann\" <ann@example.org>");
        message.m_CC = CXvrSMTPAddress::ParseMultiple(u"cc@example.org");
        message.m_BCC = CXvrSMTPAddress::ParseMultiple(u"hidden@example.org");
        message.m_sSubject = u"Grüße — Привет";
        message.m_sCharset = "utf-8";
        message.m_sXMailer.clear();
        message.m_Priority = CXvrSMTPMessage::HighPriority;
        // In SMTP a line with a single dot ends the message, so a leading dot has to be doubled on
        // the way out and removed on arrival. Sent raw, the fourth line here would end the mail
        // and "Bye" would reach the server as a command.
        message.AddTextBody(u"Hello,\r\n.a line with a dot\r\n..two dots\r\n.\r\nBye", "multipart/mixed");
        // Takes both paths in one string, parted by a semicolon with blanks around it, which must
        // not become part of the file names.
        EXPECT_TRUE(message.AddMultipleAttachments(Utf8ToWide(m_tmp.Path("all-bytes.bin")) + u" ; " +
                                                   Utf8ToWide(m_tmp.Path("notes.txt"))));
        return message;
    }

    TempTree m_tmp;
};

// Sends 3 connection types x 6 logon methods x 2 kinds of notification = 36 messages. One server
// serves the 12 messages of a connection type, and each is checked both as raw text and after
// parsing.
TEST_F(SmtpClient, SendsOverEveryConnectionTypeAndLogonWithNotifications)
{
    LogCapture log;
    struct Form
    {
        const char* name;
        int type;
    } const forms[] = {{"plain", CXvrSMTPConnection::PlainText},
                       {"starttls", CXvrSMTPConnection::STARTTLS},
                       {"tls", CXvrSMTPConnection::SSL_TLS}};
    const int methods[] = {CXvrSMTPConnection::AUTH_NONE,     CXvrSMTPConnection::AUTH_LOGIN,
                           CXvrSMTPConnection::AUTH_PLAIN,    CXvrSMTPConnection::AUTH_CRAM_MD5,
                           CXvrSMTPConnection::AUTH_NTLM,     CXvrSMTPConnection::AUTH_AUTO};
    for (const Form& form : forms)
    {
        SmtpServer server(form.name, "dsn,ntlm");
        ASSERT_TRUE(server.Start()) << server.Log();
        // Has to come before Connect: without this certificate the STARTTLS and TLS connections
        // would be turned down as untrusted.
        SetTlsTrustFile(server.CertPath());
        // Messages() returns all mails since the server started, so the count goes up by one per
        // round and the newest mail is the last element.
        size_t expected = 0;
        for (const int method : methods)
            for (const bool dsn : {true, false})
            {
                SCOPED_TRACE(std::string(form.name) + " logon " + std::to_string(method) +
                             (dsn ? " DSN" : " MDN"));
                CXvrSMTPMessage message = Message();
                // The two requests travel differently. A delivery notification is a matter for the
                // servers and goes into the envelope as RET and NOTIFY parameters; a read
                // notification is a header for the recipient's mail program.
                if (dsn)
                {
                    message.m_bDSNSpecified = true;
                    message.m_dwDSN = CXvrSMTPMessage::DSN_SUCCESS | CXvrSMTPMessage::DSN_FAILURE;
                    message.m_DSNReturnType = CXvrSMTPMessage::ReturnHeadersOnly;
                }
                else
                    message.m_DispositionNotificationTo.push_back(message.m_From);
                CXvrSMTPConnection connection;
                connection.SetTimeout(10000);
                // Over plain text only as the user allowed it.
                connection.SetPlainTextLogon(form.type == CXvrSMTPConnection::PlainText);
                ASSERT_TRUE(connection.Connect(u"127.0.0.1", method, kUser, kPassword,
                                               server.Port(), form.type))
                    << connection.GetLastError();
                ASSERT_TRUE(connection.SendMessage(message)) << connection.GetLastError();
                connection.Disconnect(true);
                const std::vector<ReceivedMail> mails = server.Messages();
                ASSERT_EQ(mails.size(), ++expected);
                const ReceivedMail& mail = mails.back();
                EXPECT_EQ(mail.tls, form.type != CXvrSMTPConnection::PlainText);
                // The name and password are passed to Connect in every round, so the empty login
                // for AUTH_NONE shows that they are ignored there.
                EXPECT_EQ(mail.login, method == CXvrSMTPConnection::AUTH_NONE ? "" : "alice");
                // The recorded form is the address, a blank, then the parameters. The bare
                // trailing blank therefore says that no parameter was sent at all.
                EXPECT_EQ(mail.mailFrom, dsn ? "<sender@example.org> RET=HDRS" : "<sender@example.org> ");
                const std::string notify = dsn ? " NOTIFY=SUCCESS,FAILURE" : " ";
                // The envelope holds the three lists in the order To, Cc, Bcc, each address with
                // its own NOTIFY parameter.
                EXPECT_EQ(mail.rcptTo,
                          (std::vector<std::string>{"<ann@example.org>" + notify,
                                                    "<cc@example.org>" + notify,
                                                    "<hidden@example.org>" + notify}));
                // Bcc only in the envelope; no mailer line.
                EXPECT_EQ(mail.data.find("hidden@example.org"), std::string::npos);
                EXPECT_EQ(mail.data.find("Bcc:"), std::string::npos);
                // Message() cleared m_sXMailer, and an empty value has to leave the header out
                // instead of sending it blank.
                EXPECT_EQ(mail.data.find("X-Mailer"), std::string::npos);
                EXPECT_EQ(mail.data.find("Disposition-Notification-To: \"Sender Name\""),
                          std::string::npos);
                // The header has to be there exactly when no delivery notification was asked for;
                // the comparison with !dsn covers both directions in one check.
                EXPECT_EQ(mail.data.find("Disposition-Notification-To: Sender Name "
                                         "<sender@example.org>") != std::string::npos,
                          !dsn);
                // With the line breaks on both sides the match has to be a whole header line, not
                // a piece of another one.
                EXPECT_NE(mail.data.find("\r\nX-Priority: 1\r\n"), std::string::npos);

                MimeMessage mime;
                ReadBack(mail.data, m_tmp.Root(), mime);
                EXPECT_EQ(mime.m_strSubject, u"Grüße — Привет");
                // The quotes needed on the wire are gone after parsing, and the name with its
                // comma is still a single entry.
                EXPECT_EQ(mime.m_vecTo, std::vector<WString>{u"Doe, Ann <ann@example.org>"});
                // The dots are back as they were written. The message text gains one line break at
                // its end, so "Bye" comes back as "Bye\r\n".
                EXPECT_EQ(mime.m_strBodyText,
                          u"Hello,\r\n.a line with a dot\r\n..two dots\r\n.\r\nBye\r\n");
                ASSERT_EQ(mime.m_vecAttachmentNames,
                          (std::vector<WString>{u"all-bytes.bin", u"notes.txt"}));
                std::string bytes, type;
                ASSERT_TRUE(mime.GetMessage()->ExtractAttachment(u"all-bytes.bin", bytes, type));
                std::string all;
                // Rebuilds the 512 bytes of the file: i & 255 starts again at 0 when i reaches
                // 256.
                for (int i = 0; i < 512; ++i)
                    all.push_back(char(i & 255));
                EXPECT_EQ(bytes, all);
                ASSERT_TRUE(mime.GetMessage()->ExtractAttachment(u"notes.txt", bytes, type));
                EXPECT_EQ(bytes, "  keep my spaces  \nand\r\nmy line ends\n");
            }
    }
    ExpectNoSecretIn(log.Text());
}

TEST_F(SmtpClient, FailuresSayWhyAndLogNoSecret)
{
    LogCapture log;
    // Besides serving two cases itself, this server lends its certificate as the trust file to
    // each case that has `trust` set.
    SmtpServer tls("tls", "auth");
    SmtpServer plain("plain", "nocram,auth");
    ASSERT_TRUE(tls.Start()) << tls.Log();
    ASSERT_TRUE(plain.Start()) << plain.Log();
    ScriptedSmtpServer stall, drop, flood, garbage, nottls;
    ASSERT_TRUE(stall.Start("stall"));
    ASSERT_TRUE(drop.Start("drop"));
    ASSERT_TRUE(flood.Start("flood"));
    ASSERT_TRUE(garbage.Start("garbage"));
    ASSERT_TRUE(nottls.Start("nottls"));
    // One failing Connect per row: where it goes, how it logs on, and the piece of text
    // GetLastError must hold. The password is a column of its own because two rows need a wrong
    // one.
    struct Case
    {
        const char* what;
        int port;
        int method;
        const WString password;
        int type;
        bool trust;
        const char* reason; // in GetLastError
    } const cases[] = {
        {"a wrong password", plain.Port(), CXvrSMTPConnection::AUTH_LOGIN, u"wrong",
         CXvrSMTPConnection::PlainText, true, "logon refused (535)"},
        {"a wrong password, CRAM-MD5", tls.Port(), CXvrSMTPConnection::AUTH_CRAM_MD5, u"wrong",
         CXvrSMTPConnection::SSL_TLS, true, "logon refused (535)"},
        {"an untrusted certificate", tls.Port(), CXvrSMTPConnection::AUTH_PLAIN, kPassword,
         CXvrSMTPConnection::SSL_TLS, false, "certificate not trusted"},
        {"no STARTTLS offered", plain.Port(), CXvrSMTPConnection::AUTH_PLAIN, kPassword,
         CXvrSMTPConnection::STARTTLS, true, "offers no STARTTLS"},
        {"NTLM not offered", plain.Port(), CXvrSMTPConnection::AUTH_NTLM, kPassword,
         CXvrSMTPConnection::PlainText, true, "logon refused (504)"},
        {"CRAM-MD5 not offered", plain.Port(), CXvrSMTPConnection::AUTH_CRAM_MD5, kPassword,
         CXvrSMTPConnection::PlainText, true, "logon refused (504)"},
        {"a server that never greets", stall.Port(), CXvrSMTPConnection::AUTH_NONE, kPassword,
         CXvrSMTPConnection::PlainText, true, "timed out"},
        {"a 10 MB greeting", flood.Port(), CXvrSMTPConnection::AUTH_NONE, kPassword,
         CXvrSMTPConnection::PlainText, true, "too long"},
        {"garbage", garbage.Port(), CXvrSMTPConnection::AUTH_NONE, kPassword,
         CXvrSMTPConnection::PlainText, true, "makes no sense"},
        {"a failed TLS handshake", nottls.Port(), CXvrSMTPConnection::AUTH_NONE, kPassword,
         CXvrSMTPConnection::SSL_TLS, true, "TLS handshake failed"},
        {"a closed port", 1, CXvrSMTPConnection::AUTH_NONE, kPassword,
         CXvrSMTPConnection::PlainText, true, "cannot connect"},
    };
    for (const Case& c : cases)
    {
        // For the row without trust the server is the same and only the setting differs, so the
        // refusal can come from nothing but the certificate check.
        SetTlsTrustFile(c.trust ? tls.CertPath() : "");
        CXvrSMTPConnection connection;
        // Kept far below the 10 s limit checked further down, because the server that never greets
        // ends just by this timeout.
        connection.SetTimeout(1500);
        connection.SetPlainTextLogon(true);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(connection.Connect(u"127.0.0.1", c.method, kUser, c.password, c.port, c.type))
            << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
        EXPECT_FALSE(connection.IsConnected());
        EXPECT_NE(connection.GetLastError().find(c.reason), std::string::npos)
            << c.what << ": " << connection.GetLastError();
        // The user's message and the log have to give the same reason, word for word.
        EXPECT_NE(log.Text().find(connection.GetLastError()), std::string::npos) << c.what;
    }

    // Auto detect takes LOGIN where CRAM-MD5 is not offered.
    CXvrSMTPConnection connection;
    connection.SetPlainTextLogon(true);
    ASSERT_TRUE(connection.Connect(u"127.0.0.1", CXvrSMTPConnection::AUTH_AUTO, kUser, kPassword,
                                   plain.Port(), CXvrSMTPConnection::PlainText))
        << connection.GetLastError();
    EXPECT_FALSE(connection.GetCapabilities().count("AUTH CRAM-MD5"));
    EXPECT_TRUE(connection.SendMessage(Message())) << connection.GetLastError();
    // The failed attempts above delivered nothing to this server, so the first mail it holds is
    // the one just sent. With no mail at all, at() throws and the test fails.
    EXPECT_EQ(plain.Messages().at(0).login, "alice");

    // A server that takes the message and drops the line: not sent.
    CXvrSMTPConnection dropped;
    dropped.SetTimeout(3000);
    ASSERT_TRUE(dropped.Connect(u"127.0.0.1", CXvrSMTPConnection::AUTH_NONE, u"", u"", drop.Port(),
                                CXvrSMTPConnection::PlainText));
    EXPECT_FALSE(dropped.SendMessage(Message()));
    EXPECT_NE(dropped.GetLastError().find("closed"), std::string::npos) << dropped.GetLastError();
    // After the line is lost the object must not claim a connection that further messages could be
    // sent over.
    EXPECT_FALSE(dropped.IsConnected());
    ExpectNoSecretIn(log.Text());
}

TEST_F(SmtpClient, LineBreaksInFieldsStartNoHeaderAndNoCommand)
{
    SmtpServer server("plain");
    ASSERT_TRUE(server.Start()) << server.Log();
    CXvrSMTPMessage message = Message();
    // Notifications asked for, but this server offers no DSN: no parameters.
    message.m_bDSNSpecified = true;
    message.m_dwDSN = CXvrSMTPMessage::DSN_FAILURE;
    // Copied raw into the header, this value would end the Subject line after "Hello" and add two
    // header lines, one of them a further recipient.
    message.m_sSubject = u"Hello\r\nBcc: victim@example.org\r\nX-Injected: yes";
    message.m_From = CXvrSMTPAddress(u"Evil\r\nX-Injected: yes", u"sender@example.org");
    // Parsed addresses lose line breaks; one set directly is refused.
    EXPECT_EQ(CXvrSMTPAddress::Parse(u"a@x.org>\r\nRCPT TO:<b@y.org").m_sEmailAddress.find(u'\n'),
              WString::npos);
    CXvrSMTPConnection connection;
    ASSERT_TRUE(connection.Connect(u"127.0.0.1", CXvrSMTPConnection::AUTH_NONE, u"", u"",
                                   server.Port(), CXvrSMTPConnection::PlainText));
    ASSERT_TRUE(connection.SendMessage(message)) << connection.GetLastError();
    CXvrSMTPMessage injected = Message();
    injected.m_To.back().m_sEmailAddress = u"a@x.org>\r\nRCPT TO:<b@y.org";
    EXPECT_FALSE(connection.SendMessage(injected));
    EXPECT_NE(connection.GetLastError().find("not a usable recipient"), std::string::npos);
    const std::vector<ReceivedMail> mails = server.Messages();
    ASSERT_EQ(mails.size(), 1u);
    // Searches with the line break in front: the words may remain inside the Subject or the name,
    // but must not begin a line.
    EXPECT_EQ(mails[0].data.find("\nX-Injected"), std::string::npos);
    EXPECT_EQ(mails[0].data.find("\nBcc:"), std::string::npos);
    EXPECT_EQ(mails[0].rcptTo.size(), 3u);
    // Nothing follows the blank, although a delivery notification was asked for. The same holds
    // for the recipient below.
    EXPECT_EQ(mails[0].mailFrom, "<sender@example.org> ");
    EXPECT_EQ(mails[0].rcptTo[0], "<ann@example.org> ");

    // A file that cannot be read is no reason to send the rest without it.
    CXvrSMTPMessage missing = Message();
    // The failure is reported here and also stays with the message, so a caller who ignores this
    // result is still stopped by SendMessage, which names the file.
    EXPECT_FALSE(missing.AddMultipleAttachments(u"/nonexistent/report.pdf"));
    EXPECT_FALSE(connection.SendMessage(missing));
    EXPECT_NE(connection.GetLastError().find("cannot read the attachment /nonexistent/report.pdf"),
              std::string::npos)
        << connection.GetLastError();
    EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(SmtpClient, StartTlsTakesNothingThatCameBeforeTheHandshake)
{
    LogCapture log;
    struct Case
    {
        const char* scenario;
        const char* reason; // in GetLastError
    } const cases[] = {
        // Lines behind the 220 would pass later for answers that came over TLS.
        {"inject", "the server sent data before the TLS handshake"},
        {"tlsclose", "TLS handshake failed: the server closed the connection"},
        {"tlshangup", "STARTTLS failed: STARTTLS: the server closed the connection"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scenario);
        ScriptedSmtpServer server;
        ASSERT_TRUE(server.Start(c.scenario));
        SetTlsTrustFile(server.CertPath());
        CXvrSMTPConnection connection;
        // Long enough that the reason checked below comes from what the server did and not from a
        // timeout.
        connection.SetTimeout(30000);
        EXPECT_FALSE(connection.Connect(u"127.0.0.1", CXvrSMTPConnection::AUTH_PLAIN, kUser,
                                        kPassword, server.Port(), CXvrSMTPConnection::STARTTLS));
        EXPECT_FALSE(connection.IsConnected());
        EXPECT_NE(connection.GetLastError().find(c.reason), std::string::npos)
            << connection.GetLastError();
        // No handshake over what was injected, and no logon at all.
        EXPECT_TRUE(QWaitForLog(server, "CLOSED")) << server.Log();
        // These two counts expect zero, which a log read too early would also show. The wait for
        // CLOSED above makes sure that the session is over before they are taken.
        EXPECT_EQ(server.Count("TLS up"), 0u) << server.Log();
        EXPECT_EQ(server.Count("CMD AUTH"), 0u) << server.Log();
    }
    ExpectNoSecretIn(log.Text());
}

TEST_F(SmtpClient, NoLogonGoesOverAPlainConnectionUnlessAllowed)
{
    ScriptedSmtpServer server;
    ASSERT_TRUE(server.Start("auth"));
    // CRAM-MD5 and NTLM stand here too: they do not send the password itself, but the rule covers
    // them all the same.
    const int methods[] = {CXvrSMTPConnection::AUTH_PLAIN, CXvrSMTPConnection::AUTH_LOGIN,
                           CXvrSMTPConnection::AUTH_CRAM_MD5, CXvrSMTPConnection::AUTH_NTLM,
                           CXvrSMTPConnection::AUTH_AUTO};
    for (const int method : methods)
    {
        SCOPED_TRACE(method);
        // SetPlainTextLogon is not called, so this checks that a new connection starts with the
        // logon in the clear forbidden.
        CXvrSMTPConnection connection;
        connection.SetTimeout(30000);
        EXPECT_FALSE(connection.Connect(u"127.0.0.1", method, kUser, kPassword, server.Port(),
                                        CXvrSMTPConnection::PlainText));
        EXPECT_NE(connection.GetLastError().find("no logon over a connection without encryption"),
                  std::string::npos)
            << connection.GetLastError();
    }
    // Each connection ended with QUIT, and not one AUTH came.
    EXPECT_TRUE(QWaitForLog(server, "CMD QUIT", std::size(methods))) << server.Log();
    EXPECT_EQ(server.Count("CMD AUTH"), 0u) << server.Log();

    // Allowed, the logon is tried (and this server refuses it).
    CXvrSMTPConnection allowed;
    allowed.SetTimeout(30000);
    allowed.SetPlainTextLogon(true);
    EXPECT_FALSE(allowed.Connect(u"127.0.0.1", CXvrSMTPConnection::AUTH_LOGIN, kUser, kPassword,
                                 server.Port(), CXvrSMTPConnection::PlainText));
    EXPECT_NE(allowed.GetLastError().find("logon refused (535)"), std::string::npos)
        << allowed.GetLastError();
    // The count covers all connections to this server, so it shows both that the five refused ones
    // sent nothing and that this one tried once.
    EXPECT_EQ(server.Count("CMD AUTH"), 1u);
    // Without a logon nothing is refused.
    CXvrSMTPConnection none;
    EXPECT_TRUE(none.Connect(u"127.0.0.1", CXvrSMTPConnection::AUTH_NONE, u"", u"", server.Port(),
                             CXvrSMTPConnection::PlainText))
        << none.GetLastError();
}

TEST_F(SmtpClient, NtlmLogsOnWithVersionTwoAnswersTheServerChecks)
{
    LogCapture log;
    // One NTLM logon per row. A version 2 answer is computed from the password, the user and the
    // domain together, which is why the right password under another domain is refused just like a
    // wrong one.
    struct Case
    {
        const char* what;
        const char* form;
        const char* options;
        int type;
        WString user;
        WString password;
        const char* refusal; // null: logged on
        size_t auths;        // AUTH commands the server saw
    } const cases[] = {
        {"no domain, STARTTLS", "starttls", "ntlm", CXvrSMTPConnection::STARTTLS, u"alice",
         kPassword, nullptr, 1},
        {"the server's domain", "starttls", "ntlm", CXvrSMTPConnection::STARTTLS,
         u"VARKEL\\alice", kPassword, nullptr, 1},
        {"the server's clock in the challenge, TLS", "tls", "ntlmtime",
         CXvrSMTPConnection::SSL_TLS, u"alice", kPassword, nullptr, 1},
        {"a wrong password", "starttls", "ntlm", CXvrSMTPConnection::STARTTLS, u"alice",
         u"wrong", "logon refused (535)", 1},
        {"another domain", "tls", "ntlm", CXvrSMTPConnection::SSL_TLS, u"OTHER\\alice",
         kPassword, "logon refused (535)", 1},
        // No single sign-on here: the dialog lets the name be empty.
        {"no user name", "tls", "ntlm", CXvrSMTPConnection::SSL_TLS, u"", kPassword,
         "NTLM logon needs a user name", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new server per row, so that the AUTH count and the mail list start empty.
        SmtpServer server(c.form, c.options);
        ASSERT_TRUE(server.Start()) << server.Log();
        SetTlsTrustFile(server.CertPath());
        CXvrSMTPConnection connection;
        connection.SetTimeout(30000);
        const bool connected = connection.Connect(u"127.0.0.1", CXvrSMTPConnection::AUTH_NTLM,
                                                  c.user, c.password, server.Port(), c.type);
        // A null `refusal` turns into true here, which means the logon is expected to succeed.
        EXPECT_EQ(connected, !c.refusal) << connection.GetLastError() << "\n" << server.Log();
        // The row without a user name expects 0: the client has to give up before it sends the
        // command, while a wrong password is found out by the server after one.
        EXPECT_EQ(server.Count("AUTH NTLM"), c.auths);
        if (c.refusal)
        {
            EXPECT_NE(connection.GetLastError().find(c.refusal), std::string::npos)
                << connection.GetLastError();
            continue;
        }
        ASSERT_TRUE(connection.SendMessage(Message())) << connection.GetLastError();
        const std::vector<ReceivedMail> mails = server.Messages();
        ASSERT_EQ(mails.size(), 1u);
        // Also for the row with "VARKEL\\alice": the domain is split off and the server sees the
        // bare user name.
        EXPECT_EQ(mails[0].login, "alice");
        EXPECT_TRUE(mails[0].tls);
    }
    ExpectNoSecretIn(log.Text());
}

TEST(MxLookup, TheLowestPreferenceComesFirstAndNoHostIsAFailure)
{
    DnsResponder dns;
    // Each entry is a domain with its "preference:host" pairs. The first list is deliberately
    // unsorted, the second domain has no pair, and the third has preference 0 with an empty host.
    ASSERT_TRUE(dns.Start({"example.test=20:mx2.example.test,5:mx1.example.test,20:mx3.example.test",
                           "nomail.test=", "nullmx.test=0:"}));
    SetMxResolver("127.0.0.1", uint16_t(dns.Port()));
    // Puts the resolver back even when an ASSERT returns early. It is declared after `dns` and so
    // destroyed before it, while the responder still runs.
    struct Restore
    {
        ~Restore() { SetMxResolver("", 0); }
    } restore;
    std::vector<WString> hosts;
    std::vector<uint16_t> preferences;
    int error = 0;
    ASSERT_TRUE(CXvrSMTPConnection::MXLookup(u"example.test", hosts, preferences, error));
    // Sorted by preference, 5 before 20; the two hosts with 20 keep the order in which the
    // responder lists them. Both vectors run in parallel, index by index.
    EXPECT_EQ(hosts, (std::vector<WString>{u"mx1.example.test", u"mx2.example.test",
                                           u"mx3.example.test"}));
    EXPECT_EQ(preferences, (std::vector<uint16_t>{5, 20, 20}));
    for (const WString domain : {u"nomail.test", u"nullmx.test", u"missing.test"})
    {
        EXPECT_FALSE(CXvrSMTPConnection::MXLookup(domain, hosts, preferences, error))
            << WideToUtf8(domain);
        // The vector still held the three hosts of the lookup above, so a failing lookup has to
        // clear it, or mail would go to another domain's servers.
        EXPECT_TRUE(hosts.empty());
        EXPECT_NE(error, 0);
    }
    // A name that does not exist has its own error code; for the other two domains the loop asks
    // just for some error.
    EXPECT_FALSE(CXvrSMTPConnection::MXLookup(u"missing.test", hosts, preferences, error));
    EXPECT_EQ(error, kMxHostNotFound);
    // 15 is the DNS record type MX. The lookup that succeeded needed one query and no repeat.
    EXPECT_EQ(dns.Count("QUERY example.test 15"), 1u);
}
} // namespace
