// The composer without its window: recipient narrowing, messages built from
// the fields and from .eml files, fields and settings shown from a message,
// and the Send procedure against aiosmtpd and a DNS responder on 127.0.0.1
// with scripted message boxes.
#include "email/EmailComposer.h"

#include "app/core/ProgramOptions.h"
#include "base/AnsiCodePage.h"
#include "base/LogManager.h"
#include "email/MimeMessage.h"
#include "platform/MxLookup.h"
#include "platform/Utf8.h"
#include "tests/email/EmailTestSupport.h"
#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/Command.h"
#include "tests/support/SmtpServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace email_composer_test
{
namespace
{
using Names = std::vector<WString>;

// Keeps only the bare addresses, in list order, so comparing the result with a literal list checks
// order and count too, while display names play no part.
Names Addresses(const std::vector<CXvrSMTPAddress>& list)
{
    Names out;
    for (const CXvrSMTPAddress& a : list)
        out.push_back(a.m_sEmailAddress);
    return out;
}

// The boxes and the dialog a Send asks for, answered by script.
class ScriptedPrompts : public IEmailSendPrompts
{
public:
    void ShowMessageBox(const WString& text) override { boxes.push_back(text); }
    // Counts the call and answers with confirm, but changes no setting. Settings that were
    // incomplete before the call are still incomplete after it, whatever the answer.
    bool ShowConfiguration() override
    {
        ++dialogs;
        return confirm;
    }
    // Begin adds one and End takes one away, so cursor is 0 after a Send only when the two were
    // called equally often. Tests check this on the paths that stop early as well.
    void BeginWaitCursor() override { ++cursor; }
    void EndWaitCursor() override { --cursor; }
    void ShowStatus(const WString& text) override { status.push_back(text); }

    // Both lists grow over the life of the object. A test that sends twice with one
    // ScriptedPrompts has to clear them or look at the last entry.
    Names boxes;
    Names status;
    int dialogs = 0;
    int cursor = 0;
    bool confirm = true;
};

// Collects log lines as UTF-8 so that tests can count them. The log manager is given a pointer to
// this object, so the destructor has to take it out again under the same name before the object is
// gone.
class LogLines : public ILogPublisher
{
public:
    LogLines() { LogManager::GetInstance().AddPublisher(u"zz-composer-test", this); }
    ~LogLines() { LogManager::GetInstance().RemovePublisher(u"zz-composer-test"); }
    void Publish(const WString& line, int) override
    {
        // Publish and Count take the same lock, so a line may arrive from another thread while a
        // test counts. Reading the public list directly goes round that lock.
        std::lock_guard lock(m_lock);
        lines.push_back(WideToUtf8(line));
    }
    // Counts whole lines equal to the text, not lines that contain it: an added prefix or a
    // changed full stop makes the count 0.
    size_t Count(const std::string& text)
    {
        std::lock_guard lock(m_lock);
        return size_t(std::count(lines.begin(), lines.end(), text));
    }
    std::vector<std::string> lines;

private:
    std::mutex m_lock;
};

// Gives each test fresh settings with a named sender and a temporary folder of its own. The
// composer needs no server for building, saving and loading messages, so the tests on this fixture
// start none.
class EmailComposerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(1252);
        m_options.m_strEmailsConfigAddress = u"me@example.org";
        m_options.m_strEmailsConfigName = u"Me Myself";
    }
    // The composer works on this very object, not on a copy: a setting changed after the composer
    // was made still counts, and LoadEml writes the settings it finds in a message back into it.
    CProgramOptions m_options;
    TempTree m_tmp;
};

// With separate sending, the index runs through To, then Cc, then Bcc as one sequence, and the
// message built for it has that one recipient in the list it came from and nothing in the other
// two.
TEST_F(EmailComposerTest, SeparateSendingNarrowsToOneRecipientAtATime)
{
    CEmailComposer composer(m_options);
    composer.m_fields.m_strTo = u"t1@x.org, t2@x.org; t3@x.org";
    composer.m_fields.m_strCc = u"c1@y.org";
    composer.m_fields.m_strBcc = u"b1@z.org, b2@z.org";
    const Names expected[][3] = {
        {{u"t1@x.org"}, {}, {}}, {{u"t2@x.org"}, {}, {}}, {{u"t3@x.org"}, {}, {}},
        {{}, {u"c1@y.org"}, {}}, {{}, {}, {u"b1@z.org"}}, {{}, {}, {u"b2@z.org"}}};
    for (int n = 0; n < 6; ++n)
    {
        const auto message = composer.BuildMessage(true, n);
        ASSERT_TRUE(message) << n;
        EXPECT_EQ(Addresses(message->m_To), expected[n][0]) << n;
        EXPECT_EQ(Addresses(message->m_CC), expected[n][1]) << n;
        EXPECT_EQ(Addresses(message->m_BCC), expected[n][2]) << n;
    }
    // Six recipients have the indices 0 to 5, so index 6 is one past the end and gives null
    // instead of a message without recipients.
    EXPECT_EQ(composer.BuildMessage(true, 6), nullptr);
    // Without separate sending one message holds everybody: 3 To, 1 Cc and 2 Bcc make the 6.
    const auto all = composer.BuildMessage(false, -1);
    EXPECT_EQ(all->m_To.size() + all->m_CC.size() + all->m_BCC.size(), 6u);
}

// Each case changes a few settings and checks the message built from them. The same fields and the
// same attachment are used throughout, so a difference between cases comes from the settings
// alone.
TEST_F(EmailComposerTest, TheMessageFollowsTheSettings)
{
    // The length is given because the text begins with a zero byte; taken as a plain C string it
    // would be empty.
    m_tmp.File("a.bin", std::string("\0\1\2", 3));
    struct Case
    {
        const char* what;
        // Plain function pointers: the lambdas can capture nothing, so everything they use has to
        // come through the argument.
        void (*set)(CProgramOptions&);
        void (*check)(const CXvrSMTPMessage&);
    } const cases[] = {
        {"defaults: plain text, sender with name, no mailer, no notifications",
         [](CProgramOptions&) {},
         [](const CXvrSMTPMessage& m)
         {
             // The attached file makes it MIME.
             EXPECT_TRUE(m.m_bMime);
             EXPECT_EQ(m.m_sCharset, "iso-8859-1");
             EXPECT_EQ(m.m_From.GetRegularFormat(), u"Me Myself <me@example.org>");
             EXPECT_TRUE(m.m_sXMailer.empty());
             EXPECT_FALSE(m.m_bDSNSpecified);
             EXPECT_TRUE(m.m_DispositionNotificationTo.empty());
             EXPECT_EQ(m.GetTextBody(), u"Body text");
             EXPECT_FALSE(m.HasHTMLBody());
             // The root is multipart/mixed because it has to hold both the text and the attached
             // file.
             EXPECT_EQ(m.GetRootMimeType(), "multipart/mixed");
         }},
        {"HTML, MIME, charset, priority, no name",
         [](CProgramOptions& o)
         {
             // Only HTML is ticked here, not MIME. The check after the attachment is removed shows
             // that HTML alone is enough to make the message MIME.
             o.m_bEmailsConfigHtml = 1;
             o.m_strEmailsConfigEncodingCharset = u"koi8-r";
             o.m_nEmailsConfigPriority = 3;
             o.m_strEmailsConfigName.clear();
         },
         [](const CXvrSMTPMessage& m)
         {
             EXPECT_TRUE(m.HasHTMLBody());
             EXPECT_EQ(m.GetHTMLBody(), u"Body text");
             EXPECT_EQ(m.m_sCharset, "koi8-r");
             EXPECT_EQ(m.m_Priority, 3);
             EXPECT_EQ(m.m_From.GetRegularFormat(), u"me@example.org");
         }},
        {"DSN with headers, success and delay; MDN to the sender",
         [](CProgramOptions& o)
         {
             o.m_bEmailsConfigDsn = 1;
             o.m_bEmailsConfigDsnSuccess = 1;
             o.m_bEmailsConfigDsnDelay = 1;
             o.m_bEmailsConfigMdn = 1;
         },
         [](const CXvrSMTPMessage& m)
         {
             EXPECT_TRUE(m.m_bDSNSpecified);
             // The mask holds exactly the two ticked events. Asking for notifications adds no bit
             // by itself, as the next case shows: there DSN is on with no event ticked and the
             // mask is 0.
             EXPECT_EQ(m.m_dwDSN, CXvrSMTPMessage::DSN_SUCCESS | CXvrSMTPMessage::DSN_DELAY);
             // This case leaves the headers setting at its default, which returns headers only.
             // The next case sets it to 0 and gets the full message.
             EXPECT_EQ(m.m_DSNReturnType, CXvrSMTPMessage::ReturnHeadersOnly);
             ASSERT_EQ(m.m_DispositionNotificationTo.size(), 1u);
             EXPECT_EQ(m.m_DispositionNotificationTo[0].m_sEmailAddress, u"me@example.org");
         }},
        {"DSN with the full message",
         [](CProgramOptions& o)
         {
             o.m_bEmailsConfigDsn = 1;
             o.m_bEmailsConfigDsnHeaders = 0;
         },
         [](const CXvrSMTPMessage& m)
         {
             EXPECT_EQ(m.m_DSNReturnType, CXvrSMTPMessage::ReturnFullMessage);
             EXPECT_EQ(m.m_dwDSN, 0u);
         }},
    };
    for (const Case& c : cases)
    {
        // New settings for each case instead of the fixture's, so that what one case ticks can't
        // leak into the next.
        CProgramOptions options;
        options.m_strEmailsConfigAddress = u"me@example.org";
        options.m_strEmailsConfigName = u"Me Myself";
        c.set(options);
        CEmailComposer composer(options);
        composer.m_fields.m_strTo = u"a@x.org";
        composer.m_fields.m_strBody = u"Body text";
        composer.m_fields.m_strSubject = u"S";
        composer.m_fields.m_strAttachments = Utf8ToWide(m_tmp.Path("a.bin"));
        const auto message = composer.BuildMessage(false, -1);
        ASSERT_TRUE(message) << c.what;
        SCOPED_TRACE(c.what);
        c.check(*message);
        // The body parts are the attachments only. The text is not among them, which is why one
        // file gives a count of 1.
        ASSERT_EQ(message->GetBodyParts().size(), 1u);
        EXPECT_EQ(message->GetBodyParts()[0].GetBytes(), std::string("\0\1\2", 3));
        // Without attachments MIME is what the settings say.
        composer.m_fields.m_strAttachments.clear();
        EXPECT_EQ(composer.BuildMessage(false, -1)->m_bMime,
                  options.m_bEmailsConfigMime || options.m_bEmailsConfigHtml);
    }
}

// Writes a message with one composer and reads it with another that has its own settings, so
// whatever the second one shows can only have come through the file.
TEST_F(EmailComposerTest, SavedAndLoadedBackTheFieldsAndSettingsReturn)
{
    std::string binary;
    // Steps of 7 run through all 256 byte values before they repeat, as 7 and 256 share no factor.
    // The 300 bytes thus include zero, CR and LF, which a text conversion on the way would damage.
    for (int i = 0; i < 300; ++i)
        binary.push_back(char(i * 7));
    m_tmp.File("pic.png", binary);
    CEmailComposer composer(m_options);
    // The comma inside the quoted name must not split the recipient in two, neither when the field
    // is parsed nor when the file is loaded back.
    composer.m_fields.m_strTo = u"\"Doe, Ann\" <ann@x.org>, bob@y.org";
    composer.m_fields.m_strCc = u"Carol <carol@z.org>";
    composer.m_fields.m_strBcc = u"secret@w.org";
    composer.m_fields.m_strSubject = u"Grüße";
    composer.m_fields.m_strBody = u"<p>Hallo</p>";
    composer.m_fields.m_strAttachments = Utf8ToWide(m_tmp.Path("pic.png"));
    // Set after the composer was made and still used by SaveEml, because the composer looks at the
    // settings object when it builds the message.
    m_options.m_bEmailsConfigHtml = 1;
    m_options.m_nEmailsConfigPriority = CXvrSMTPMessage::LowPriority;
    m_options.m_strEmailsConfigEncodingCharset = u"utf-8";
    m_options.m_bEmailsConfigMdn = 1;
    const WString path = Utf8ToWide(m_tmp.Path("saved.eml"));
    ASSERT_TRUE(composer.SaveEml(path));

    CProgramOptions other;
    CEmailComposer loaded(other);
    ASSERT_TRUE(loaded.LoadEml(path));
    EXPECT_TRUE(loaded.HasLoadedMessage());
    EXPECT_EQ(loaded.m_fields.m_strTo, u"\"Doe, Ann\" <ann@x.org>, bob@y.org");
    EXPECT_EQ(loaded.m_fields.m_strCc, u"Carol <carol@z.org>");
    // The saved file keeps Bcc so that loading gives it back.
    EXPECT_EQ(loaded.m_fields.m_strBcc, u"secret@w.org");
    EXPECT_EQ(loaded.m_fields.m_strSubject, u"Grüße");
    EXPECT_EQ(loaded.m_fields.m_strBody, u"<p>Hallo</p>"); // no line end added
    // The field shows the bare name, not the folder it was attached from: the bytes now come with
    // the loaded message, so no path is needed to find them.
    EXPECT_EQ(loaded.m_fields.m_strAttachments, u"pic.png");
    // An HTML body ticks the HTML setting (and MIME with it), the sender
    // becomes the configured one, the priority comes back.
    EXPECT_EQ(other.m_bEmailsConfigHtml, 1);
    EXPECT_EQ(other.m_bEmailsConfigMime, 1);
    EXPECT_EQ(other.m_strEmailsConfigName, u"Me Myself");
    EXPECT_EQ(other.m_strEmailsConfigAddress, u"me@example.org");
    EXPECT_EQ(other.m_nEmailsConfigPriority, uint32_t(CXvrSMTPMessage::LowPriority));
    EXPECT_EQ(other.m_bEmailsConfigDsn, 0);

    // The loaded message is what a send takes, attachment bytes exact.
    const auto fromFile = loaded.BuildMessageFromEml(path, false, -1);
    ASSERT_EQ(fromFile->GetBodyParts().size(), 1u);
    EXPECT_EQ(fromFile->GetBodyParts()[0].GetBytes(), binary);
    // Its type without the name it carried: the writer names it by its title.
    EXPECT_EQ(fromFile->GetBodyParts()[0].GetContentType(), "application/octet-stream");
    EXPECT_EQ(fromFile->GetBodyParts()[0].GetTitle(), u"pic.png");
    // An edit drops it: the next send is built from the fields.
    loaded.SetModified();
    // Once dropped, the loaded message is no longer what a send takes as a whole.
    EXPECT_FALSE(loaded.HasLoadedMessage());
    EXPECT_TRUE(loaded.IsModified());

    // A file that cannot be read loads as empty fields and settings.
    m_tmp.File("empty.eml", "");
    CEmailComposer empty(other);
    // An empty file counts as loaded. It is given the settings the previous load filled in, so the
    // checks below show that loading also clears old values: HTML goes from 1 back to 0 and the
    // sender address becomes empty.
    ASSERT_TRUE(empty.LoadEml(Utf8ToWide(m_tmp.Path("empty.eml"))));
    EXPECT_TRUE(empty.m_fields.m_strTo.empty());
    EXPECT_EQ(other.m_bEmailsConfigHtml, 0);
    EXPECT_EQ(other.m_bEmailsConfigMime, 0);
    EXPECT_EQ(other.m_nEmailsConfigPriority, 0u);
    EXPECT_TRUE(other.m_strEmailsConfigAddress.empty());
    // A missing file is different from an empty one: here LoadEml returns false.
    EXPECT_FALSE(empty.LoadEml(Utf8ToWide(m_tmp.Path("missing.eml"))));
}

TEST_F(EmailComposerTest, AnAttachmentNameWithFoldersIsSentAsItsLastPartOnly)
{
    // An old-style uuencoded attachment: the name stands in the "begin" line inside the text, not
    // in a header, so this reaches the name handling by another way than a MIME file name does.
    m_tmp.File("uu.eml", "Subject: uu\n\nhi\nbegin 644 ../../etc/passwd\n#8V%T\n`\nend\n");
    CXvrSMTPMessage message;
    LoadFromEmlFile(message, Utf8ToWide(m_tmp.Path("uu.eml")));
    ASSERT_EQ(message.GetBodyParts().size(), 1u);
    // The raw name is kept as it was read; only the title is cut to its last part. Code that
    // writes a name out has to use the title, as GenerateMessage does below.
    EXPECT_EQ(message.GetBodyParts()[0].GetFilename(), u"../../etc/passwd");
    EXPECT_EQ(message.GetBodyParts()[0].GetTitle(), u"passwd");
    EXPECT_EQ(message.GetBodyParts()[0].GetBytes(), "cat");
    const std::string text = message.GenerateMessage(false);
    EXPECT_NE(text.find("filename=\"passwd\""), std::string::npos);
    // Searches the entire text, so the folders may not appear in any header, not only in the
    // disposition checked above.
    EXPECT_EQ(text.find("etc/passwd"), std::string::npos);
}

// The two scales run in opposite directions: 1 and 2 become 3, 3 becomes 2, 4 and 5 become 1.
// Numbers outside 1 to 5, such as 0, 6 and -1, all give 0.
TEST(EmailPriority, XPriorityNumbersMapToCodes)
{
    const std::pair<int, int> table[] = {{1, 3}, {2, 3}, {3, 2}, {4, 1}, {5, 1}, {0, 0}, {6, 0}, {-1, 0}};
    for (const auto& [number, code] : table)
        EXPECT_EQ(PriorityFromXPriority(number), code) << number;
}

// Adds to the base fixture what a real Send needs. A test starts its server first and then calls
// UseServer, since the port is known only once the server runs.
class EmailSendTest : public EmailComposerTest
{
protected:
    void SetUp() override
    {
        EmailComposerTest::SetUp();
        // The base SetUp fills in a name, so this has to come after it. Tests that look at the
        // sender's name set their own.
        m_options.m_strEmailsConfigName.clear();
        m_options.m_nEmailsConfigPort = 0;
        // The servers here speak plain text; none asks for a logon.
        m_options.m_nEmailsConfigConnectionType = CXvrSMTPConnection::PlainText;
    }
    // The resolver is set through a free function and so outlives the fixture. A test that pointed
    // it at its own DNS responder must not leave it so for the next one, and TearDown runs even
    // when an ASSERT ended the test early.
    void TearDown() override { SetMxResolver("", 0); }

    // Settings for the server on 127.0.0.1.
    void UseServer(const SmtpServer& server, bool lookup)
    {
        // The port applies with the lookup too: an MX answer names a host but no port. The host is
        // emptied for the lookup so that the server can only have come from DNS.
        m_options.m_nEmailsConfigPort = uint32_t(server.Port());
        m_options.m_strEmailsConfigHost = lookup ? u"" : u"127.0.0.1";
        m_options.m_bEmailsConfigDnsLookup = lookup ? 1 : 0;
    }
};

// A sender address is needed in every case, and a host unless the DNS lookup is on. The third row
// turns the lookup on and leaves out the address, which is still not enough.
TEST_F(EmailSendTest, IncompleteSettingsAskForTheConfigurationFirst)
{
    struct Case
    {
        const char* what;
        const WChar* address;
        const WChar* host;
        int lookup;
    } const cases[] = {{"no address", u"", u"127.0.0.1", 0},
                       {"no host, no DNS lookup", u"me@example.org", u"", 0},
                       {"nothing", u"", u"", 1}};
    for (const Case& c : cases)
    {
        m_options.m_strEmailsConfigAddress = c.address;
        m_options.m_strEmailsConfigHost = c.host;
        m_options.m_bEmailsConfigDnsLookup = c.lookup;
        CEmailComposer composer(m_options);
        composer.m_fields.m_strTo = u"a@x.org";
        ScriptedPrompts prompts;
        EXPECT_TRUE(composer.Send(prompts).empty()) << c.what;
        EXPECT_EQ(prompts.boxes, Names{u"You need to configure your settings first"}) << c.what;
        // The scripted dialog says yes without filling anything in. Send shows it once and then
        // gives up; it doesn't ask again until the settings are complete.
        EXPECT_EQ(prompts.dialogs, 1) << c.what;
        EXPECT_TRUE(composer.IsModified()) << c.what;
    }
}

TEST_F(EmailSendTest, EachDomainIsLookedUpOnceAndEachMessageGoesToItsOwnExchanger)
{
    SmtpServer server("plain");
    ASSERT_TRUE(server.Start()) << server.Log();
    // Two exchangers that both reach the test's server by different names.
    DnsResponder dns;
    ASSERT_TRUE(dns.Start({"a.test=20:backup.a.test,10:127.0.0.1", "b.test=5:localhost",
                           "nomx.test="}));
    SetMxResolver("127.0.0.1", uint16_t(dns.Port()));
    UseServer(server, true);
    LogLines log;
    struct Case
    {
        const char* what;
        const WChar* to;
        const WChar* bcc;
        Names servers;   // of the messages, in order
        Names boxes;
        // Counted over all the cases because they share one server: 3 from the first, 2 more from
        // the second, and still 5 after the two that stop.
        size_t delivered; // messages the server has after the case, in all
    } const cases[] = {
        {"separately to two domains", u"x1@a.test, y1@b.test, x2@a.test", u"",
         {u"127.0.0.1", u"localhost", u"127.0.0.1"}, {}, 3},
        {"only Bcc recipients", u"", u"z@b.test, q@a.test", {u"localhost", u"127.0.0.1"}, {}, 5},
        {"a first recipient without a domain stops everything", u"nobody, x@a.test", u"", {u""},
         {u"Unable to determine the domain for the email address \"nobody\""}, 5},
        {"a domain without exchanger", u"x@nomx.test, y@a.test", u"", {u""},
         {u"Unable to perform a DNS MX lookup for the domain \"nomx.test\", Error Code:4"}, 5},
    };
    // Each case has a new composer and new prompts, but the server and the DNS responder carry on,
    // so their counts add up.
    for (const Case& c : cases)
    {
        CEmailComposer composer(m_options);
        composer.m_fields.m_strTo = c.to;
        composer.m_fields.m_strBcc = c.bcc;
        composer.m_fields.m_strSubject = u"Hello";
        composer.m_fields.m_bSendSeparate = true;
        ScriptedPrompts prompts;
        const std::vector<EmailSendOutcome> outcomes = composer.Send(prompts);
        Names servers;
        for (const EmailSendOutcome& o : outcomes)
            servers.push_back(o.m_strServer);
        // A Send that stops has one outcome with an empty server, although its second recipient,
        // at a.test, could have been reached. An error at one recipient holds back the ones after
        // it.
        EXPECT_EQ(servers, c.servers) << c.what;
        EXPECT_EQ(prompts.boxes, c.boxes) << c.what;
        EXPECT_EQ(prompts.cursor, 0) << c.what;
        EXPECT_EQ(server.Messages().size(), c.delivered) << c.what;
    }
    // One lookup per domain in each Send.
    EXPECT_EQ(dns.Count("QUERY a.test 15"), 2u);
    // The first two Sends ask for b.test once each. a.test also comes to 2, though the first Send
    // has two recipients there; the last two Sends stop at their first recipient and never ask for
    // it.
    EXPECT_EQ(dns.Count("QUERY b.test 15"), 2u);
    EXPECT_EQ(dns.Count("QUERY nomx.test 15"), 1u);
    const std::vector<ReceivedMail> mails = server.Messages();
    // Messages are numbered over all the Sends: 1 is the second of the first Send, 3 the first of
    // the second. The recorded recipient ends in a space, which has to be part of the comparison.
    EXPECT_EQ(mails[1].rcptTo, std::vector<std::string>{"<y1@b.test> "});
    EXPECT_EQ(mails[3].rcptTo, std::vector<std::string>{"<z@b.test> "});
    // The number starts at 0 again in each Send, so it appears twice for the two Sends that
    // delivered. Number 2 appears once, as only the first Send had three messages.
    EXPECT_EQ(log.Count("Email num 0 send -> success."), 2u);
    EXPECT_EQ(log.Count("Email num 2 send -> success."), 1u);
}

// No DNS responder is started here: Send has to notice the empty recipient lists before there is a
// domain to look up.
TEST_F(EmailSendTest, NoRecipientForTheLookupSaysSo)
{
    SmtpServer server("plain");
    ASSERT_TRUE(server.Start()) << server.Log();
    UseServer(server, true);
    CEmailComposer composer(m_options);
    composer.m_fields.m_strSubject = u"to nobody";
    ScriptedPrompts prompts;
    composer.Send(prompts);
    EXPECT_EQ(prompts.boxes,
              Names{u"At least one recipient must be specified to use the DNS lookup option"});
    EXPECT_TRUE(server.Messages().empty());
}

// Three separate messages, of which the server turns away the second session. The first and third
// still have to arrive, and the same composer has to be usable for another Send afterwards.
TEST_F(EmailSendTest, ARefusedConnectionEndsNothingAndEverySessionEndsWithQuit)
{
    SmtpServer server("plain", "refuse2");
    ASSERT_TRUE(server.Start()) << server.Log();
    UseServer(server, false);
    CEmailComposer composer(m_options);
    composer.m_fields.m_strTo = u"one@x.org, two@x.org, three@x.org";
    composer.m_fields.m_bSendSeparate = true;
    ScriptedPrompts prompts;
    const std::vector<EmailSendOutcome> outcomes = composer.Send(prompts);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].m_bSent);
    EXPECT_FALSE(outcomes[1].m_bSent);
    EXPECT_NE(outcomes[1].m_strError.find("554"), std::string::npos) << outcomes[1].m_strError;
    EXPECT_TRUE(outcomes[2].m_bSent);
    // The one that did not go is said, with the server's answer, and the
    // status line says who got it.
    EXPECT_EQ(prompts.status,
              Names{u"The email was sent to: one@x.org, three@x.org Not sent to: two@x.org"});
    ASSERT_EQ(prompts.boxes.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks how the text
    // begins. The rest is the server's own wording, of which only the code is checked.
    EXPECT_EQ(prompts.boxes[0].rfind(u"The email could not be sent to: two@x.org\n\n"
                                     u"The server's last answer: ",
                                     0),
              0u)
        << WideToUtf8(prompts.boxes[0]);
    EXPECT_NE(prompts.boxes[0].find(u"554"), WString::npos);
    // The second Send uses the same prompts, and the check that it opens no box would otherwise
    // see this one.
    prompts.boxes.clear();
    std::vector<ReceivedMail> mails = server.Messages();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].rcptTo, std::vector<std::string>{"<one@x.org> "});
    EXPECT_EQ(mails[1].rcptTo, std::vector<std::string>{"<three@x.org> "});
    // Every session that was let in ended with QUIT; nothing stays open.
    EXPECT_FALSE(composer.GetConnection().IsConnected());
    // Two and not three: the refused session never got as far as a conversation that QUIT could
    // end.
    EXPECT_EQ(server.Count("QUIT"), 2u);
    composer.m_fields.m_bSendSeparate = false;
    composer.m_fields.m_strTo = u"again@x.org";
    ASSERT_EQ(composer.Send(prompts).size(), 1u);
    EXPECT_TRUE(prompts.boxes.empty()) << "a Send that went through asks nothing";
    EXPECT_EQ(prompts.status.back(), u"The email was sent to: again@x.org");
    EXPECT_EQ(server.Count("QUIT"), 3u);
    // Three sessions from the first Send, the refused one included, and one from the second make 4
    // opened. The refused one is missing from both the QUIT count and the messages, which stand at
    // 3.
    EXPECT_EQ(server.Lines("OPEN").size(), 4u);
    EXPECT_EQ(server.Messages().size(), 3u);
}
// One bad attachment stops the whole operation before anything leaves or is written. Each case
// tries both Send and SaveEml on the same fields and then looks for traces on the server and on
// the disk.
TEST_F(EmailSendTest, AFileThatCannotBeAttachedStopsTheSendAndTheSave)
{
    SmtpServer server("plain");
    ASSERT_TRUE(server.Start()) << server.Log();
    UseServer(server, false);
    m_tmp.File("ok.txt", "fine");
    m_tmp.Folder("folder");
    // Opening a pipe for reading normally waits until somebody writes to it, and nobody does here.
    // What kind of file it is has to be found out without such an open, or the test would hang.
    ASSERT_EQ(::mkfifo(m_tmp.Path("pipe").c_str(), 0644), 0);
    m_tmp.File("secret.txt", "secret", 0600);
    m_tmp.File("a;b.txt", "one name");
    // Sparse: their sizes cost no disk and are never read.
    for (const char* big : {"2gib.bin", "200a.bin", "200b.bin"})
        m_tmp.File(big, "");
    // The cast comes before the shift because 2 << 30 doesn't fit in an int. The result,
    // 2,147,483,648, is also one more than a signed 32-bit size can hold.
    ASSERT_EQ(::truncate(m_tmp.Path("2gib.bin").c_str(), off_t(2) << 30), 0);
    // 200 MiB is within the limit by itself, but two make 400. The limit is on the sum, so the box
    // names the second file, the one that goes over it.
    ASSERT_EQ(::truncate(m_tmp.Path("200a.bin").c_str(), off_t(200) << 20), 0);
    ASSERT_EQ(::truncate(m_tmp.Path("200b.bin").c_str(), off_t(200) << 20), 0);
    const std::string ok = m_tmp.Path("ok.txt");
    struct Case
    {
        std::string attachments;
        std::string named; // the piece the box names
        const char* reason;
        bool asNobody;
    } const cases[] = {
        {ok + ", " + m_tmp.Path("gone.pdf"), m_tmp.Path("gone.pdf"), "No such file or directory",
         false},
        {m_tmp.Path("folder"), m_tmp.Path("folder"), "it is a folder", false},
        {m_tmp.Path("pipe") + "; " + ok, m_tmp.Path("pipe"), "it is not a regular file", false},
        {ok + "," + m_tmp.Path("secret.txt"), m_tmp.Path("secret.txt"), "Permission denied", true},
        {m_tmp.Path("2gib.bin"), m_tmp.Path("2gib.bin"),
         "the attachments of one message may hold at most 256 MB", false},
        {m_tmp.Path("200a.bin") + ", " + m_tmp.Path("200b.bin"), m_tmp.Path("200b.bin"),
         "the attachments of one message may hold at most 256 MB", false},
        // A name holding ";" is two pieces, neither of them a file.
        {m_tmp.Path("a;b.txt"), m_tmp.Path("a"), "No such file or directory", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attachments);
        CEmailComposer composer(m_options);
        composer.m_fields.m_strTo = u"ann@x.org, bob@x.org";
        composer.m_fields.m_bSendSeparate = true;
        composer.m_fields.m_strSubject = u"the figures";
        composer.m_fields.m_strAttachments = Utf8ToWide(c.attachments);
        // The complete text, compared as a whole further down, so the quotes, the full stop and
        // the last sentence all count.
        const WString box = u"The file \"" + Utf8ToWide(c.named) +
                            u"\" cannot be attached: " + Utf8ToWide(c.reason) +
                            u".\nNothing was sent or saved.";
        const WString saved = Utf8ToWide(m_tmp.Path("saved.eml"));
        ScriptedPrompts prompts;
        std::string error;
        {
            // Lives only in this block: the other identity has to end before the checks below and
            // before the next case works in the folder.
            std::unique_ptr<FileCallsAsNobody> nobody;
            if (c.asNobody)
            {
                // nobody may pass the folder and read the other files.
                ::chmod(m_tmp.Root().c_str(), 0755);
                // Run as an ordinary user, the test owns the file and could read it with mode
                // 0600, so the mode is taken away entirely. Root reads it whatever the mode, which
                // is why the file calls are made as nobody. Both mode changes come before that
                // switch.
                if (::geteuid() != 0)
                    ::chmod(m_tmp.Path("secret.txt").c_str(), 0);
                nobody = std::make_unique<FileCallsAsNobody>();
            }
            EXPECT_TRUE(composer.Send(prompts).empty());
            // SaveEml reports through the error text and opens no box. The single box expected
            // below is therefore Send's, and it is one box although two separate messages were to
            // go.
            EXPECT_FALSE(composer.SaveEml(saved, &error));
        }
        EXPECT_EQ(prompts.boxes, Names{box});
        EXPECT_EQ(prompts.cursor, 0);
        EXPECT_TRUE(server.Messages().empty());
        EXPECT_NE(error.find("cannot read the attachment " + c.named), std::string::npos) << error;
        EXPECT_NE(::access(m_tmp.Path("saved.eml").c_str(), F_OK), 0) << "nothing half-saved";
    }
    // Without the bad piece the message goes out.
    CEmailComposer composer(m_options);
    composer.m_fields.m_strTo = u"ann@x.org";
    // The same file twice, once by a path that leads through the folder that was refused by itself
    // above. A folder as part of a path is no obstacle; only the thing attached has to be a
    // regular file.
    composer.m_fields.m_strAttachments = Utf8ToWide(ok + "; " + m_tmp.Path("folder") + "/../ok.txt");
    ScriptedPrompts prompts;
    const std::vector<EmailSendOutcome> outcomes = composer.Send(prompts);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].m_bSent) << outcomes[0].m_strError;
    EXPECT_TRUE(prompts.boxes.empty());
}

// Goes through three files: saved from the fields, loaded and saved unchanged, then edited and
// saved again. The attachment must come through each step although its name is not a path to a
// file.
TEST_F(EmailComposerTest, ALoadedMessageIsSavedWithItsAttachments)
{
    std::string binary;
    for (int i = 0; i < 1000; ++i)
        binary.push_back(char(i * 13));
    m_tmp.File("data.bin", binary);
    CEmailComposer composer(m_options);
    composer.m_fields.m_strTo = u"ann@x.org";
    composer.m_fields.m_strSubject = u"data";
    composer.m_fields.m_strBody = u"attached";
    composer.m_fields.m_strAttachments = Utf8ToWide(m_tmp.Path("data.bin"));
    ASSERT_TRUE(composer.SaveEml(Utf8ToWide(m_tmp.Path("first.eml"))));

    // Loaded elsewhere, the fields name "data.bin", which is no file there.
    CProgramOptions other;
    CEmailComposer loaded(other);
    ASSERT_TRUE(loaded.LoadEml(Utf8ToWide(m_tmp.Path("first.eml"))));
    EXPECT_EQ(loaded.m_fields.m_strAttachments, u"data.bin");
    std::string error;
    ASSERT_TRUE(loaded.SaveEml(Utf8ToWide(m_tmp.Path("second.eml")), &error)) << error;
    // Takes the path it is given and reads that file, so the composer that holds the first message
    // can be used to look at the second.
    const auto again = loaded.BuildMessageFromEml(Utf8ToWide(m_tmp.Path("second.eml")), false, -1);
    ASSERT_EQ(again->GetBodyParts().size(), 1u);
    EXPECT_EQ(again->GetBodyParts()[0].GetBytes(), binary);
    // Load and save add no empty line to the body.
    EXPECT_EQ(loaded.m_fields.m_strBody, u"attached");
    EXPECT_EQ(again->GetTextBody(), u"attached");
    // Edited, the message is the fields', and the name still attaches the
    // loaded bytes ("data.bin" is no file here).
    loaded.m_fields.m_strSubject = u"data, again";
    // Assigning a field doesn't by itself tell the composer that the loaded message is out of
    // date. Without this call SaveEml could write the loaded message, with the old subject.
    loaded.SetModified();
    ASSERT_TRUE(loaded.SaveEml(Utf8ToWide(m_tmp.Path("third.eml")), &error)) << error;
    const auto third = loaded.BuildMessageFromEml(Utf8ToWide(m_tmp.Path("third.eml")), false, -1);
    EXPECT_EQ(third->m_sSubject, u"data, again");
    ASSERT_EQ(third->GetBodyParts().size(), 1u);
    EXPECT_EQ(third->GetBodyParts()[0].GetBytes(), binary);
    EXPECT_EQ(third->GetBodyParts()[0].GetTitle(), u"data.bin");
}

// After an edit the attachment field decides what is sent: each piece is matched against the names
// of the loaded attachments first and taken as a file on the disk if none fits.
TEST_F(EmailComposerTest, ALoadedMessagesAttachmentsStayThroughEditsOfTheField)
{
    m_tmp.File("extra.bin", "on the disk");
    // Two attachments share a name and differ in type and bytes, and the third has the field's own
    // separator in its name. Both make it hard to tell from the field alone which one is meant.
    m_tmp.File("loaded.eml",
               Crlf("From: a@x.org\nTo: b@x.org\nSubject: three\n"
                    "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                    "body\n--b\nContent-Type: text/plain\n"
                    "Content-Disposition: attachment; filename=dup.txt\n\nfirst\n"
                    "--b\nContent-Type: application/octet-stream\n"
                    "Content-Disposition: attachment; filename=\"dup.txt\"\n\nsecond\n"
                    "--b\nContent-Type: text/plain\n"
                    "Content-Disposition: attachment; filename=\"a, b.txt\"\n\nthird\n--b--\n"));
    const std::string extra = m_tmp.Path("extra.bin");
    struct Case
    {
        std::string field; // as the user left it
        std::vector<std::pair<std::string, std::string>> parts; // title, bytes
        std::string error; // the piece that cannot be attached
    } const cases[] = {
        {"dup.txt, dup (2).txt, a, b.txt",
         {{"dup.txt", "first"}, {"dup.txt", "second"}, {"a, b.txt", "third"}}, ""},
        {"dup (2).txt", {{"dup.txt", "second"}}, ""},
        {" a, b.txt ;dup.txt", {{"a, b.txt", "third"}, {"dup.txt", "first"}}, ""},
        {"dup.txt, " + extra, {{"dup.txt", "first"}, {"extra.bin", "on the disk"}}, ""},
        {"", {}, ""},
        // A piece that names neither is a file, which must be there.
        {"dup.txt, dup (3).txt", {{"dup.txt", "first"}}, "dup (3).txt"},
        {"a, b", {}, "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        CEmailComposer composer(m_options);
        // Loaded anew for each case, so an attachment removed in one case is there again for the
        // next.
        ASSERT_TRUE(composer.LoadEml(Utf8ToWide(m_tmp.Path("loaded.eml"))));
        ASSERT_EQ(composer.m_fields.m_strAttachments, u"dup.txt, dup (2).txt, a, b.txt");
        // Splitting at commas first would break "a, b.txt", so a complete loaded name has to win
        // over the separator. "a, b" fits no loaded name and does split, and "a" is then the piece
        // reported.
        composer.m_fields.m_strAttachments = Utf8ToWide(c.field);
        composer.m_fields.m_strSubject = u"edited";
        composer.SetModified();
        EXPECT_FALSE(composer.HasLoadedMessage());
        // A message is built even when a piece can't be attached: it holds the parts that could be
        // and lists the others as errors. CheckAttachments is what turns such an error into a box
        // and a refusal.
        const auto message = composer.BuildMessage(false, -1);
        std::vector<std::pair<std::string, std::string>> parts;
        for (const CXvrSMTPBodyPart& part : message->GetBodyParts())
            parts.emplace_back(WideToUtf8(part.GetTitle()), part.GetBytes());
        // Compares the real title, not the shown name: "dup (2).txt" picks the second attachment,
        // whose title is still "dup.txt". The order is that of the field and not of the loaded
        // message.
        EXPECT_EQ(parts, c.parts);
        ScriptedPrompts prompts;
        EXPECT_EQ(composer.CheckAttachments(prompts), c.error.empty());
        if (c.error.empty())
            EXPECT_TRUE(message->GetAttachmentErrors().empty());
        else
        {
            ASSERT_FALSE(message->GetAttachmentErrors().empty());
            EXPECT_EQ(WideToUtf8(message->GetAttachmentErrors()[0].path), c.error);
            ASSERT_EQ(prompts.boxes.size(), 1u);
            EXPECT_NE(prompts.boxes[0].find(Utf8ToWide("\"" + c.error + "\"")), WString::npos);
        }
    }
}

// What Python's e-mail package (policy.default) reads from messages as the
// test server received them, by file: "KEY value" lines.
std::map<std::string, std::vector<std::pair<std::string, std::string>>>
ReadInPython(const std::vector<ReceivedMail>& mails, TempTree& tmp)
{
    std::vector<std::string> args = {"/usr/bin/python3", VARKEL_PYTHON_ORACLE, "sent"};
    for (size_t i = 0; i < mails.size(); ++i)
    {
        const std::string path = tmp.Path("sent" + std::to_string(i) + ".eml");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Python opens it. Binary mode keeps the bytes as the server received
        // them.
        std::ofstream(path, std::ios::binary) << mails[i].data;
        args.push_back(path);
    }
    std::string out;
    EXPECT_EQ(RunCommand(args, &out), 0) << out;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> read;
    std::string current;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
    {
        // The first space ends the key. "MSG sent0.eml" gives the key MSG and the value
        // "sent0.eml", under which the following lines are stored; a line without a space is all
        // key and has an empty value.
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "MSG")
            current = value;
        else if (key != "END")
        {
            // The other values come in hex so that line ends and non-ASCII text fit on one line.
            // ATTACH stays as it is because it holds two hex runs, name and bytes, with a space
            // between them.
            if (key != "ATTACH")
                value = FromHex(value);
            // Kept as a list and not as a map by key: ATTACH and INNER can come several times, and
            // their order is checked.
            read[current].emplace_back(key, value);
        }
    }
    return read;
}

// Gives the first value under the key. "(none)" sets a missing key apart from an empty value,
// which is a valid answer for CHARSET.
std::string Field(const std::vector<std::pair<std::string, std::string>>& fields,
                  const std::string& key)
{
    for (const auto& [k, v] : fields)
        if (k == key)
            return v;
    return "(none)";
}

// A text with its line ends made LF and the trailing ones dropped.
std::string Lines(std::string text)
{
    // Only a CR directly before an LF is dropped; one that stands alone stays and shows up as a
    // difference. "a\r\nb\r\n\r\n" becomes "a\nb".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Sends one message per case, then checks each twice: Python's reading must give the original
// texts back, and the raw lines must keep to the length limits. Either check alone could pass with
// a broken message.
TEST_F(EmailSendTest, EveryScriptGoesOutWhollyAndPythonReadsItBack)
{
    SmtpServer server("plain");
    ASSERT_TRUE(server.Start()) << server.Log();
    UseServer(server, false);
    // The default encoding, "Western European (ISO)", holds none of these but
    // the first: the others go out in UTF-8, never as "?".
    ASSERT_EQ(m_options.m_strEmailsConfigEncodingCharset, u"iso-8859-1");
    std::string words;
    for (int i = 0; words.size() < 2000; ++i)
        words += (i ? " " : "") + std::string("word") + std::to_string(i);
    // Cut to exactly 2,000 characters, which may fall right after a word. A space at the end is
    // replaced in the loop below, since white space at the end of a header might not survive and
    // would blur the comparison.
    words.resize(2000);
    while (words.back() == ' ')
        words.back() = 'x';
    // Has no place to break and is longer than the 998 characters a line may have, so it can't go
    // out as it is. It is plain ASCII, but its part still has to be encoded and so names a
    // charset.
    const std::string longWord(3000, 'w');
    struct Case
    {
        const char* what;
        std::string subject;
        std::string body;
        std::string from;    // display names of the sender
        std::string to;      // and of the one recipient
        const char* charset; // of the body part ("": no MIME needed)
    } const cases[] = {
        {"Latin-1 stays ISO-8859-1", "Grüße aus Köln", "Schöne Grüße\nbis bald", "Jörg Müller",
         "Jürgen", "iso-8859-1"},
        {"Cyrillic", "Тест", "Привет\nмир", "Пётр", "Иван Петров", "utf-8"},
        {"Greek", "Δοκιμή", "Καλημέρα κόσμε", "Ελένη", "Νίκος", "utf-8"},
        {"CJK", "テスト 测试 테스트", "日本語の本文。\n中文正文。\n한국어 본문.", "山田 太郎", "王 芳",
         "utf-8"},
        {"emoji", "Hi 😀🎉", "Thumbs 👍🏽 up\n", "Robot 🤖", "Smiley 😀", "utf-8"},
        {"only a name beyond Latin-1", "Hello", "Plain text", "Анна", "Bob", ""},
        {"a subject that looks like an encoded word", "=?utf-8?B?SGk=?= literal",
         "=?utf-8?B?SGk=?= stays too", "=?utf-8?q?x?=", "Ann", ""},
        {"2,000 characters and a 3,000-character word", words, longWord + "\nend", "Ann", "Long",
         "iso-8859-1"},
    };
    for (const Case& c : cases)
    {
        m_options.m_strEmailsConfigName = Utf8ToWide(c.from);
        CEmailComposer composer(m_options);
        composer.m_fields.m_strTo = Utf8ToWide("\"" + c.to + "\" <to@x.org>");
        composer.m_fields.m_strSubject = Utf8ToWide(c.subject);
        composer.m_fields.m_strBody = Utf8ToWide(c.body);
        ScriptedPrompts prompts;
        const auto outcomes = composer.Send(prompts);
        ASSERT_EQ(outcomes.size(), 1u) << c.what;
        EXPECT_TRUE(outcomes[0].m_bSent) << c.what << ": " << outcomes[0].m_strError;
        EXPECT_EQ(prompts.status, Names{u"The email was sent to: to@x.org"}) << c.what;
    }
    const std::vector<ReceivedMail> mails = server.Messages();
    // The checks below pair message i with case i, which holds only if every case delivered
    // exactly one message.
    ASSERT_EQ(mails.size(), std::size(cases));
    EXPECT_EQ(server.Count("QUIT"), std::size(cases)) << "each session ends with QUIT";
    auto python = ReadInPython(mails, m_tmp);
    for (size_t i = 0; i < mails.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A file that Python didn't report gives an empty list here, so the checks fail with
        // "(none)" instead of reading something that isn't there.
        const auto& read = python["sent" + std::to_string(i) + ".eml"];
        EXPECT_EQ(Field(read, "SUBJECT"), c.subject);
        EXPECT_EQ(Field(read, "FROM"), c.from + "|me@example.org");
        EXPECT_EQ(Field(read, "TO"), c.to + "|to@x.org");
        EXPECT_EQ(Lines(Field(read, "BODY")), Lines(c.body));
        EXPECT_EQ(Field(read, "CHARSET"), c.charset);
        // Folded: no line past 998 characters, and header lines within 78.
        std::istringstream lines(mails[i].data);
        // Turns false at the first empty line and stays false, so later text lines can't count as
        // headers again. The limit changes from 78 to 998 at that point. The CR is taken off first
        // because the limits don't include the line end.
        bool header = true;
        for (std::string line; std::getline(lines, line);)
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            header = header && !line.empty();
            EXPECT_LE(line.size(), header ? 78u : 998u) << line.substr(0, 100);
        }
    }
}

// Two attachments with one name must stay two, both when the loaded message is forwarded as it is
// and when it is sent again after an edit.
TEST_F(EmailSendTest, AttachmentsOfOneNameAreEachForwarded)
{
    SmtpServer server("plain");
    ASSERT_TRUE(server.Start()) << server.Log();
    UseServer(server, false);
    m_tmp.File("dups.eml",
               Crlf("From: a@x.org\nTo: b@x.org\nSubject: two of one name\n"
                    "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                    "see both\n--b\nContent-Type: text/plain\n"
                    "Content-Disposition: attachment; filename=dup.txt\n\nfirst\n"
                    "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
                    "Content-Disposition: attachment; filename=\"dup.txt\"\n\nc2Vjb25kIGZpbGU=\n"
                    "--b--\n"));
    CEmailComposer composer(m_options);
    ASSERT_TRUE(composer.LoadEml(Utf8ToWide(m_tmp.Path("dups.eml"))));
    // Shown apart by place; each keeps its own bytes and its own name.
    EXPECT_EQ(composer.m_fields.m_strAttachments, u"dup.txt, dup (2).txt");
    const auto message = composer.BuildMessageFromEml(Utf8ToWide(m_tmp.Path("dups.eml")), false, -1);
    ASSERT_EQ(message->GetBodyParts().size(), 2u);
    EXPECT_EQ(message->GetBodyParts()[0].GetBytes(), "first");
    EXPECT_EQ(message->GetBodyParts()[1].GetBytes(), "second file");
    EXPECT_EQ(message->GetBodyParts()[1].GetTitle(), u"dup.txt");
    ScriptedPrompts prompts;
    const auto outcomes = composer.Send(prompts);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].m_bSent) << outcomes[0].m_strError;
    auto python = ReadInPython(server.Messages(), m_tmp);
    std::vector<std::string> attached;
    for (const auto& [key, value] : python["sent0.eml"])
        if (key == "ATTACH")
            attached.push_back(value);
    // Each entry is the name in hex, a space and the bytes in hex. The first halves are equal and
    // the second halves differ: both kept the shared name, not the numbered one shown in the
    // field.
    EXPECT_EQ(attached, (std::vector<std::string>{"6475702e747874 6669727374",
                                                  "6475702e747874 7365636f6e642066696c65"}));

    // Edited and sent again: both go out with the new subject, though the
    // loaded file is gone and no file of their names is there.
    ASSERT_EQ(::unlink(m_tmp.Path("dups.eml").c_str()), 0);
    composer.m_fields.m_strSubject = u"two of one name, edited";
    composer.SetModified();
    const auto again = composer.Send(prompts);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].m_bSent) << again[0].m_strError;
    EXPECT_TRUE(prompts.boxes.empty());
    // The server keeps the messages of both Sends, so the edited one is the second and Python
    // reports it as sent1.eml.
    ASSERT_EQ(server.Messages().size(), 2u);
    python = ReadInPython(server.Messages(), m_tmp);
    EXPECT_EQ(Field(python["sent1.eml"], "SUBJECT"), "two of one name, edited");
    attached.clear();
    for (const auto& [key, value] : python["sent1.eml"])
        if (key == "ATTACH")
            attached.push_back(value);
    EXPECT_EQ(attached, (std::vector<std::string>{"6475702e747874 6669727374",
                                                  "6475702e747874 7365636f6e642066696c65"}));
}

// A loaded message forwarded unchanged stays readable: its plain and HTML
// alternatives both go (the composer shows the plain one), a file named only
// by its type goes under that name, and an enclosed message goes as its own
// lines, 8-bit ones announced to the server, never in base64 (RFC 2046).
// Where a server takes no 8-bit data, such a message goes as plain bytes.
TEST_F(EmailSendTest, AForwardKeepsItsAlternativesItsNamesAndItsEnclosedMessages)
{
    SmtpServer server("plain");
    ASSERT_TRUE(server.Start()) << server.Log();
    UseServer(server, false);
    m_tmp.File("forward.eml",
               Crlf("From: a@x.org\nTo: b@x.org\nSubject: forward me\nMIME-Version: 1.0\n"
                    "Content-Type: multipart/mixed; boundary=out\n\n"
                    "--out\nContent-Type: multipart/alternative; boundary=alt\n\n"
                    "--alt\nContent-Type: text/plain; charset=utf-8\n\nHello in plain text\n"
                    "--alt\nContent-Type: text/html; charset=utf-8\n\n<p>Hello in <b>HTML</b></p>\n"
                    "--alt--\n"
                    "--out\nContent-Type: application/pdf; name=\"report.pdf\"\n"
                    "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
                    "--out\nContent-Type: message/rfc822\n"
                    "Content-Disposition: attachment; filename=\"inner.eml\"\n\n"
                    "From: c@x.org\nSubject: inner eight\nContent-Type: text/plain; charset=utf-8\n"
                    "Content-Transfer-Encoding: 8bit\n\nGr\xC3\xBC\xC3\x9F" "e\n"
                    "--out\nContent-Type: message/rfc822; name=\"seven.eml\"\n\n"
                    "From: d@x.org\nSubject: inner seven\n\nplain seven\n"
                    "--out--\n"));
    CEmailComposer composer(m_options);
    ASSERT_TRUE(composer.LoadEml(Utf8ToWide(m_tmp.Path("forward.eml"))));
    EXPECT_EQ(composer.m_fields.m_strBody, u"Hello in plain text");
    EXPECT_EQ(m_options.m_bEmailsConfigHtml, 0);
    EXPECT_EQ(composer.m_fields.m_strAttachments, u"report.pdf, inner.eml, seven.eml");
    ScriptedPrompts prompts;
    const auto outcomes = composer.Send(prompts);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].m_bSent) << outcomes[0].m_strError;
    const std::vector<ReceivedMail> mails = server.Messages();
    ASSERT_EQ(mails.size(), 1u);
    // The server is told of 8-bit data when the message is announced, because the enclosed message
    // contains some and is to go unencoded.
    EXPECT_NE(mails[0].mailFrom.find("BODY=8BITMIME"), std::string::npos) << mails[0].mailFrom;
    EXPECT_EQ(mails[0].data.find("Content-Transfer-Encoding: base64\r\nContent-Disposition: "
                                 "attachment;\r\n filename=\"inner.eml\""),
              std::string::npos);
    auto python = ReadInPython(mails, m_tmp);
    const auto& read = python["sent0.eml"];
    EXPECT_EQ(Field(read, "SUBJECT"), "forward me");
    // The parts in the order of a walk through the tree. The text/plain after each message/rfc822
    // is the body of the enclosed message, which shows that Python could open it as a message.
    EXPECT_EQ(Field(read, "PARTS"), "multipart/mixed multipart/alternative text/plain text/html "
                                    "application/pdf message/rfc822 text/plain message/rfc822 "
                                    "text/plain");
    // Python's reader picks the HTML alternative where the composer showed the plain one. That
    // both find theirs is the proof that neither was lost in the forwarding.
    EXPECT_EQ(Field(read, "BODYTYPE"), "text/html");
    EXPECT_EQ(Lines(Field(read, "BODY")), "<p>Hello in <b>HTML</b></p>");
    std::vector<std::string> attached, inner;
    for (const auto& [key, value] : read)
        if (key == "ATTACH")
            attached.push_back(value);
        else if (key == "INNER")
            inner.push_back(Lines(value));
    // The enclosed messages have no bytes of their own to Python: it reads
    // them as messages.
    EXPECT_EQ(attached, (std::vector<std::string>{"7265706f72742e706466 255044462d312e340a",
                                                  "696e6e65722e656d6c ",
                                                  "736576656e2e656d6c "}));
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one.
    EXPECT_EQ(inner, (std::vector<std::string>{"inner eight|Gr\xC3\xBC\xC3\x9F" "e",
                                               "inner seven|plain seven"}));

    // Without 8-bit data the 8-bit message goes as bytes, the 7-bit one as
    // it is.
    const std::string narrow = composer.BuildMessageFromEml(
        Utf8ToWide(m_tmp.Path("forward.eml")), false, -1)->GenerateMessage(true, false);
    // The cast matters where char is signed: a byte such as 0xC3 would then be negative and pass
    // as less than 0x80.
    EXPECT_TRUE(std::all_of(narrow.begin(), narrow.end(), [](char c) { return uint8_t(c) < 0x80; }));
    EXPECT_NE(narrow.find("Content-Type: application/octet-stream; name=\"inner.eml\"\r\n"
                          "Content-Transfer-Encoding: base64"),
              std::string::npos);
    EXPECT_NE(narrow.find("Content-Type: message/rfc822; name=\"seven.eml\"\r\n"
                          "Content-Transfer-Encoding: 7bit"),
              std::string::npos);
}

// Base64 in lines of 76 characters, CR LF after each.
std::string Base64Lines(const std::string& bytes)
{
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // 57 bytes become 76 digits and a line end, 78 in all. The extra 80 cover a last line that
    // isn't full.
    out.reserve(bytes.size() / 57 * 78 + 80);
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        // Through uint8_t first, or a byte above 0x7F could be sign-extended and set bits that
        // belong to no digit. With at most 24 bits in v, v >> 18 needs no mask.
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        if (n > 1)
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (n > 2)
            v |= uint8_t(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        // A group that runs short is filled up with "=": one byte left gives two digits and "==",
        // two bytes give three digits and "=".
        out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
        out += n > 2 ? kDigits[v & 63] : '=';
        // 19 groups of 4 digits make the 76. The second condition ends the last line as well, and
        // when both hold there is still only one line end. Empty input gives no line at all.
        if ((i / 3 + 1) % 19 == 0 || i + 3 >= bytes.size())
            out += "\r\n";
    }
    return out;
}

// Loads a message with about 100 MB attached, deletes the file, edits the subject and saves. The
// attachment can then only come from what the composer kept.
TEST_F(EmailComposerTest, AHundredMegabyteLoadedAttachmentIsKeptThroughAnEdit)
{
    // 100 blocks of the same noise, each marked by its number in its first
    // byte. A block is whole base64 lines, so only its first line differs.
    constexpr size_t kLine = 57;
    // 57 times 18,396 is 1,048,572 bytes, so a hundred blocks make 104,857,200, well below the 256
    // MB allowed for attachments. Being a multiple of 57, a block never ends in padding or a short
    // line.
    std::string block(kLine * 18396, '\0');
    // A fixed start makes the noise the same in every run. It must not be 0, as the shifts and
    // XORs below would then give nothing but zeros.
    uint64_t state = 88172645463325252ull;
    for (char& b : block)
    {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        b = char(state);
    }
    // Encoded once and used for all the blocks. This works because a line stands for 57 whole
    // bytes and doesn't depend on the line before it; only the first line, with the block's
    // number, is encoded anew each time.
    const std::string rest = Base64Lines(block.substr(kLine));
    std::string encoded;
    encoded.reserve(100 * (rest.size() + 80));
    for (int i = 0; i < 100; ++i)
    {
        block[0] = char(i);
        encoded += Base64Lines(block.substr(0, kLine)) + rest;
    }
    // Only the headers and the text go through Crlf. The encoded data has its line ends already
    // and is added afterwards.
    m_tmp.File("big.eml",
               Crlf("From: a@x.org\nTo: b@x.org\nSubject: big\n"
                    "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                    "see it\n--b\nContent-Type: application/octet-stream\n"
                    "Content-Transfer-Encoding: base64\n"
                    "Content-Disposition: attachment; filename=big.bin\n\n") +
                   encoded + "--b--\r\n");
    CEmailComposer composer(m_options);
    ASSERT_TRUE(composer.LoadEml(Utf8ToWide(m_tmp.Path("big.eml"))));
    EXPECT_EQ(composer.m_fields.m_strAttachments, u"big.bin");
    ASSERT_EQ(::unlink(m_tmp.Path("big.eml").c_str()), 0);
    composer.m_fields.m_strSubject = u"big, edited";
    composer.SetModified();
    ScriptedPrompts prompts;
    EXPECT_TRUE(composer.CheckAttachments(prompts));
    std::string error;
    ASSERT_TRUE(composer.SaveEml(Utf8ToWide(m_tmp.Path("edited.eml")), &error)) << error;
    std::ifstream in(m_tmp.Path("edited.eml"), std::ios::binary);
    std::ostringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("Subject: big, edited"), std::string::npos);
    // Looks for the encoded text and not the decoded bytes, so the saved file must also break its
    // lines at 76 characters with CR LF. A different line length would fail here even with the
    // right bytes.
    EXPECT_NE(saved.str().find(encoded), std::string::npos) << "the bytes are kept whole";
}

} // namespace
} // namespace email_composer_test
