/*
 * Feeds whole messages, written as literals or generated, to MimeMessage and EmailMessage and
 * compares the fields, body and attachments they report. The fixture writes a text to a temporary
 * file, loads it into a new MimeMessage and hands back a reference; Extract then fetches
 * attachment content from that same object, so Load has to come first. Several tests are tables
 * whose rows pair a message with a check function. The test for very large positions uses a stream
 * that makes up its bytes, and the last two drive JBufferedInputStream directly over sources that
 * deliver small pieces.
 */
#include "email/EmailMessage.h"
#include "email/MimeMessage.h"

#include "base/AnsiCodePage.h"
#include "base/Base64.h"
#include "platform/Utf8.h"
#include "tests/email/EmailTestSupport.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Names = std::vector<WString>;

// Holds what the tests share: the folder for their files, the fixed time zone and the message
// loaded last. m_mime is null until the first Load, so Extract must not be called before it.
class MimeReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dates are read as local time: a fixed zone for the whole test.
        m_tz.Set("TZ", "UTC");
        // Bytes in a charset the reader does not know are expected to read by this code page: a
        // later row has the byte E9 under x-unknown and wants é. Without a fixed page that result
        // could change with the machine.
        SetAnsiCodePage(1252);
    }

    // Writes the text (with "\n" turned into CR LF unless told) and loads it.
    MimeMessage& Load(const std::string& text, bool crlf = true)
    {
        m_tmp.File("m.eml", crlf ? Crlf(text) : text);
        // A new object for each load keeps fields of the previous message from satisfying a check.
        // It also destroys the previous one, so a reference returned by an earlier Load dangles
        // from here on.
        m_mime = std::make_unique<MimeMessage>();
        m_mime->Load(Utf8ToWide(m_tmp.Path("m.eml")));
        return *m_mime;
    }
    // Looks the name up in the message loaded last. A null message or an unknown name is reported
    // with the name as a test failure, and the test goes on with whatever content holds; the type
    // is copied out on request.
    std::string Extract(const WString& name, std::string* type = nullptr)
    {
        std::string content, contentType;
        EXPECT_TRUE(m_mime->GetMessage() &&
                    m_mime->GetMessage()->ExtractAttachment(name, content, contentType))
            << WideToUtf8(name);
        if (type)
            *type = contentType;
        return content;
    }

    TempTree m_tmp;
    ScopedTestEnv m_tz;
    std::unique_ptr<MimeMessage> m_mime;
};

TEST_F(MimeReader, TheEdgeCasesOfTheReader)
{
    struct Case
    {
        const char* what;
        std::string message;
        // Receives the message just loaded. An expectation that fails inside it does not say which
        // row it belongs to; the trace set in the loop below adds that.
        std::function<void(MimeMessage&)> check;
    };
    // The rows use plain line feeds for legibility. Load turns them into CR LF, which is why the
    // expected bodies contain \r\n.
    const Case cases[] = {
        {"no Content-Type: text, us-ascii, everything after the empty line is the body",
         "From: a@x\nSubject: plain\n\nline one\n\nline three\n",
         [](MimeMessage& m)
         {
             EXPECT_EQ(m.m_strCharset, "us-ascii");
             // Just the first empty line separates header from body; the second one is text and
             // survives as \r\n\r\n.
             EXPECT_EQ(m.m_strBodyText, u"line one\r\n\r\nline three\r\n");
             EXPECT_EQ(m.GetMessage()->GetKind(), PartKind::Text);
         }},
        {"two UTF-8 words, the second folded: joined without a space",
         "Subject: =?UTF-8?B?0J/RgNC40LI=?=\n =?utf-8?b?0LXRgg==?=\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strSubject, u"Привет"); }},
        {"a folded subject keeps the white space of its folds, a line of blanks is a fold",
         "Subject: Hello\n world\n\tagain\n \n end  \nTo: a@x\n\nx\n",
         [](MimeMessage& m)
         {
             // Unfolding takes out the line ends and nothing else. The line of one blank and the
             // line " end  " therefore leave two blanks before "end", the tab stays, and so do the
             // two blanks at the end.
             EXPECT_EQ(m.m_strSubject, u"Hello world\tagain  end  ");
             // The To field stands after the line of blanks, so finding it proves that such a line
             // did not end the header.
             EXPECT_EQ(m.m_vecTo, (Names{u"a@x"}));
         }},
        {"X-Priority with a comment; no priority is 3", "X-Priority: 2 (High)\nSubject: s\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_nPriority, 2); }},
        {"no X-Priority", "Subject: s\n\nx\n", [](MimeMessage& m) { EXPECT_EQ(m.m_nPriority, 3); }},
        {"a quoted sender name with a comma", "From: \"Doe, Ann\" <ann@example.org>\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strFrom, u"Doe, Ann <ann@example.org>"); }},
        {"a bare sender address", "From: ann@example.org\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strFrom, u"ann@example.org"); }},
        {"To: bare, named, angle alone; commas inside quotes do not split",
         "To: a@x, \"Doe, Ann\" <b@y>, <c@z>\nCc: =?utf-8?q?J=C3=BCrgen?= <j@x>;\nBcc: "
         "Undisclosed\n\nx\n",
         [](MimeMessage& m)
         {
             // The three address forms come out in two shapes: "name <address>" with the quotes
             // removed, or the bare address when there is no name. The comma in "Doe, Ann" lies
             // inside quotes and does not start a new entry.
             EXPECT_EQ(m.m_vecTo, (Names{u"a@x", u"Doe, Ann <b@y>", u"c@z"}));
             // The semicolon after the last address is a separator and yields no empty entry.
             EXPECT_EQ(m.m_vecCc, (Names{u"Jürgen <j@x>"}));
             // Text without an address is kept as the entry itself.
             EXPECT_EQ(m.m_vecBcc, (Names{u"Undisclosed"}));
         }},
        {"alternative, plain then HTML: the HTML is the body",
         "Content-Type: multipart/alternative; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
         "plain\n--b\nContent-Type: text/html; charset=utf-8\n\n<p>h\xC3\xA9</p>\n--b--\n",
         [](MimeMessage& m)
         {
             EXPECT_EQ(m.m_strBodyText, u"<p>hé</p>\r\n");
             EXPECT_EQ(m.m_strBodyContentType, "text/html");
             // Body text, type and charset change together when the HTML part replaces the plain
             // one; the plain part named no charset, so utf-8 can come from the HTML part alone.
             EXPECT_EQ(m.m_strCharset, "utf-8");
         }},
        {"alternative, HTML then plain: the HTML stays the body",
         "Content-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/html\n\n"
         "<b>h</b>\n--b\nContent-Type: text/plain\n\nplain\n--b--\n",
         [](MimeMessage& m)
         {
             EXPECT_EQ(m.m_strBodyText, u"<b>h</b>\r\n");
             EXPECT_EQ(m.m_strBodyContentType, "text/html");
             // The plain part that comes second is neither the body nor an attachment.
             EXPECT_TRUE(m.m_vecAttachmentNames.empty());
         }},
        {"attachments without names are numbered with their type's extension",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nbody\n"
         "--b\nContent-Type: image/png\nContent-Disposition: attachment\n"
         "Content-Transfer-Encoding: base64\n\niVBORw==\n"
         "--b\nContent-Type: application/pdf\nContent-Disposition: attachment\n\n%PDF\n--b--\n",
         [](MimeMessage& m)
         {
             // One count runs over the unnamed parts whatever their type: the image takes 1 and
             // the next part takes 2, not a count of its own. The application/pdf part is expected
             // with the extension txt.
             EXPECT_EQ(m.m_vecAttachmentNames, (Names{u"1.png", u"2.txt"}));
             EXPECT_EQ(m.m_strBodyText, u"body\r\n");
         }},
        {"an inline text part before any body is the body",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n"
         "Content-Disposition: inline\n\nthe text\n--b--\n",
         [](MimeMessage& m)
         {
             // A disposition of inline does not make a text part an attachment while there is
             // still no body.
             EXPECT_TRUE(m.m_vecAttachmentNames.empty());
             EXPECT_EQ(m.m_strBodyText, u"the text\r\n");
         }},
        {"a uuencoded block in a plain body is an attachment, none of it in the body",
         "Subject: uu\n\nbefore\nbegin 644 cat.txt\n#8V%T\n`\nend\nafter\n",
         [](MimeMessage& m)
         {
             EXPECT_EQ(m.m_vecAttachmentNames, (Names{u"cat.txt"}));
             // The begin line, the data, the closing ` line and end all disappear, and the text
             // before and after the block closes up without an empty line.
             EXPECT_EQ(m.m_strBodyText, u"before\r\nafter\r\n");
         }},
        {"quoted-printable: either case of hex, soft breaks, a stray = dropped",
         "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
         "quoted-printable\n\nA=E9=e9 so=\nft =G1\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strBodyText, u"Aéé soft G1\r\n"); }},
        {"a body in a code page of its own",
         "Content-Type: text/plain; charset=koi8-r\n\n\xF0\xD2\xC9\xD7\xC5\xD4\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strBodyText, u"Привет\r\n"); }},
        {"Message-Id loses its angle brackets", "Message-ID: <id.1@host>\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strMessageId, u"id.1@host"); }},
        {"blanks between encoded words go, blanks beside plain text stay",
         "Subject: =?utf-8?q?a?= =?utf-8?q?b?=\t=?utf-8?q?c?= d =?utf-8?q?e?=\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strSubject, u"abc d e"); }},
        {"adjacent ISO-2022-JP words each end in ASCII and read without a gap",
         "Subject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?= =?iso-2022-jp?b?GyRCN29MPhsoQg==?=\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strSubject, u"日本語件名"); }},
        {"a malformed encoded word and a lone =? stay as written",
         "Subject: ok =?utf-8?X?abc?= ok =?utf-8?q?=C3=A9?= Is 1+1 =?2 or not\n\nx\n",
         [](MimeMessage& m)
         { EXPECT_EQ(m.m_strSubject, u"ok =?utf-8?X?abc?= ok é Is 1+1 =?2 or not"); }},
        {"charsets by their labels: gbk, tis-620, utf-16le, cp1253",
         "Subject: =?gbk?b?xOO6ww==?= =?tis-620?b?tsPD?= =?utf-16le?b?YQBiAA==?= "
         "=?cp1253?q?=E1=E2?=\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strSubject, u"你好ถรรabαβ"); }},
        {"UTF-16 words each read alone, their marks gone, the text beside them as text",
         "Subject: x =?utf-16?b?//5hAGIA?= =?utf-16?b?/v8AYw==?= y\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strSubject, u"x abc y"); }},
        {"a word in a charset nothing knows stays as written",
         "Subject: =?x-unknown?q?caf=E9?= =?utf-8?q?ok?=\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strSubject, u"=?x-unknown?q?caf=E9?= ok"); }},
        {"file names in RFC 2231 form, in sections, quoted with a semicolon, and plain first",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nbody\n"
         "--b\nContent-Disposition: attachment; filename*=UTF-8''%E2%82%AC%20rates.pdf\n\n1\n"
         "--b\nContent-Disposition: attachment;\n filename*1*=%A9.txt;\n "
         "filename*0*=utf-8''a%C3\n\n2\n"
         "--b\nContent-Disposition: attachment; filename*0=\"long \"; filename*1=\"name\"\n\n3\n"
         "--b\nContent-Disposition: attachment; filename=\"a;b \\\"q\\\".bin\"\n\n4\n"
         "--b\nContent-Disposition: attachment; filename*=x-unknown''caf%E9.txt\n\n5\n"
         "--b\nContent-Disposition: attachment; filename=plain.bin; filename*=utf-8''other\n\n6\n"
         "--b--\n",
         [](MimeMessage& m)
         {
             // Sections are put in order by number, not by where they stand, and are joined before
             // the charset is applied: a%C3 and %A9.txt must meet first, since C3 and A9 are the
             // two bytes of one é. With an unknown charset the escapes stay as written, though the
             // charset prefix goes. In the last part the plain filename comes first and wins over
             // the extended one.
             EXPECT_EQ(m.m_vecAttachmentNames,
                       (Names{u"€ rates.pdf", u"aé.txt", u"long name", u"a;b \"q\".bin",
                              u"caf%E9.txt", u"plain.bin"}));
         }},
        {"a line of blanks in a part's header is a fold, not the header's end",
         "Content-Type: multipart/mixed;\n \n boundary=b\n\n--b\nContent-Type: text/plain\n\nbody\n"
         "--b\nContent-Type: application/zip\n \nContent-Disposition: attachment;\n\t\n"
         " filename=\"a.zip\"\n\nPK\n--b--\n",
         [](MimeMessage& m)
         {
             // The boundary parameter itself stands behind a line of blanks, so the body would not
             // be split out at all if that line ended the header.
             EXPECT_EQ(m.m_strBodyText, u"body\r\n");
             EXPECT_EQ(m.m_vecAttachmentNames, (Names{u"a.zip"}));
         }},
        {"a text part named as an attachment before any body is an attachment",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n"
         "Content-Disposition: attachment; filename=\"notes.txt\"\n\nnotes\n"
         "--b\nContent-Disposition: attachment\nContent-Type: text/plain\n\nunnamed\n"
         "--b\nContent-Type: text/plain\n\nthe body\n--b--\n",
         [](MimeMessage& m)
         {
             // The named part does not use up a number, so the unnamed one after it is 1.txt, not
             // 2.txt. Its disposition precedes its Content-Type, so the extension cannot depend on
             // the order of the fields.
             EXPECT_EQ(m.m_vecAttachmentNames, (Names{u"notes.txt", u"1.txt"}));
             EXPECT_EQ(m.m_strBodyText, u"the body\r\n");
             EXPECT_EQ(m.m_strBodyContentType, "text/plain");
         }},
        {"the body's encoding is its own part's, not an attachment's before it",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: application/zip\n"
         "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; "
         "filename=first.zip\n\n"
         "UEsDBA==\n--b\nContent-Type: text/plain\n\nplain text, no encoding\n--b--\n",
         [](MimeMessage& m)
         {
             // If the base64 setting of the zip part leaked into the next part, this text would be
             // decoded as base64 and come out as rubbish.
             EXPECT_EQ(m.m_strBodyText, u"plain text, no encoding\r\n");
             EXPECT_EQ(m.m_vecAttachmentNames, (Names{u"first.zip"}));
         }},
        {"a sender in angle brackets without a name is the address alone",
         "From: <ann@example.org>\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strFrom, u"ann@example.org"); }},
        {"a part without any header line is plain text",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nno header here\n--b--\n",
         [](MimeMessage& m)
         {
             // The empty line directly after the boundary ends a header of no lines, and the type
             // falls back to text/plain.
             EXPECT_EQ(m.m_strBodyText, u"no header here\r\n");
             EXPECT_EQ(m.m_strBodyContentType, "text/plain");
         }},
        {"an attached message in capitals after the body stays out of it",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nbody\n"
         "--b\nContent-Type: MESSAGE/RFC822\n\nSubject: inner\n\ninner text\n--b--\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strBodyText, u"body\r\n"); }},
        {"a multipart whose Content-Type comes early runs the header to the first boundary",
         "Content-Type: multipart/mixed; boundary=b\nSubject: early\n\npreamble\n--b\n"
         "Content-Type: text/plain\n\nbody\n--b\nContent-Type: application/zip\n"
         "Content-Disposition: attachment; filename=\"a b.zip\"\n\nPK\n--b--\n",
         [](MimeMessage& m)
         {
             // Subject follows the Content-Type with the boundary here, so the reader must keep
             // collecting fields after it already knows the boundary.
             EXPECT_EQ(m.m_strSubject, u"early");
             // The preamble before the first boundary belongs to no part and must not show up in
             // the body.
             EXPECT_EQ(m.m_strBodyText, u"body\r\n");
             EXPECT_EQ(m.m_vecAttachmentNames, (Names{u"a b.zip"}));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.check(Load(c.message));
    }
    // Files with bare line feeds: a soft break still joins the lines.
    EXPECT_EQ(Load("Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n"
                   "so=\nft break\n",
                   false)
                  .m_strBodyText,
              u"soft break\n");
}

TEST_F(MimeReader, TheFirstPartsAttachmentIsFoundWhereItsBoundaryStands)
{
    // The multipart Content-Type is the last field: the header ends at the
    // empty line, and the first boundary is the body's first line.
    MimeMessage& m = Load("Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n"
                          "--b\nContent-Type: application/octet-stream\n"
                          "Content-Disposition: attachment; filename=first.bin\n\nFIRST\n"
                          "--b\nContent-Type: text/plain\n\nbody\n--b--\n");
    ASSERT_EQ(m.m_vecAttachmentNames, Names{u"first.bin"});
    // The line end before a boundary belongs to the boundary, so the content is FIRST without CR
    // LF. The body text in the next line is different: it keeps its line end.
    EXPECT_EQ(Extract(u"first.bin"), "FIRST");
    EXPECT_EQ(m.m_strBodyText, u"body\r\n");
}

TEST_F(MimeReader, DatesIgnoreWeekdayAndZoneAndReadTwoDigitYears)
{
    // If the zone -0700 were applied, 15:04:05 would become 22:04:05 UTC and the value would be
    // 25200 higher. The three spellings also cover a missing weekday, a one-digit day, a two-digit
    // year and a trailing comment.
    const int64_t expected = 1136214245; // 2006-01-02 15:04:05 read as UTC
    for (const char* date : {"Mon, 02 Jan 2006 15:04:05 -0700", "02 Jan 06 15:04:05",
                             "2 Jan 2006 15:04:05 +0000 (UTC)"})
        EXPECT_EQ(Load(std::string("Date: ") + date + "\n\nx\n").m_nDate, expected) << date;
    EXPECT_EQ(Load("Date: 1 Feb 1999 00:00:00\n\nx\n").m_nDate, 917827200);
    // A date that cannot be read gives 0 and does not stop the rest of the message from loading.
    EXPECT_EQ(Load("Date: yesterday\n\nx\n").m_nDate, 0);
    // Past 2038 the time does not wrap.
    EXPECT_EQ(Load("Date: 1 Jan 2040 00:00:00\n\nx\n").m_nDate, 2208988800);
}

TEST_F(MimeReader, ANestedAttachmentEndsAtItsInnerBoundaryInAnyExtractionOrder)
{
    MimeMessage& m = Load(
        "Content-Type: multipart/mixed; boundary=\"outer\"\n\n"
        "--outer\nContent-Type: text/plain\n\nbody\n"
        "--outer\nContent-Type: multipart/mixed; boundary=\"inner\"\n\n"
        "--inner\nContent-Type: application/octet-stream\n"
        "Content-Disposition: attachment; filename=\"deep.bin\"\n"
        "Content-Transfer-Encoding: base64\n\nAAEC/w==\n"
        "--inner\nContent-Type: text/csv\n"
        "Content-Disposition: attachment; filename=\"rows.csv\"\n\n  a, b  \nc,d\n"
        "--inner--\n"
        "--outer\nContent-Type: application/octet-stream\n"
        "Content-Disposition: attachment; filename=\"last.dat\"\n\nlast\n--outer--\n");
    // Names come in the order of the file, with those of the inner multipart between the parts of
    // the outer one. The part after --inner-- must be found again by the outer boundary.
    ASSERT_EQ(m.m_vecAttachmentNames, (Names{u"deep.bin", u"rows.csv", u"last.dat"}));
    EXPECT_EQ(m.m_strBodyText, u"body\r\n");
    std::string type;
    // The explicit length 4 is needed because the content starts with a zero byte, at which a
    // plain C string would end.
    const std::map<WString, std::string> expected = {
        {u"deep.bin", std::string("\x00\x01\x02\xff", 4)},
        // Kept as written: the spaces of the text attachment stay, and it
        // has no encoding although the part before it was base64.
        {u"rows.csv", "  a, b  \r\nc,d"},
        {u"last.dat", "last"}};
    // Reading backwards, and reading one name twice with another in between, shows that an
    // extraction takes neither its position nor its encoding from the one before.
    for (const auto& order : {Names{u"deep.bin", u"rows.csv", u"last.dat"},
                              Names{u"last.dat", u"rows.csv", u"deep.bin"},
                              Names{u"rows.csv", u"deep.bin", u"rows.csv"}})
        for (const WString& name : order)
            EXPECT_EQ(Extract(name), expected.at(name)) << WideToUtf8(name);
    EXPECT_EQ(Extract(u"rows.csv", &type), expected.at(u"rows.csv"));
    EXPECT_EQ(type, "text/csv");
    std::string content, contentType;
    // Names are compared with case, so this spelling finds nothing.
    EXPECT_FALSE(m.GetMessage()->ExtractAttachment(u"ROWS.CSV", content, contentType));
}

TEST_F(MimeReader, UuencodedAttachmentsDecodeAndOddNamesAreOnlyNames)
{
    MimeMessage& m = Load("Subject: uu\n\nhi\nbegin 644 ../../etc/passwd\n#8V%T\n`\nend\n"
                          "begin 600 a/b.txt\n$9&]G\"@``\n`\nend\nbegin 6x4 notvalid\nstill skipped\n"
                          "end\nbye\n");
    // The names are reported exactly as the begin lines give them, slashes and dots included.
    // Whoever writes such an attachment to disk has to build the file name on their own terms.
    EXPECT_EQ(m.m_vecAttachmentNames, (Names{u"../../etc/passwd", u"a/b.txt"}));
    // A begin line whose mode is not a number, 6x4, gives no attachment, yet its lines up to end
    // are left out of the body as well.
    EXPECT_EQ(m.m_strBodyText, u"hi\r\nbye\r\n");
    std::string type = "x";
    EXPECT_EQ(Extract(u"../../etc/passwd", &type), "cat");
    // A uuencoded block has no Content-Type of its own, so the type is reported empty.
    EXPECT_EQ(type, "");
    // The first character of a data line is the byte count plus 32: $ is 36, so 4 bytes, which are
    // dog and the line feed. The padding behind them must not be returned.
    EXPECT_EQ(Extract(u"a/b.txt"), "dog\n");
    // Nothing was written anywhere: a name is only a label.
    EXPECT_FALSE(std::filesystem::exists(m_tmp.Path("a")));
}

TEST_F(MimeReader, AFileThatCannotBeReadLeavesEverythingEmpty)
{
    m_tmp.Folder("folder");
    // Opening a FIFO for reading normally blocks until a writer appears, and this test provides
    // none. A reader that opened the path without checking its type would hang here.
    ASSERT_EQ(::mkfifo(m_tmp.Path("pipe.eml").c_str(), 0600), 0);
    // A header without the empty line that ends it does not count as a message, so even the
    // Subject it does contain is expected to stay empty.
    m_tmp.File("one-line.eml", "Subject: only\n");
    m_tmp.File("empty.eml", "");
    for (const std::string& path : {std::string(""), m_tmp.Path("folder"), m_tmp.Path("missing"),
                                    m_tmp.Path("pipe.eml"), m_tmp.Path("one-line.eml"),
                                    m_tmp.Path("empty.eml")})
    {
        MimeMessage mime;
        const auto start = std::chrono::steady_clock::now();
        mime.Load(Utf8ToWide(path));
        // A FIFO is never opened, so nothing waits for a writer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(mime.GetMessage(), nullptr) << path;
        EXPECT_TRUE(mime.m_strSubject.empty());
        // A message that was read but has no X-Priority gives 3, as a row above shows, so 0 tells
        // that nothing was read.
        EXPECT_EQ(mime.m_nPriority, 0);
    }
}

TEST_F(MimeReader, HostileMessagesAreReadWithinBounds)
{
    // 100,000 multiparts, each opened inside the one before and none closed. A reader that
    // recursed for every level could run out of stack.
    std::string deep = "Content-Type: multipart/mixed; boundary=b0\n\n";
    for (int i = 0; i < 100000; ++i)
        deep += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
                std::to_string(i + 1) + "\n\n";
    deep += "--b100000\nContent-Type: text/plain\n\ndeepest\n";
    // A word is 13 characters and decodes to a single a, so the line is 9 + 20,000 * 13 = 260,009
    // characters long.
    std::string endless = "Subject: ";
    for (int i = 0; i < 20000; ++i)
        endless += "=?utf-8?q?a?=";
    const std::string longLine(40000, 'x');
    // Each turn adds a complete word, a blank and an opening =? that is never finished as a word
    // of its own. A decoder that searched to the end of the line for every opening would take time
    // growing with the square of the length.
    std::string megabyte = "Subject: ";
    while (megabyte.size() < (1u << 20))
        megabyte += "=?utf-8?q?a?= =?";
    std::string params =
        "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n"
        "\nbody\n--b\nContent-Disposition: attachment; filename=first.bin";
    for (int i = 0; i < 10000; ++i)
        params += ";\n p" + std::to_string(i) + "=v";
    params += "\n\n1\n--b\nContent-Disposition: attachment";
    // The sections run from 9999 down to 0, the worst order for code that inserts them one by one
    // or looks for the next number from the start. Each holds %41, the letter A.
    for (int i = 9999; i >= 0; --i)
        params += ";\n filename*" + std::to_string(i) + "*=%41";
    params += "\n\n2\n--b--\n";
    struct Case
    {
        const char* what;
        std::string message;
        std::function<void(MimeMessage&)> check;
    };
    const Case cases[] = {
        {"100,000 nested multiparts", deep,
         [](MimeMessage& m)
         {
             ASSERT_NE(m.GetMessage(), nullptr);
             // The text part lies far below the nesting limit, so the message loads without a body
             // instead of failing.
             EXPECT_TRUE(m.m_strBodyText.empty());
         }},
        {"a header line of 40 KB is cut; its tail is not a field",
         "X-Long: " + longLine + "Subject: evil\nSubject: good\n\nbody\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strSubject, u"good"); }},
        {"a body line of 80 KB is read whole", "Subject: s\n\n" + longLine + longLine + "\nend\n",
         [](MimeMessage& m)
         {
             // The 7 extra characters are the CR LF after the long line and the five of end with
             // its CR LF.
             EXPECT_EQ(m.m_strBodyText.size(), 80000u + 7);
             EXPECT_EQ(m.m_strBodyText.substr(m.m_strBodyText.size() - 5), u"end\r\n");
         }},
        {"20,000 encoded words: the words the cut line holds, the cut one as written",
         endless + "\n\nx\n",
         [](MimeMessage& m)
         {
             // The line is cut before it is decoded, so the subject has to stay below the line
             // limit; how many words survive is left open.
             EXPECT_LT(m.m_strSubject.size(), EmailMessage::kHeaderLine);
             EXPECT_EQ(m.m_strSubject.substr(0, 4), u"aaaa");
         }},
        {"a header line of 1 MB", megabyte + "\nSubject: after\n\nx\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strSubject, u"after"); }},
        {"10,000 parameters, and 10,000 name sections", params,
         [](MimeMessage& m)
         {
             ASSERT_EQ(m.m_vecAttachmentNames.size(), 2u);
             EXPECT_EQ(m.m_vecAttachmentNames[0], u"first.bin");
             const WString& joined = m.m_vecAttachmentNames[1];
             EXPECT_FALSE(joined.empty());
             // The test requires a name made of nothing but A, not one of a certain length, so it
             // leaves open how many of the 10,000 sections are kept.
             EXPECT_EQ(joined.find_first_not_of(u'A'), WString::npos);
         }},
        {"charsets nothing knows, and odd labels",
         "Subject: =?*?q?a?= =?a?b?c?= =?" + std::string(300, 'x') +
             "?q?a?= =?utf-8*en?q?b?=\n"
             "Content-Type: text/plain; charset=x-unknown\n\n\xE9\n",
         [](MimeMessage& m)
         {
             // The label utf-8*en carries a language after the star, which must be split off for
             // the charset to be recognised. The odd labels before it must not stop the decoding
             // of this last word.
             EXPECT_EQ(m.m_strSubject.substr(m.m_strSubject.size() - 1), u"b");
             // The unknown charset falls back to the code page set in SetUp, where E9 is é.
             EXPECT_EQ(m.m_strBodyText, u"é\r\n");
         }},
        {"an unclosed boundary",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nopen\n"
         "--b\nContent-Type: application/x\nContent-Disposition: attachment; filename=f\n\nrest\n",
         [](MimeMessage& m)
         {
             EXPECT_EQ(m.m_strBodyText, u"open\r\n");
             std::string c, t;
             ASSERT_TRUE(m.GetMessage()->ExtractAttachment(u"f", c, t));
             // No boundary follows, so the last line end belongs to the content here, unlike for a
             // part that a boundary closes.
             EXPECT_EQ(c, "rest\r\n");
         }},
        {"junk in base64",
         "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\nSGV*s!bG8=\n\xff\xfe\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strBodyText, u"Hello"); }},
        {"binary bytes", std::string("\x00\x01\xff\n\x00\n\r\r\n\x7f", 11), [](MimeMessage&) {}},
        {"a multipart without a boundary reads as text",
         "Content-Type: multipart/mixed\n\nstill text\n",
         [](MimeMessage& m) { EXPECT_EQ(m.m_strBodyText, u"still text\r\n"); }},
        {"a boundary line at the very end", "Content-Type: multipart/mixed; boundary=b\n\n--b",
         [](MimeMessage& m) { EXPECT_EQ(m.GetMessage(), nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.check(Load(c.message));
    }
    // Every prefix of a message: no crash, no hang.
    const std::string full =
        Crlf("From: a@x\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
             "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
             "aGVsbG8=\n--b\nContent-Disposition: attachment; filename=\"x.bin\"\n\nbytes\n--b--\n");
    // Runs from the empty text to the full one, so the cut falls inside every header line,
    // boundary and base64 group once. The text already has CR LF, hence the false passed to Load.
    for (size_t n = 0; n <= full.size(); ++n)
    {
        Load(full.substr(0, n), false);
        // Short prefixes hold no readable message and leave the pointer null.
        if (m_mime->GetMessage())
            for (const WString& name : m_mime->m_vecAttachmentNames)
            {
                std::string c, t;
                // The result is ignored on purpose: a cut message may or may not yield content,
                // and all that is asked is that the call returns.
                m_mime->GetMessage()->ExtractAttachment(name, c, t);
            }
    }
}

// A message of just over 2 GiB without the disk: a head, a hole of zero bytes
// and a tail, served like a file.
class HoleStream : public JInputStream
{
public:
    HoleStream(std::string head, uint64_t hole, std::string tail)
        : m_head(std::move(head)), m_hole(hole), m_tail(std::move(tail))
    {
    }
    // The position is stored even when it lies past the end. The call then returns false, a
    // following Read delivers 0 bytes and IsEof is true.
    bool Seek(uint64_t position) override
    {
        m_at = position;
        return position <= GetSize();
    }
    uint64_t GetSize() override { return m_head.size() + m_hole + m_tail.size(); }
    // Goes round once for each region it touches, so a single call can cross from the head through
    // the hole into the tail. It delivers fewer bytes than asked just at the end of the stream,
    // and 0 once there.
    int64_t Read(void* buffer, size_t count) override
    {
        auto* out = static_cast<char*>(buffer);
        size_t done = 0;
        while (done < count && m_at < GetSize())
        {
            size_t n = 0;
            if (m_at < m_head.size())
            {
                n = std::min(count - done, size_t(m_head.size() - m_at));
                std::memcpy(out + done, m_head.data() + m_at, n);
            }
            else if (m_at < m_head.size() + m_hole)
            {
                // The minimum is taken in 64 bits and narrowed afterwards. What is left of the
                // hole can exceed 2 GiB, but the result is no larger than count and fits size_t.
                n = size_t(std::min<uint64_t>(count - done, m_head.size() + m_hole - m_at));
                std::memset(out + done, 0, n);
            }
            else
            {
                // Taking off head and hole turns the stream position into an index into the tail.
                const uint64_t in = m_at - m_head.size() - m_hole;
                n = std::min(count - done, size_t(m_tail.size() - in));
                std::memcpy(out + done, m_tail.data() + in, n);
            }
            done += n;
            m_at += n;
        }
        return int64_t(done);
    }
    bool IsEof() override { return m_at >= GetSize(); }

private:
    std::string m_head;
    // Number of zero bytes between head and tail; they are counted, never stored.
    uint64_t m_hole;
    std::string m_tail;
    // Next position to read, 64 bits wide because the stream is longer than 2 GiB.
    uint64_t m_at = 0;
};

TEST_F(MimeReader, MultipartsNestSixtyFourDeepAndNoDeeper)
{
    // Each level is a multipart inside the one before; the text part sits
    // at the bottom, with a named attachment beside it.
    auto nested = [](int depth)
    {
        std::string text = "Content-Type: multipart/mixed; boundary=b0\n\n";
        for (int i = 0; i < depth; ++i)
            text += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
                    std::to_string(i + 1) + "\n\n";
        const std::string last = "--b" + std::to_string(depth);
        return text + last + "\nContent-Type: text/plain\n\ndeepest\n" + last +
               "\nContent-Type: image/gif\nContent-Disposition: attachment; filename=x.gif\n\nGIF\n" +
               last + "--\n";
    };
    // The top level and 63 nested ones: 64 levels on the stack at most.
    EXPECT_EQ(Load(nested(EmailMessage::kMaxNesting - 1)).m_strBodyText, u"deepest\r\n");
    EXPECT_EQ(m_mime->m_vecAttachmentNames, Names{u"x.gif"});
    EXPECT_EQ(Extract(u"x.gif"), "GIF");
    // The text is still reached with kMaxNesting nested levels and no longer with kMaxNesting + 1,
    // so these two calls pin the limit from both sides.
    EXPECT_EQ(Load(nested(EmailMessage::kMaxNesting)).m_strBodyText, u"deepest\r\n");
    // One more, and the innermost reads as an opaque part.
    EXPECT_EQ(Load(nested(EmailMessage::kMaxNesting + 1)).m_strBodyText, u"");
    // The image sits beside the text in the innermost multipart, so it is lost together with it.
    EXPECT_TRUE(m_mime->m_vecAttachmentNames.empty());
}

TEST_F(MimeReader, PositionsBeyondTwoGibibytesSeekRight)
{
    // The hole is an opaque part of zero bytes; the attachment after it
    // starts above 2 GiB, where 32-bit positions wrapped.
    const std::string head =
        Crlf("Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
             "body\n--b\nContent-Type: application/octet-stream\n\n");
    const std::string tail =
        Crlf("\n--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; "
             "filename=\"far.bin\"\nContent-Transfer-Encoding: base64\n\nZmFyIGF3YXk=\n--b--\n");
    // 2 GiB plus 1 MiB is 2,148,532,224, just above 2,147,483,647, the largest signed 32-bit
    // value.
    const uint64_t hole = (uint64_t(2) << 30) + (1u << 20);
    // Declared before the message so that it outlives it: ExtractAttachment below is given no
    // stream and relies on what Parse received.
    HoleStream stream(head, hole, tail);
    EmailMessage message;
    ASSERT_TRUE(message.Parse(&stream));
    ASSERT_EQ(message.GetAttachmentNames(), (Names{u"far.bin"}));
    // The recorded position is that of the boundary line that opens the part, not of its content.
    // The tail starts with a CR LF of 2 bytes and --b follows, hence the + 2.
    EXPECT_EQ(message.GetAttachments()[0].m_nPosition, head.size() + hole + 2);
    EXPECT_EQ(message.GetBodyText(), u"body\r\n");
    std::string content, type;
    ASSERT_TRUE(message.ExtractAttachment(u"far.bin", content, type));
    EXPECT_EQ(content, "far away");

    // The file stream seeks and reads a sparse file beyond 2 GiB.
    const std::string path = m_tmp.Path("sparse.eml");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Writing just the tail at a far offset makes a file whose earlier bytes read as zero, without
    // storing 2 GiB where the file system supports holes. The head is not written; its length
    // merely counts towards the offset.
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), off_t(head.size() + hole)),
              ssize_t(tail.size()));
    ::close(fd);
    JFileInputStream file;
    ASSERT_TRUE(file.Open(Utf8ToWide(path)));
    EXPECT_EQ(file.GetSize(), head.size() + hole + tail.size());
    JBufferedInputStream<JInputStream, 65535> in(&file);
    ASSERT_TRUE(in.Seek(head.size() + hole + 2));
    std::string line;
    in.ReadLine(line, 100);
    EXPECT_EQ(line, "--b\r\n");
    // 2 bytes skipped by the seek plus the 5 of --b and CR LF make 7. The position counts what
    // ReadLine handed out, not how far the buffer has read ahead.
    EXPECT_EQ(uint64_t(in.GetPosition()), head.size() + hole + 7);
}

TEST_F(MimeReader, AttachmentsOfOneNameAreToldApartByTheirPlace)
{
    // Pairs of the name as the message gives it and a content that differs in every part, so that
    // a mix-up between equal names is noticed.
    const char* const files[][2] = {{"dup.txt", "one"},  {"dup.txt", "two"},
                                    {"dup (2).txt", "three"}, {"noext", "four"},
                                    {"noext", "five"},   {".hidden", "six"},
                                    {".hidden", "seven"}};
    std::string text = "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: "
                       "text/plain\n\nbody\n";
    for (const auto& [name, content] : files)
        text += std::string("--b\nContent-Type: application/octet-stream\n"
                            "Content-Disposition: attachment; filename=\"") +
                name + "\"\n\n" + content + "\n";
    MimeMessage& m = Load(text + "--b--\n");
    // The second dup.txt becomes dup (2).txt, which takes the name the third part really has, so
    // that one has to move on to dup (2) (2).txt. The number goes before the extension; noext has
    // none, and the leading dot of .hidden does not start one.
    const Names shown = {u"dup.txt", u"dup (2).txt", u"dup (2) (2).txt", u"noext",
                         u"noext (2)", u".hidden", u".hidden (2)"};
    ASSERT_EQ(m.m_vecAttachmentNames, shown);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        // The name shown must lead to the same part as its place in the list, which the call by
        // index checks below.
        EXPECT_EQ(Extract(shown[i]), files[i][1]) << i;
        std::string content, type;
        ASSERT_TRUE(m.GetMessage()->ExtractAttachment(i, content, type));
        EXPECT_EQ(content, files[i][1]) << i;
        // The record keeps the name the file gave.
        EXPECT_EQ(m.GetMessage()->GetAttachments()[i].m_strName, Utf8ToWide(files[i][0]));
    }
    std::string content, type;
    EXPECT_FALSE(m.GetMessage()->ExtractAttachment(u"dup (3).txt", content, type));
    // The index equals the number of attachments, one past the last valid one, and has to be
    // refused.
    EXPECT_FALSE(m.GetMessage()->ExtractAttachment(shown.size(), content, type));
}

// An HTML part that replaces the plain text before it keeps that text as
// its alternative, decoded in the plain part's own encoding and charset;
// a plain part that comes after the HTML one, or a second HTML part, is
// no alternative.
TEST_F(MimeReader, AnHtmlBodyKeepsThePlainTextBeforeItAsItsAlternative)
{
    struct Case
    {
        const char* what;
        std::string parts;
        WString body;
        WString alternative;
    } const cases[] = {
        {"plain, then HTML",
         "--a\nContent-Type: text/plain; charset=iso-8859-1\n"
         "Content-Transfer-Encoding: quoted-printable\n\nGr=FC=DFe\n"
         "--a\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
             Base64Encode("<p>Gr\xC3\xBC\xC3\x9F" "e</p>") + "\n",
         u"<p>Grüße</p>", u"Grüße\r\n"},
        {"HTML, then plain",
         "--a\nContent-Type: text/html\n\n<p>x</p>\n--a\nContent-Type: text/plain\n\nx\n",
         u"<p>x</p>\r\n", u""},
        {"HTML alone", "--a\nContent-Type: text/html\n\n<p>y</p>\n", u"<p>y</p>\r\n", u""},
    };
    for (const Case& c : cases)
    {
        // The alternative parts are wrapped in an outer mixed multipart with a PDF after them, so
        // each row also checks that the reader finds its way back to the outer boundary.
        MimeMessage& m = Load("Content-Type: multipart/mixed; boundary=m\n\n--m\n"
                              "Content-Type: multipart/alternative; boundary=a\n\n" +
                              c.parts + "--a--\n--m\nContent-Type: application/pdf; "
                              "name=\"r.pdf\"\n\n%PDF\n--m--\n");
        EXPECT_EQ(m.m_strBodyContentType, "text/html") << c.what;
        // The base64 body ends without a line end because none was encoded; the line break before
        // the boundary is not part of the decoded data. The unencoded bodies keep theirs.
        EXPECT_EQ(m.m_strBodyText, c.body) << c.what;
        // Empty unless a plain part came before the HTML. In the first row the two parts differ in
        // charset and encoding, so decoding the plain text with the settings of the HTML part
        // would not give Grüße.
        EXPECT_EQ(m.m_strAlternativeText, c.alternative) << c.what;
        // The PDF has no disposition and no filename; its name comes from the name parameter of
        // the Content-Type.
        EXPECT_EQ(m.m_vecAttachmentNames, Names{u"r.pdf"}) << c.what;
    }
}

TEST_F(MimeReader, ALineOfAnyLengthDecodesWhole)
{
    std::string big;
    // The term i / 256 shifts the pattern from one block of 256 bytes to the next, so a lost,
    // doubled or swapped block shows up. The largest product, about 196 million, fits an int.
    for (int i = 0; i < 1500000; ++i)
        big.push_back(char((i * 131 + i / 256) & 255));
    std::string qp(100000, 'q');
    // A long line whose third piece reads "--b" is still no boundary.
    const std::string inside = std::string(2 * 32764, 'a') + "--b\n";
    MimeMessage& m = Load("Content-Type: multipart/mixed; boundary=b\n\n--b\n"
                          "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
                          Base64Encode(std::string(100000, 'z')) +
                          "\n--b\nContent-Type: application/octet-stream\n"
                          "Content-Transfer-Encoding: base64\n"
                          "Content-Disposition: attachment; filename=big.bin\n\n" +
                          Base64Encode(big) +
                          "\n--b\nContent-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n"
                          "Content-Disposition: attachment; filename=long.txt\n\n" +
                          qp + "=\n" + inside + "--b--\n");
    EXPECT_EQ(m.m_strBodyText, WString(100000, u'z'));
    ASSERT_EQ(m.m_vecAttachmentNames, (Names{u"big.bin", u"long.txt"}));
    const std::string decoded = Extract(u"big.bin");
    EXPECT_EQ(decoded.size(), big.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both 1.5 MB strings; the size
    // check above gives the first hint.
    EXPECT_TRUE(decoded == big);
    // The = at the end of the first line is a soft break and joins it to the next one. The --b at
    // the end stays as content, because it ends a long line instead of starting one, and the line
    // end after it goes with the closing boundary.
    EXPECT_TRUE(Extract(u"long.txt") == qp + std::string(2 * 32764, 'a') + "--b");
}

TEST(MimeStreams, ALongLineComesInPiecesThatMakeItWhole)
{
    // Hands out at most m_piece bytes per Read, so that the buffer's refills end at many different
    // places in the text.
    class Pieces : public JInputStream
    {
    public:
        Pieces(std::string text, size_t piece) : m_text(std::move(text)), m_piece(piece) {}
        // Sets the position and yields true, or leaves it alone and yields false when p lies past
        // the end. The end itself is allowed.
        bool Seek(uint64_t p) override { return p <= m_text.size() ? (m_at = p, true) : false; }
        uint64_t GetSize() override { return m_text.size(); }
        int64_t Read(void* b, size_t n) override
        {
            // The smallest of the request, the piece size and what is left; at the end that is 0,
            // and nothing is copied.
            n = std::min({n, m_piece, size_t(m_text.size() - m_at)});
            std::memcpy(b, m_text.data() + m_at, n);
            m_at += n;
            return int64_t(n);
        }
        bool IsEof() override { return m_at >= m_text.size(); }

    private:
        std::string m_text;
        size_t m_piece;
        uint64_t m_at = 0;
    };
    const std::string text = "short\n" + std::string(30, 'x') + "\r\n" + std::string(25, 'y') + "\rtail";
    for (size_t piece : {1, 2, 3, 7, 1000})
    {
        Pieces source(text, piece);
        // A buffer of 4 bytes is shorter than every line here, so no line can be served from one
        // filling.
        JBufferedInputStream<JInputStream, 4> in(&source);
        std::vector<std::pair<std::string, bool>> parts;
        std::string part;
        while (!in.IsEof())
        {
            bool whole = false;
            // With the limit 13 a piece holds 10 characters of the line's text. The 30 x give two
            // unfinished pieces and a third that carries the CR LF with it, so the line end does
            // not come as a piece of its own. The flag is true at a line end and also for tail,
            // which the end of the stream completes.
            in.ReadLinePart(part, 13, whole);
            parts.emplace_back(part, whole);
        }
        const std::string x(10, 'x'), y(10, 'y');
        EXPECT_EQ(parts, (std::vector<std::pair<std::string, bool>>{
                             {"short\n", true}, {x, false}, {x, false}, {x + "\r\n", true},
                             {y, false}, {y, false}, {"yyyyy\r", true}, {"tail", true}}))
            << piece;
        // After the last piece the position equals the length of the text, so no byte was skipped
        // or counted twice.
        EXPECT_EQ(in.GetPosition(), int64_t(text.size()));
    }
}

TEST(MimeStreams, LinesEndAtCrLfCrOrLfAcrossRefillsAndLongLinesAreCut)
{
    // A stream over a text, served in pieces of any size.
    class Pieces : public JInputStream
    {
    public:
        Pieces(std::string text, size_t piece) : m_text(std::move(text)), m_piece(piece) {}
        bool Seek(uint64_t p) override { return p <= m_text.size() ? (m_at = p, true) : false; }
        uint64_t GetSize() override { return m_text.size(); }
        int64_t Read(void* b, size_t n) override
        {
            n = std::min({n, m_piece, size_t(m_text.size() - m_at)});
            std::memcpy(b, m_text.data() + m_at, n);
            m_at += n;
            return int64_t(n);
        }
        bool IsEof() override { return m_at >= m_text.size(); }

    private:
        std::string m_text;
        size_t m_piece;
        uint64_t m_at = 0;
    };
    // Covers the three line ends and the awkward d\r\r\n: the first CR ends the line d, and the
    // second pairs with the LF as an empty line.
    const std::string text = "a\r\nb\rc\nd\r\r\n" + std::string(100, 'x') + "\ne";
    // With pieces of 2 bytes the first filling ends between the CR and the LF of the first line.
    // The reader has to look into the next filling before it may take the CR as a line end of its
    // own.
    for (size_t piece : {1, 2, 3, 7, 1000})
    {
        Pieces source(text, piece);
        JBufferedInputStream<JInputStream, 4> in(&source);
        std::vector<std::string> lines;
        std::string line;
        while (!in.IsEof())
        {
            // Unlike ReadLinePart, this drops what does not fit: 10 of the 100 x are returned with
            // the line end, and the other 90 are read past so that the next call starts at e.
            in.ReadLine(line, 13);
            lines.push_back(line);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"a\r\n", "b\r", "c\n", "d\r", "\r\n",
                                                   std::string(10, 'x') + "\n", "e"}))
            << piece;
        EXPECT_EQ(in.GetPosition(), int64_t(text.size()));
        // Byte 3 is the b after a\r\n. The stream has been read to its end by now, so the seek
        // must discard the buffered bytes and clear the end state for the next ReadLine to work.
        ASSERT_TRUE(in.Seek(3));
        in.ReadLine(line, 13);
        EXPECT_EQ(line, "b\r");
    }
}
} // namespace
