// Replace All makes one edit of all its matches: the text it leaves is what
// sed leaves and what replacing the matches one by one leaves, in every
// format and both ways; one undo brings the text back whole, and the line
// index is that of the new text.
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"
#include "tests/viewers/textview/LineIndexFixtures.h"
#include "tests/viewers/textview/TextFixtures.h"
#include "viewers/textview/DocumentSearch.h"
#include "viewers/textview/TextDocument.h"

#include <gtest/gtest.h>

namespace replace_all_test
{
namespace
{
std::unique_ptr<TextDocument> Document(const std::string& bytes, uint32_t codePage)
{
    auto doc = std::make_unique<TextDocument>(true);
    EXPECT_TRUE(doc->OpenDocumentBuffer(nullptr, bytes.data(), bytes.size(), false));
    EXPECT_TRUE(doc->SetCodePage(codePage));
    return doc;
}

FindReplaceRequest Request(const std::u16string& find, const std::u16string& replace,
                           uint32_t kind, bool wholeWord, bool up)
{
    return FindReplaceRequest(find, replace, true, wholeWord, up, false, kind, true, -1);
}

TextSelection Caret(uint64_t at)
{
    TextSelection s;
    s.anchor = s.selectionEnd = s.caret = at;
    return s;
}

bool IndexIsFresh(TextDocument& doc)
{
    return ReadArrays(*doc.GetLinesInfo()) == FreshBuild(*doc.GetLinesInfo());
}

// Lines of words with and without the needles, a long line without any
// (kept as a span of the old text, not copied) and enough of them to cross
// the search's 65,536-character blocks.
std::string SampleText()
{
    std::string text;
    for (int i = 0; i < 1800; ++i)
    {
        text += "line apple Apple pineapple apples ea eppl\n";
        if (i == 900)
            text += std::string(5000, 'z') + "\n";
    }
    return text;
}

struct Pattern
{
    const char* name;
    std::u16string find;
    std::u16string replace;
    uint32_t kind;
    bool wholeWord;
};
} // namespace

TEST(ReplaceAll, GivesWhatSedGives)
{
    struct Case
    {
        Pattern pattern;
        const char* sed; // a GNU sed -E script
    } cases[] = {
        {{"plain", u"apple", u"pear", FIND_PLAIN_TEXT, false}, "s/apple/pear/g"},
        {{"deleted", u"apple", u"", FIND_PLAIN_TEXT, false}, "s/apple//g"},
        {{"a by aa", u"a", u"aa", FIND_PLAIN_TEXT, false}, "s/a/aa/g"},
        {{"whole word", u"apple", u"X", FIND_PLAIN_TEXT, true}, "s/\\<apple\\>/X/g"},
        {{"regular expression", u"[ae]p+l", u"#", FIND_REGULAR_EXPRESSION, false},
         "s/[ae]p+l/#/g"},
        {{"empty matches", u"x*", u"-", FIND_REGULAR_EXPRESSION, false}, "s/x*/-/g"},
    };
    const std::string text = SampleText();
    TempTree tree;
    ASSERT_TRUE(WriteFileBytes(tree.Path("in.txt"), text));
    for (const Case& c : cases)
    {
        std::string expected;
        ASSERT_EQ(RunCommand({"sed", "-E", "-e", c.sed, tree.Path("in.txt")}, &expected), 0)
            << c.pattern.name;
        auto doc = Document(text, 1252);
        FindReplaceRequest request = Request(c.pattern.find, c.pattern.replace, c.pattern.kind,
                                             c.pattern.wholeWord, false);
        const DocumentSearchResult done = DocumentReplaceAll(*doc, request, Caret(0));
        EXPECT_TRUE(done.result) << c.pattern.name;
        EXPECT_TRUE(Contents(doc->GetSequence()) == expected) << c.pattern.name;
        EXPECT_TRUE(IndexIsFresh(*doc)) << c.pattern.name;

        // One step back and forth.
        uint64_t from = 0, to = 0;
        ASSERT_TRUE(doc->Undo(from, to)) << c.pattern.name;
        EXPECT_TRUE(Contents(doc->GetSequence()) == text) << c.pattern.name;
        EXPECT_FALSE(doc->GetSequence().CanUndo()) << c.pattern.name;
        ASSERT_TRUE(doc->Redo(from, to)) << c.pattern.name;
        EXPECT_TRUE(Contents(doc->GetSequence()) == expected) << c.pattern.name;
    }
}

// The one edit leaves what replacing the matches one at a time (the next
// search starting after the last replacement, or before its match
// backward) leaves: the same text, count, last match and selection, from
// an origin in the middle of the text, in single-byte, UTF-8 and UTF-16
// text.
TEST(ReplaceAll, GivesWhatReplacingOneByOneGives)
{
    const Pattern patterns[] = {
        {"plain", u"ab", u"\u0416-", FIND_PLAIN_TEXT, false},
        {"longer", u"b", u"bbb", FIND_PLAIN_TEXT, false},
        {"whole word", u"ab", u"x", FIND_PLAIN_TEXT, true},
        {"deleted", u"c", u"", FIND_PLAIN_TEXT, false},
        {"regular expression", u"a[bc]+", u"R", FIND_REGULAR_EXPRESSION, false},
        {"empty matches", u"c*", u"-", FIND_REGULAR_EXPRESSION, false},
        {"line breaks", u"\r\n", u"\n", FIND_PLAIN_TEXT, false},
    };
    std::u16string unit = u"ab abc cab \u0436ab ccab\r\nab\n";
    std::u16string small;
    for (int i = 0; i < 12; ++i)
        small += unit;
    // Matches a few at each block border of a long text.
    std::u16string large(70000, u'q');
    for (size_t at : {size_t(0), size_t(65530), size_t(65536), size_t(69990)})
        large.replace(at, unit.size(), unit);
    struct Text
    {
        const char* name;
        std::u16string text;
        uint32_t codePage;
    } texts[] = {
        {"cp1251", small, 1251}, {"utf-8", small, 65001}, {"utf-16", small, 1200},
        {"long utf-8", large, 65001},
    };
    for (const Text& t : texts)
    {
        std::string bytes;
        if (t.codePage == 1200)
        {
            bytes = "\xFF\xFE";
            for (char16_t ch : t.text)
                bytes += {char(ch & 0xFF), char(ch >> 8)};
        }
        else if (t.codePage == 65001)
            bytes = WideToUtf8(t.text);
        else
            for (char16_t ch : t.text)
                bytes += ch == u'\u0436' ? '\xE6' : char(ch);
        for (const Pattern& p : patterns)
            for (bool up : {false, true})
            {
                // Empty matches at every character of the long text would
                // take the one-at-a-time side minutes.
                if (t.text.size() > 1000 && p.find == u"c*")
                    continue;
                const std::string name = std::string(t.name) + ", " + p.name + (up ? ", up" : "");
                // The one edit, from the middle.
                auto all = Document(bytes, t.codePage);
                const uint64_t origin = all->CharCount() / 2;
                FindReplaceRequest request = Request(p.find, p.replace, p.kind, p.wholeWord, up);
                const DocumentSearchResult done = DocumentReplaceAll(*all, request, Caret(origin));

                // One at a time.
                auto one = Document(bytes, t.codePage);
                DocumentSearchResult last;
                FindReplaceRequest lastRequest = request;
                uint64_t count = 0;
                uint64_t at = origin;
                for (;;)
                {
                    FindReplaceRequest next = Request(p.find, p.replace, p.kind, p.wholeWord, up);
                    const DocumentSearchResult r = DocumentReplaceNext(*one, next, Caret(at));
                    if (r.replaced == 0)
                        break;
                    ++count;
                    last = r;
                    lastRequest = next;
                    const bool empty = r.matchStart == r.matchEnd;
                    if (!up)
                    {
                        at = r.matchStart + p.replace.size() + (empty ? 1 : 0);
                        if (at > one->CharCount())
                            break;
                    }
                    else
                    {
                        if (empty && r.matchStart == 0)
                            break;
                        at = r.matchStart - (empty ? 1 : 0);
                    }
                }
                ASSERT_GT(count, 0u) << name;
                EXPECT_EQ(done.replaced, count) << name;
                EXPECT_TRUE(Contents(all->GetSequence()) == Contents(one->GetSequence())) << name;
                EXPECT_EQ(done.matchStart, last.matchStart) << name;
                EXPECT_EQ(done.matchEnd, last.matchEnd) << name;
                EXPECT_EQ(done.selection.anchor, last.selection.anchor) << name;
                EXPECT_EQ(done.selection.caret, last.selection.caret) << name;
                EXPECT_EQ(request.startOffset, lastRequest.startOffset) << name;
                EXPECT_TRUE(IndexIsFresh(*all)) << name;
                uint64_t from = 0, to = 0;
                ASSERT_TRUE(all->Undo(from, to)) << name;
                EXPECT_TRUE(Contents(all->GetSequence()) == bytes) << name;
                EXPECT_FALSE(all->GetSequence().CanUndo()) << name;
            }
    }
}

// Nothing found leaves no edit behind; matches that change nothing (empty
// ones replaced by nothing) are counted and leave no edit either.
TEST(ReplaceAll, NothingToChangeMakesNoEdit)
{
    auto doc = Document("one two\nthree\n", 1252);
    FindReplaceRequest request = Request(u"four", u"x", FIND_PLAIN_TEXT, false, false);
    EXPECT_FALSE(DocumentReplaceAll(*doc, request, Caret(0)).result);
    request = Request(u"q*", u"", FIND_REGULAR_EXPRESSION, false, false);
    const DocumentSearchResult done = DocumentReplaceAll(*doc, request, Caret(0));
    EXPECT_EQ(done.replaced, 14u);
    EXPECT_FALSE(doc->GetSequence().CanUndo());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Contents(doc->GetSequence()), "one two\nthree\n");
}

// An edit over most of a text of megabytes indexes the text anew rather
// than line by line: the lines are those of a new build, in single-byte
// and UTF-8 text, with and without wrapping.
TEST(ReplaceAll, ALargeTextGetsTheLinesOfANewBuild)
{
    std::string text;
    while (text.size() < (3u << 20))
        text += "line apple pineapple \xD0\xB6 apples " + std::string(text.size() % 97, 'w') + "\n";
    for (uint32_t codePage : {1252u, 65001u})
        for (uint32_t columns : {0u, 40u})
        {
            auto doc = Document(text, codePage);
            if (columns > 0)
            {
                doc->SetLineLengthMax(columns);
                ASSERT_TRUE(doc->GetLinesInfo()->Build());
            }
            FindReplaceRequest request = Request(u"apple", u"pear", FIND_PLAIN_TEXT, false, false);
            const DocumentSearchResult done = DocumentReplaceAll(*doc, request, Caret(0));
            EXPECT_GT(done.replaced, 100000u);
            EXPECT_TRUE(IndexIsFresh(*doc)) << codePage << " " << columns;
        }
}
} // namespace replace_all_test
