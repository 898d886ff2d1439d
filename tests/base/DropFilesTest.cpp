/*
 * Checks how paths become a block of URIs, one per line, and how a drop chooses between copy and
 * move. Paths are gathered with Add, Build makes the block, and the GetBlock methods read it;
 * RemoveAll empties the list for another Build. The first test decodes the URIs again and looks
 * the files up on disk, while a table pins down single paths through PathToUri.
 */
#include "base/DropFiles.h"
#include "base/LogManager.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// What a receiver does with one line: drop "file://" and undo the %XX escapes.
std::string LocalPathOfUri(const std::string& uri)
{
    const std::string prefix = "file://";
    if (uri.compare(0, prefix.size(), prefix) != 0)
        return {};
    std::string out;
    for (size_t i = prefix.size(); i < uri.size(); ++i)
    {
        // An escape needs two more characters; a percent sign too near the end is copied as it is.
        if (uri[i] == '%' && i + 2 < uri.size())
        {
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            // Together with the loop's own step this passes over three characters, so a decoded
            // '%' is not taken for the start of another escape: "%2541" gives "%41", not "A".
            i += 2;
        }
        else
            out += uri[i];
    }
    return out;
}

// Splits the block at CR LF. After the loop start lies just past the last line end, so it equals
// the block size only if nothing follows; an empty block gives no lines.
std::vector<std::string> Lines(const std::string& block)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = block.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(block.substr(start, end - start));
    EXPECT_EQ(start, block.size()) << "every line ends with CR LF";
    return lines;
}

// Keeps the published lines. It does not register itself, so the test has to add it and remove it
// again.
class CountingPublisher : public ILogPublisher
{
public:
    void Publish(const WString& line, int) override { lines.push_back(line); }
    std::vector<WString> lines;
};
} // namespace

TEST(DropFiles, UrisNameTheFilesOnDiskByteForByte)
{
    TempTree tree;
    const std::string folder = tree.Root();
    // A blank, escapes that look like escapes, bytes that are not UTF-8, a
    // name in UTF-8, and the characters URIs reserve.
    const std::vector<std::string> names = {"a b.txt", "100%25 %.jpg", "bad\xff\xfe.png", "Grüße.txt",
                                            "q?#&;=+,'x"};
    DropFilesBuilder builder;
    for (const std::string& name : names)
    {
        tree.File(name);
        builder.Add(Utf8ToWide(tree.Path(name)));
    }
    builder.Build();

    const std::vector<std::string> lines = Lines(builder.GetBlockText());
    ASSERT_EQ(lines.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(lines[i]);
        for (char c : lines[i])
        {
            const auto b = static_cast<unsigned char>(c);
            // Blanks, control characters and bytes from 7F up must be escaped. A raw '?' or '#'
            // would end the path and start a query or fragment.
            EXPECT_TRUE(b > 0x20 && b < 0x7f && c != ' ' && c != '?' && c != '#') << "raw byte in a URI";
        }
        const std::string path = LocalPathOfUri(lines[i]);
        EXPECT_EQ(path, folder + "/" + names[i]);
        struct stat st{};
        // Finding the file proves that the decoded name has the very bytes used on disk, including
        // those that are not UTF-8.
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
    }
    EXPECT_EQ(builder.GetBlockSize(), builder.GetBlockText().size());
    EXPECT_EQ(std::string(builder.GetBlock(), builder.GetBlockSize()), builder.GetBlockText());
}

TEST(DropFiles, EachPathGivesItsUri)
{
    struct Case
    {
        WString path;
        std::string uri;
    };
    // A percent sign in a name becomes %25, so "%41" does not decode to "A". The unit DCFF stands
    // for the raw byte FF. Addresses with a scheme keep it, along with user, host and port, and
    // only the blank is escaped. The last path is given its length, 6, as it would otherwise stop
    // at the zero character and look valid.
    const Case cases[] = {
        {u"/", "file:///"},
        {u"/home/u/a b", "file:///home/u/a%20b"},
        {u"/x/%41", "file:///x/%2541"},
        {u"/x/new\nline", "file:///x/new%0Aline"},
        {u"/x/a.zip/dir/f.txt", "file:///x/a.zip/dir/f.txt"},
        {u"/x/\xDCFF", "file:///x/%FF"},
        {u"smb://server/share/a b", "smb://server/share/a%20b"},
        {u"ftp://user@host:2121/pub/x y", "ftp://user@host:2121/pub/x%20y"},
        {u"", ""},
        {u"relative/name", ""},
        {WString(u"/x/a\0b", 6), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropFilesBuilder::PathToUri(c.path), c.uri) << WideToUtf8(c.path);
}

TEST(DropFiles, PathsWithoutUriAreReportedAndSkipped)
{
    CountingPublisher log;
    LogManager::GetInstance().AddPublisher(u"File", &log);
    DropFilesBuilder builder;
    builder.Add(u"/a");
    builder.Add(u"");
    builder.Add(u"rel");
    builder.Add(u"/b");
    builder.Build();
    // The publisher is a local object, so it has to be removed before the test ends.
    LogManager::GetInstance().RemovePublisher(u"File");

    EXPECT_EQ(builder.GetBlockText(), "file:///a\r\nfile:///b\r\n");
    // One line each for "" and "rel"; the valid path after them still gets into the block.
    ASSERT_EQ(log.lines.size(), 2u);
    // The whole text is compared, including the number 55, so changing the reported assertion
    // fails here.
    EXPECT_EQ(log.lines[0], u"assert ( DropFiles, 55 ): test == 0");

    // A second build starts over; no paths give an empty block.
    builder.RemoveAll();
    builder.Build();
    EXPECT_EQ(builder.GetBlockSize(), 0u);
}

TEST(DropFiles, ManyPathsMakeOneBlock)
{
    DropFilesBuilder builder;
    for (int i = 0; i < 10000; ++i)
        builder.Add(u"/data/f" + Utf8ToWide(std::to_string(i)));
    builder.Build();
    const std::vector<std::string> lines = Lines(builder.GetBlockText());
    ASSERT_EQ(lines.size(), 10000u);
    // The last line checks that order is kept as the block grows.
    EXPECT_EQ(lines.back(), "file:///data/f9999");
}

// Control prefers a copy, and wins when Shift is held too; otherwise a move is preferred. If the
// source forbids the preferred effect, the other of the two is taken. A source that allows just
// links gets no effect.
TEST(DropFiles, EffectFollowsKeysAndWhatTheSourceAllows)
{
    struct Case
    {
        uint32_t keys;
        uint32_t allowed;
        uint32_t effect;
    };
    const uint32_t both = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    const Case cases[] = {
        {0, both, DROPEFFECT_MOVE},
        {0, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {0, DROPEFFECT_LINK, DROPEFFECT_NONE},
        {MK_CONTROL, both, DROPEFFECT_COPY},
        {MK_CONTROL, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {MK_CONTROL, DROPEFFECT_NONE, DROPEFFECT_NONE},
        {MK_SHIFT, both, DROPEFFECT_MOVE},
        {MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {MK_CONTROL | MK_SHIFT, both, DROPEFFECT_COPY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDropEffect(c.keys, c.allowed), c.effect) << c.keys << " " << c.allowed;
}
