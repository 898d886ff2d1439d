// Find, replace next, replace all and the term jumps over documents in
// several formats: where each starts, what it answers, matches across the
// 65,536-character blocks both ways, and the line index after replacing.
#include "viewers/textview/DocumentSearch.h"
#include "tests/viewers/textview/LineIndexFixtures.h"
#include "tests/viewers/textview/TextFixtures.h"
#include "viewers/textview/TextDocument.h"

#include <gtest/gtest.h>

namespace document_search_test
{
namespace
{
// A document over the bytes in the code page's format.
std::unique_ptr<TextDocument> Document(const std::string& bytes, uint32_t codePage = 1252)
{
    auto doc = std::make_unique<TextDocument>(true);
    EXPECT_TRUE(doc->OpenDocumentBuffer(nullptr, bytes.data(), bytes.size(), false));
    EXPECT_TRUE(doc->SetCodePage(codePage));
    return doc;
}

FindReplaceRequest Request(const std::u16string& find, bool up = false, int64_t start = -1,
                           uint32_t kind = FIND_PLAIN_TEXT, bool matchCase = false,
                           bool wholeWord = false, const std::u16string& replace = u"")
{
    return FindReplaceRequest(find, replace, matchCase, wholeWord, up, false, kind, true, start);
}

TextSelection Caret(uint64_t at)
{
    TextSelection s;
    s.anchor = s.selectionEnd = s.caret = at;
    return s;
}

std::u16string ReadAll(TextDocument& doc)
{
    std::u16string text;
    TextReader reader = doc.MakeReader(0);
    std::vector<WChar> chunk(kTextReaderChunk);
    while (size_t n = reader.Read(chunk.data(), chunk.size()))
        text.append(chunk.data(), n);
    return text;
}
} // namespace

TEST(DocumentSearch, WhereFindStartsAndWhatItLeaves)
{
    const std::string text = "one two one two one";
    auto doc = Document(text);
    // Forward from the caret at the end finds nothing; backward the last one.
    FindReplaceRequest request = Request(u"one");
    EXPECT_FALSE(DocumentFind(*doc, request, Caret(text.size())).result);
    EXPECT_EQ(request.startOffset, -1);
    request = Request(u"one", true);
    DocumentSearchResult found = DocumentFind(*doc, request, Caret(text.size()));
    ASSERT_TRUE(found.result);
    EXPECT_EQ(found.matchStart, 16u);
    // Backward, the caret goes to the start and the anchor to the end.
    EXPECT_EQ(found.selection.anchor, 19u);
    EXPECT_EQ(found.selection.caret, 16u);
    EXPECT_EQ(request.startOffset, 19);
    // Started again from the returned offset (the match's end), backward
    // finds that match again.
    found = DocumentFind(*doc, request, Caret(0));
    EXPECT_EQ(found.matchStart, 16u);

    // Forward from the returned offset + 1 finds the next one.
    request = Request(u"one", false, 0);
    found = DocumentFind(*doc, request, Caret(0));
    EXPECT_EQ(found.matchStart, 0u);
    EXPECT_EQ(found.selection.anchor, 0u);
    EXPECT_EQ(found.selection.caret, 3u);
    EXPECT_EQ(request.startOffset, 0);
    request.startOffset += 1;
    found = DocumentFind(*doc, request, Caret(0));
    EXPECT_EQ(found.matchStart, 8u);
    EXPECT_EQ(request.startOffset, 8);

    // Without selectMatch only the offset is reported.
    request = Request(u"two");
    request.selectMatch = false;
    found = DocumentFind(*doc, request, Caret(5));
    EXPECT_TRUE(found.result);
    EXPECT_FALSE(found.select);
    EXPECT_EQ(found.matchStart, 12u);
    // A matcher that cannot be set up reads nothing.
    request = Request(u"");
    EXPECT_FALSE(DocumentFind(*doc, request, Caret(0)).result);
}

TEST(DocumentSearch, EachKindOfPattern)
{
    const std::string text = "Alpha beta alphabet BETA 2024-11-05 gamma\tdelta";
    struct Case
    {
        const char* name;
        std::u16string find;
        uint32_t kind;
        bool matchCase;
        bool wholeWord;
        bool up;
        bool found;
        uint64_t start;
        uint64_t end;
    } cases[] = {
        {"plain, any case", u"beta", FIND_PLAIN_TEXT, false, false, false, true, 6, 10},
        {"plain, case", u"BETA", FIND_PLAIN_TEXT, true, false, false, true, 20, 24},
        {"plain, whole word", u"alpha", FIND_PLAIN_TEXT, false, true, false, true, 0, 5},
        {"plain, whole word up", u"alpha", FIND_PLAIN_TEXT, false, true, true, true, 0, 5},
        {"plain up", u"alpha", FIND_PLAIN_TEXT, false, false, true, true, 11, 16},
        {"regular expression", u"\\d\\d\\d\\d-\\d\\d", FIND_REGULAR_EXPRESSION, false, false, false,
         true, 25, 32},
        {"regular expression up", u"[ab]eta", FIND_REGULAR_EXPRESSION, true, false, true, true, 6,
         10},
        {"wildcards", u"g?mma", FIND_WILDCARDS, false, false, false, true, 36, 41},
        {"wildcards up", u"#-#", FIND_WILDCARDS, false, false, true, true, 31, 34},
        {"hex digits", u"0964", FIND_HEX_DIGITS, false, false, false, true, 41, 43},
        {"nothing", u"omega", FIND_PLAIN_TEXT, false, false, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        auto doc = Document(text);
        FindReplaceRequest request = Request(c.find, c.up, c.up ? int64_t(text.size()) : 0, c.kind,
                                             c.matchCase, c.wholeWord);
        const DocumentSearchResult found = DocumentFind(*doc, request, Caret(0));
        EXPECT_EQ(found.result, c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(found.matchStart, c.start) << c.name;
            EXPECT_EQ(found.matchEnd, c.end) << c.name;
        }
    }
}

// A plain match that straddles two blocks of the readers, or two slices
// the search fed, is found both ways; in UTF-8 the backward blocks are
// bytes.
TEST(DocumentSearch, MatchAcrossBorders)
{
    struct Case
    {
        const char* name;
        uint32_t codePage;
        size_t before; // characters before the match
        size_t after;  // characters after it
    } cases[] = {
        {"a reader's block, forward", 1252, 65534, 70000},
        {"a slice, forward", 1252, 61438, 70000},
        {"a reader's block, backward", 1252, 70000, 65533},
        {"a slice, backward", 1252, 70000, 61437},
        {"utf-8, a reader's block, backward", 65001, 70000, 65531},
    };
    for (const Case& c : cases)
    {
        const bool utf8 = c.codePage == 65001;
        const std::string bytes = std::string(c.before, 'x') + (utf8 ? "need\xD0\xB1" : "needle") +
                                  std::string(c.after, 'x');
        auto doc = Document(bytes, c.codePage);
        const std::u16string needle = utf8 ? u"need\u0431" : u"needle";
        FindReplaceRequest forward = Request(needle, false, 0);
        DocumentSearchResult found = DocumentFind(*doc, forward, Caret(0));
        EXPECT_TRUE(found.result) << c.name;
        EXPECT_EQ(found.matchStart, c.before) << c.name;
        FindReplaceRequest backward = Request(needle, true);
        found = DocumentFind(*doc, backward, Caret(doc->CharCount()));
        EXPECT_TRUE(found.result) << c.name;
        EXPECT_EQ(found.matchStart, c.before) << c.name;
    }
}

// A whole word is never judged at a place where the search cut the text:
// "abc" inside "abcdef" is no whole word wherever the cut falls.
TEST(DocumentSearch, WholeWordAcrossCuts)
{
    // Where forward slices and reader blocks end.
    for (size_t end : {size_t(4096), size_t(12288), size_t(61440), size_t(65536)})
    {
        std::string text(200000, ' ');
        text.replace(end - 3, 6, "abcdef");
        text.replace(150000, 3, "abc");
        auto doc = Document(text);
        FindReplaceRequest request = Request(u"abc", false, 0, FIND_PLAIN_TEXT, false, true);
        DocumentSearchResult found = DocumentFind(*doc, request, Caret(0));
        EXPECT_EQ(found.matchStart, 150000u) << end;
        // Backward, "defabc" with its "abc" where a backward cut falls.
        std::string back(200000, ' ');
        back.replace(100, 3, "abc");
        back.replace(back.size() - end - 3, 6, "defabc");
        doc = Document(back);
        request = Request(u"abc", true, int64_t(back.size()), FIND_PLAIN_TEXT, false, true);
        found = DocumentFind(*doc, request, Caret(0));
        EXPECT_EQ(found.matchStart, 100u) << end;
    }
}

TEST(DocumentSearch, ReplaceNextTakesTheSelectedMatch)
{
    auto doc = Document("cat cat cat");
    // The second "cat" is selected; the caret is at its end.
    TextSelection selected;
    selected.anchor = 4;
    selected.selectionEnd = selected.caret = 7;
    FindReplaceRequest request = Request(u"cat", false, -1, FIND_PLAIN_TEXT, false, false, u"dog");
    DocumentSearchResult done = DocumentReplaceNext(*doc, request, selected);
    ASSERT_TRUE(done.result);
    EXPECT_EQ(Contents(doc->GetSequence()), "cat dog cat");
    EXPECT_EQ(done.selection.anchor, 4u);
    EXPECT_EQ(done.selection.caret, 7u);
    EXPECT_EQ(request.startOffset, 4);
    // Backward, a selection made backward over the last one.
    TextSelection back;
    back.anchor = 11;
    back.selectionEnd = back.caret = 8;
    request = Request(u"cat", true, -1, FIND_PLAIN_TEXT, false, false, u"emu");
    done = DocumentReplaceNext(*doc, request, back);
    ASSERT_TRUE(done.result);
    EXPECT_EQ(Contents(doc->GetSequence()), "cat dog emu");
    EXPECT_EQ(done.selection.anchor, 11u);
    EXPECT_EQ(done.selection.caret, 8u);
    EXPECT_EQ(request.startOffset, 11);
    request = Request(u"yak", false, -1, FIND_PLAIN_TEXT, false, false, u"x");
    EXPECT_FALSE(DocumentReplaceNext(*doc, request, Caret(0)).result);
}

TEST(DocumentSearch, ReplaceAll)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        uint32_t codePage;
        std::u16string find;
        std::u16string replace;
        uint32_t kind;
        bool up;
        uint64_t count;
        std::u16string after;
    } cases[] = {
        // Goes on after each replacement, so "a" by "aa" ends.
        {"a by aa", "banana", 1252, u"a", u"aa", FIND_PLAIN_TEXT, false, 3, u"baanaanaa"},
        {"a by aa, up", "banana", 1252, u"a", u"aa", FIND_PLAIN_TEXT, true, 3, u"baanaanaa"},
        {"lines", "x\r\ny\r\nx\r\n", 1252, u"\r\n", u"\n", FIND_PLAIN_TEXT, false, 3, u"x\ny\nx\n"},
        {"utf-16",
         std::string("\xFF\xFE"
                     "a\0b\0a\0",
                     8),
         1200, u"a", u"\u0416\u0416", FIND_PLAIN_TEXT, false, 2, u"\u0416\u0416b\u0416\u0416"},
        // An empty match would be found where it was: the search moves on.
        {"empty matches end", "ab", 1252, u"x*", u"-", FIND_REGULAR_EXPRESSION, false, 2, u"-a-b"},
        {"empty matches up", "ab", 1252, u"x*", u"", FIND_REGULAR_EXPRESSION, true, 2, u"ab"},
    };
    for (const Case& c : cases)
    {
        auto doc = Document(c.bytes, c.codePage);
        FindReplaceRequest request = Request(c.find, c.up, -1, c.kind, false, false, c.replace);
        const uint64_t from = c.up ? doc->CharCount() : 0;
        const DocumentSearchResult done = DocumentReplaceAll(*doc, request, Caret(from));
        EXPECT_EQ(done.replaced, c.count) << c.name;
        EXPECT_EQ(ReadAll(*doc), c.after) << c.name;
        EXPECT_TRUE(ReadArrays(*doc->GetLinesInfo()) == FreshBuild(*doc->GetLinesInfo())) << c.name;
    }
}

// Backward find and replace in UTF-8 Cyrillic text land on the right
// characters (byte and character positions differ there).
TEST(DocumentSearch, BackwardInUtf8Cyrillic)
{
    // "мир и мир\nмир" in UTF-8.
    const std::string text = "\xD0\xBC\xD0\xB8\xD1\x80 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80\n"
                             "\xD0\xBC\xD0\xB8\xD1\x80";
    auto doc = Document(text, 65001);
    FindReplaceRequest request = Request(u"\u041C\u0418\u0420", true);
    DocumentSearchResult found = DocumentFind(*doc, request, Caret(doc->CharCount()));
    ASSERT_TRUE(found.result);
    EXPECT_EQ(found.matchStart, 10u);
    request.startOffset = int64_t(found.matchStart);
    found = DocumentFind(*doc, request, Caret(0));
    EXPECT_EQ(found.matchStart, 6u);

    request = Request(u"\u043C\u0438\u0440", true, -1, FIND_PLAIN_TEXT, false, false, u"world");
    DocumentSearchResult done = DocumentReplaceNext(*doc, request, Caret(9));
    ASSERT_TRUE(done.result);
    EXPECT_EQ(ReadAll(*doc), u"\u043C\u0438\u0440 \u0438 world\n\u043C\u0438\u0440");
    EXPECT_EQ(done.selection.anchor, 11u);
    EXPECT_EQ(done.selection.caret, 6u);
    done = DocumentReplaceAll(*doc, request, Caret(doc->CharCount()));
    EXPECT_EQ(done.replaced, 2u);
    EXPECT_EQ(ReadAll(*doc), u"world \u0438 world\nworld");
    EXPECT_EQ(Contents(doc->GetSequence()), "world \xD0\xB8 world\nworld");
    EXPECT_TRUE(ReadArrays(*doc->GetLinesInfo()) == FreshBuild(*doc->GetLinesInfo()));
}

TEST(DocumentSearch, TermJumps)
{
    auto doc = Document("xx abc yy ABC zz");
    TextSelection caret = Caret(0);
    EXPECT_FALSE(DocumentNextTerm(*doc, caret).result); // no terms
    // At one place the earlier term wins forward, the later one backward.
    doc->SetHighlightTerms({u"ab", u"abc"});
    DocumentSearchResult next = DocumentNextTerm(*doc, caret);
    ASSERT_TRUE(next.found);
    EXPECT_EQ(next.selection.anchor, 3u);
    EXPECT_EQ(next.selection.caret, 5u);
    DocumentSearchResult previous = DocumentPreviousTerm(*doc, Caret(16));
    ASSERT_TRUE(previous.found);
    EXPECT_EQ(previous.selection.anchor, 13u);
    EXPECT_EQ(previous.selection.caret, 10u);
    // Nothing before the caret: found nothing, still answered.
    previous = DocumentPreviousTerm(*doc, Caret(3));
    EXPECT_TRUE(previous.result);
    EXPECT_FALSE(previous.found);
    // Occurrences across the border of a forward and of a backward block.
    doc = Document(std::string(65534, 'x') + "abc" + std::string(70000, 'y'));
    doc->SetHighlightTerms({u"abc"});
    next = DocumentNextTerm(*doc, Caret(0));
    EXPECT_EQ(next.matchStart, 65534u);
    doc = Document(std::string(70000, 'y') + "abc" + std::string(65535, 'x'));
    doc->SetHighlightTerms({u"abc"});
    previous = DocumentPreviousTerm(*doc, Caret(doc->CharCount()));
    EXPECT_EQ(previous.matchStart, 70000u);
}
} // namespace document_search_test
