// The reader against Python's own e-mail package, over the messages of
// Python's e-mail tests, messages made with Python's generator and messages
// generated from tables of cases (a message per charset label, subjects
// with folds and stray "=?", attachment names in RFC 2231 form): subject,
// sender, recipients, date, body type and text, attachment names and bytes.
// Where the reader reads a message differently on purpose, the difference is
// listed below with its reason; any other difference fails.
#include "email/MimeMessage.h"

#include "base/AnsiCodePage.h"
#include "platform/Utf8.h"
#include "tests/email/EmailTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// One message as either side reads it.
struct Reading
{
    std::string subject, from, date, bodyType, body;
    std::vector<std::string> to, cc, bcc;
    std::vector<std::pair<std::string, std::string>> attachments; // name ("-": none), bytes
};

// The oracle's answer is plain lines, a key and then its values in hexadecimal, so a subject or
// body with line feeds or spaces of its own still fits on one line. A "MSG" line opens the record
// that the lines after it fill; lines before the first one are skipped.
std::map<std::string, Reading> ParseOracle(const std::string& text)
{
    std::map<std::string, Reading> out;
    std::istringstream in(text);
    // Points into the map. It stays good while more messages are added, because a std::map does
    // not move its elements on insertion.
    Reading* current = nullptr;
    for (std::string line; std::getline(in, line);)
    {
        // A line without a space, such as "END", is all key: substr(0, npos) takes the whole line
        // and the rest is empty.
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "MSG")
            current = &out[rest];
        else if (!current || key == "END")
            continue;
        else if (key == "SUBJECT")
            current->subject = FromHex(rest);
        else if (key == "FROM")
            current->from = FromHex(rest);
        else if (key == "TO")
            current->to.push_back(FromHex(rest));
        else if (key == "CC")
            current->cc.push_back(FromHex(rest));
        else if (key == "BCC")
            current->bcc.push_back(FromHex(rest));
        else if (key == "DATE")
            current->date = FromHex(rest);
        else if (key == "BODYTYPE")
            current->bodyType = FromHex(rest);
        else if (key == "BODY")
            current->body = FromHex(rest);
        else if (key == "ATTACH")
        {
            // "ATTACH 612e747874 4142" gives the name "a.txt" and the bytes "AB". With nothing
            // after the gap the bytes are empty. A bare "-" is kept as it is, not decoded, and
            // marks a part without a file name.
            const size_t gap = rest.find(' ');
            const std::string name = rest.substr(0, gap);
            current->attachments.emplace_back(name == "-" ? "-" : FromHex(name),
                                              FromHex(rest.substr(gap + 1)));
        }
    }
    return out;
}

// Brings the reader's result into the form ParseOracle gives: wide text becomes UTF-8, and lists
// keep their order, since the test compares them joined.
Reading ReadWithReader(const std::string& path)
{
    Reading r;
    MimeMessage mime;
    mime.Load(Utf8ToWide(path));
    r.subject = WideToUtf8(mime.m_strSubject);
    r.from = WideToUtf8(mime.m_strFrom);
    for (const WString& a : mime.m_vecTo)
        r.to.push_back(WideToUtf8(a));
    for (const WString& a : mime.m_vecCc)
        r.cc.push_back(WideToUtf8(a));
    for (const WString& a : mime.m_vecBcc)
        r.bcc.push_back(WideToUtf8(a));
    // Zero counts as no date and becomes empty text, which equals a record whose "DATE" line is
    // absent or empty.
    r.date = mime.m_nDate ? std::to_string(mime.m_nDate) : "";
    r.bodyType = mime.m_strBodyContentType;
    // The case of the type is not compared: "Text/HTML" becomes "text/html". The unsigned char
    // matters because tolower is undefined for negative values other than EOF.
    std::transform(r.bodyType.begin(), r.bodyType.end(), r.bodyType.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    r.body = WideToUtf8(mime.m_strBodyText);
    for (const WString& name : mime.m_vecAttachmentNames)
    {
        std::string content, type;
        mime.GetMessage()->ExtractAttachment(name, content, type);
        r.attachments.emplace_back(WideToUtf8(name), content);
    }
    return r;
}

// Body text compared line by line without trailing white space or blank
// lines at the end, with any line end.
std::string NormalBody(const std::string& text)
{
    std::string out, line;
    // Ends the current line: trailing spaces and tabs go, and whatever line end the text had
    // becomes one line feed.
    auto flush = [&]
    {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        out += line + "\n";
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' || text[i] == '\n')
        {
            // A CR LF pair is one line end. Without the skip, "a\r\nb" would come out with an
            // empty line between its two lines.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            flush();
        }
        else
            line += text[i];
    }
    // The last line may lack a line end. It gets one here, so "a" and "a\n" compare equal.
    if (!line.empty())
        flush();
    // Leaves a single line feed at the end: "a \r\n\r\n" has become "a\n\n" by now and ends as
    // "a\n".
    while (out.ends_with("\n\n"))
        out.pop_back();
    // A body of blank lines alone is still "\n" at this point. Clearing it makes it equal to a
    // body that is empty.
    if (out == "\n")
        out.clear();
    return out;
}

// "1.png", "2.txt": the name of an attachment that came without one.
bool IsNumberedName(const std::string& name)
{
    const size_t dot = name.find('.');
    // The first character that is not a digit must be the first dot, with at least one digit
    // before it and something after it. "12.txt" passes; "a1.png", ".png", "12" and "1." do not.
    return dot > 0 && dot != std::string::npos && dot + 1 < name.size() &&
           name.find_first_not_of("0123456789") == dot;
}

std::string Join(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : " | ") + item;
    return out;
}

// The differences the reader makes on purpose, by message and field.
struct Intended
{
    // The test matches on message (the bare file name) and field (the word given to differ) alone;
    // the reason is for whoever edits the table.
    const char* message;
    const char* field;
    const char* reason;
};
// Reasons that hold for more than one entry of the table are named once here.
const char kRfc822[] = "an enclosed message (message/rfc822) is shown as text, its header with it";
const char kNoBodyPart[] =
    "when no part becomes the body, the body type is the message's own type";
const char kNoBoundary[] = "a multipart without a usable boundary is read as plain text";
const char kNoType[] = "a message without Content-Type reports no type: the file names none";
const char kFirstDigest[] =
    "the first message of a digest is shown as text, header and all (a digest's parts "
    "default to message/rfc822)";
const char kPreamble[] =
    "lines before the first boundary are read like a part header: with a boundary that never "
    "comes, a Content-Type among them makes the rest body text";
const char kBig5[] = "the Big5 converter's table has no Cyrillic letters where Python's big5 "
                     "codec puts them";
const char kEucKr[] = "the EUC-KR converter's table has no euro sign where Python's euc_kr codec "
                      "puts it";
const char kNoConverter[] =
    "no converter knows ISO-8859-16: its words stay as written and the body "
    "reads in the ANSI code page";
const char kAsWritten[] = "an address with a comment, or a group name, stays as written";
// An entry excuses its whole field in that message, whatever the two values are, so a further
// change in the same field goes unnoticed. An entry whose field reads the same on both sides fails
// the test and has to be removed.
const Intended kIntended[] = {
    {"gen_uuencode.eml", "body", "uuencoded lines leave the body: the block is an attachment"},
    {"msg_03.txt", "bodytype", kNoType},
    {"msg_35.txt", "bodytype", kNoType},
    {"msg_35.txt", "body",
     "a header without its empty line runs to the end of the file: there is no body"},
    {"msg_06.txt", "body", kRfc822},
    {"msg_06.txt", "bodytype", kRfc822},
    {"msg_11.txt", "body", kRfc822},
    {"msg_11.txt", "bodytype", kRfc822},
    {"msg_46.txt", "body", kRfc822},
    {"msg_46.txt", "bodytype", kRfc822},
    {"msg_14.txt", "bodytype", "a type without \"/\" is reported as written (\"text\")"},
    {"msg_15.txt", "attachments",
     "a nested multipart that reuses its parent's boundary: the image is still found"},
    {"msg_17.txt", "bodytype", kNoBodyPart},
    {"msg_37.txt", "bodytype", kNoBodyPart},
    {"msg_19.txt", "body",
     "a file that starts without header fields: its first lines are the header"},
    {"msg_19.txt", "bodytype", kNoType},
    {"msg_25.txt", "body", kNoBoundary},
    {"msg_25.txt", "bodytype", kNoBoundary},
    {"msg_41.txt", "body", kNoBoundary},
    {"msg_41.txt", "bodytype", kNoBoundary},
    {"gen_charset_big5.eml", "subject", kBig5},
    {"gen_charset_big5.eml", "body", kBig5},
    {"gen_charset_euc_kr.eml", "subject", kEucKr},
    {"gen_charset_euc_kr.eml", "body", kEucKr},
    {"gen_charset_iso_8859_16.eml", "subject", kNoConverter},
    {"gen_charset_iso_8859_16.eml", "body", kNoConverter},
    {"msg_27.txt", "to", kAsWritten},
    {"msg_36.txt", "to", kAsWritten},
    {"msg_28.txt", "body", kFirstDigest},
    {"msg_28.txt", "bodytype", kFirstDigest},
    {"msg_30.txt", "body", kFirstDigest},
    {"msg_30.txt", "bodytype", kFirstDigest},
    {"msg_31.txt", "body", kPreamble},
    {"msg_31.txt", "bodytype", kPreamble},
    {"msg_38.txt", "body",
     "only the boundary of the part's own multipart ends it: an outer boundary written inside "
     "a text part is body text"},
    {"msg_43.txt", "attachments",
     "a delivery-status part is an attachment of its own (Python reads it as header blocks)"},
};

class MimeReaderVsPython : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dates are read as local time, so without a fixed zone the reader's numbers would depend
        // on the machine running the test.
        m_tz.Set("TZ", "UTC");
        // Text that no converter handles is read in the ANSI code page (see kNoConverter), so the
        // page has to be the same on every machine.
        SetAnsiCodePage(1252);
    }
    TempTree m_tmp;
    ScopedTestEnv m_tz;
};

TEST_F(MimeReaderVsPython, ReadsWhatPythonReadsExceptTheListedDifferences)
{
    const std::string oracle = VARKEL_PYTHON_ORACLE;
    // Stops the test here with a clear message; the directory iterator below would throw on a
    // missing folder.
    ASSERT_TRUE(fs::is_directory(VARKEL_PYTHON_EMAIL_DATA))
        << "Python's e-mail test messages (libpython3.11-testsuite) are missing";
    m_tmp.Folder("gen");
    ASSERT_EQ(RunCommand({"/usr/bin/python3", oracle, "build", m_tmp.Path("gen")}), 0);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(VARKEL_PYTHON_EMAIL_DATA))
        if (const std::string name = entry.path().filename().string();
            name.starts_with("msg_") && name.ends_with(".txt"))
            files.push_back(entry.path().string());
    for (const auto& entry : fs::directory_iterator(m_tmp.Path("gen")))
        files.push_back(entry.path().string());
    // Directory order is unspecified. Sorting gives the script its arguments, and the failures
    // their order, the same way each time.
    std::sort(files.begin(), files.end());
    // Guards against a nearly empty data folder, with which the comparison would have little to
    // compare.
    ASSERT_GT(files.size(), 40u);
    // One run of Python reads all the messages, with their paths as arguments.
    std::vector<std::string> args = {"/usr/bin/python3", oracle, "read"};
    args.insert(args.end(), files.begin(), files.end());
    std::string out;
    ASSERT_EQ(RunCommand(args, &out), 0);
    const std::map<std::string, Reading> expected = ParseOracle(out);
    // Records are keyed by file name without the folder. A message the script left out, or two
    // files sharing a name, would make the counts differ.
    ASSERT_EQ(expected.size(), files.size());

    // The first set holds the differences the table allows, the second those that really occurred;
    // the loop at the end checks the first against the second.
    std::set<std::pair<std::string, std::string>> intended, met;
    for (const Intended& i : kIntended)
        if (*i.message)
            intended.insert({i.message, i.field});
    // Notes each difference as met, listed or not, and fails only for the unlisted. ADD_FAILURE
    // does not end the test, so one run shows them all.
    auto differ = [&](const std::string& message, const std::string& field,
                      const std::string& ours, const std::string& python)
    {
        if (ours == python)
            return;
        met.insert({message, field});
        if (!intended.count({message, field}))
            ADD_FAILURE() << message << " " << field << ":\n  reader: " << ours
                          << "\n  python: " << python;
    };
    for (const std::string& path : files)
    {
        const std::string name = fs::path(path).filename().string();
        const Reading& py = expected.at(name);
        const Reading ours = ReadWithReader(path);
        differ(name, "subject", ours.subject, py.subject);
        differ(name, "from", ours.from, py.from);
        differ(name, "to", Join(ours.to), Join(py.to));
        differ(name, "cc", Join(ours.cc), Join(py.cc));
        differ(name, "bcc", Join(ours.bcc), Join(py.bcc));
        differ(name, "date", ours.date, py.date);
        differ(name, "bodytype", ours.bodyType, py.bodyType);
        differ(name, "body", NormalBody(ours.body), NormalBody(py.body));
        std::vector<std::string> ourNames, pyNames, ourBytes, pyBytes;
        for (const auto& [n, bytes] : ours.attachments)
        {
            // A part without a file name is numbered: "1.png", "2.txt".
            ourNames.push_back(n);
            ourBytes.push_back(bytes);
        }
        for (size_t i = 0; i < py.attachments.size(); ++i)
        {
            const auto& [n, bytes] = py.attachments[i];
            // Python's "-" accepts the reader's made-up name at the same position: "-" against
            // "1.png" counts as equal, against "photo.png" it stays a difference. The check on i
            // covers a reader that found fewer attachments than Python.
            const bool numbered = n == "-" && i < ourNames.size() && IsNumberedName(ourNames[i]);
            pyNames.push_back(numbered ? ourNames[i] : n);
            pyBytes.push_back(bytes);
        }
        differ(name, "attachments", Join(ourNames), Join(pyNames));
        // Bytes are compared only when the names agree, since only then do the positions match and
        // both lists have the same length. The table has no "bytes of" entry, so differing bytes
        // always fail.
        if (ourNames == pyNames)
            for (size_t i = 0; i < ourBytes.size(); ++i)
                differ(name, "bytes of " + ourNames[i], ourBytes[i], pyBytes[i]);
    }
    // The other direction: every listed difference must have occurred. This also catches an entry
    // whose file name is misspelt or no longer among the messages.
    for (const auto& [message, field] : intended)
        EXPECT_TRUE(met.count({message, field}))
            << message << " " << field << " is listed as a difference but reads the same";
}
} // namespace
