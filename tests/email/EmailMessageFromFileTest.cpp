/*
 * Writes small message files into a temporary tree, builds CEmailMessageFromFile on them and
 * compares the subject and body it yields. A table pairs file texts with expected results, and a
 * second test uses the constructor that takes no path.
 */
#include "email/EmailMessageFromFile.h"

#include "base/AnsiCodePage.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Low byte first behind the mark FF FE, so the unit 0x041F becomes the bytes 1F 04.
std::string Utf16(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text)
        bytes += char(c & 0xFF), bytes += char(c >> 8);
    return bytes;
}

TEST(EmailMessageFromFile, SubjectAndBodyFromTheTemplate)
{
    // The row with the bytes FC, DF and F6 expects ü, ß and ö, which is how code page 1252 reads
    // them.
    SetAnsiCodePage(1252);
    struct Case
    {
        const char* what;
        std::string file; // empty: no file at all
        std::u16string subject;
        std::u16string body;
    } const cases[] = {
        {"no file", "", u"subject", u"message"},
        {"only comments", "# one\n#two\n", u"subject", u"message"},
        {"a subject with white space, then three lines",
         "Subject:  Quarterly figures \t\nDear all,\nsee the table.\nBye\n",
         u"Quarterly figures", u"Dear all,\r\nsee the table.\r\nBye"},
        {"a second subject line is body text", "SUBJECT: first\nsubject: second\ntext\n",
         u"first", u"subject: second\r\ntext"},
        {"a line of # in the body goes, a spaced # stays", "a\n#######\n #b\nc\n", u"subject",
         u"a\r\n #b\r\nc"},
        {"an empty subject line leaves the search open", "subject:   \nbody\nSubject: later\n",
         u"later", u"body"},
        {"CR LF line ends and empty lines", "Subject: s\r\n\r\nx\r\n\r\n", u"s", u"\r\nx\r\n"},
        {"8-bit text in the ANSI code page", "Subject: Gr\xFC\xDF" "e\nK\xF6ln\n", u"Grüße",
         u"Köln"},
        {"UTF-16 with its byte-order mark",
         Utf16(u"# Kommentar\r\nSubject: Привет\r\nстрока 1\r\nстрока 2\r\n"), u"Привет",
         u"строка 1\r\nстрока 2"},
        {"a subject only", "Subject: alone\n", u"alone", u"message"},
    };
    for (const Case& c : cases)
    {
        TempTree tmp;
        // An empty text writes nothing, so the first row meets a missing file and gets the
        // defaults.
        if (!c.file.empty())
            tmp.File("message.txt", c.file);
        CEmailMessageFromFile message(Utf8ToWide(tmp.Path("message.txt")));
        EXPECT_EQ(message.GetSubject(), c.subject) << c.what;
        EXPECT_EQ(message.GetBody(), c.body) << c.what;
    }
}

TEST(EmailMessageFromFile, TheNameAloneIsLookedForInTheCurrentFolder)
{
    TempTree tmp;
    tmp.File("message.txt", "Subject: here\nbody\n");
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(tmp.Root().c_str()), 0);
    CEmailMessageFromFile message;
    // The old folder is back before the getters run, so the constructor alone depends on the
    // current folder. No assertion stands between the two chdir calls, as a failed one would leave
    // the process in the temporary folder.
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(message.GetSubject(), u"here");
    EXPECT_EQ(message.GetBody(), u"body");
}
} // namespace
