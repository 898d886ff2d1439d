#include "tests/kestrin/BlockStream.h"
#include "tests/kestrin/RecordingProcessor.h"

#include "kestrin/filters/FilterHtml.h"

#include <gtest/gtest.h>

namespace
{
struct Result
{
    std::string text;
    WString charset; // the one given with the last block
};

// The whole filter loop over the blocks, as a walk runs it.
Result Html(const std::vector<std::string>& blocks)
{
    FilterHtml filter;
    filter.SetDefaultCharset(u"dflt");
    BlockStream stream(blocks);
    RecordingProcessor p;
    EXPECT_TRUE(filter.Process(&p, &stream));
    return {p.Text(), p.m_charsets.empty() ? WString() : p.m_charsets.back()};
}
} // namespace

TEST(FilterHtml, Conversion)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> blocks;
        std::string text;
    };
    const Case cases[] = {
        {"tag between letters", {"a<b>c"}, "ac"},
        {"'>' in text is dropped", {"a>b"}, "ab"},
        {"markup", {"<html><body><p>Hello, <b>world</b>!</p></body></html>"}, "Hello, world!"},
        {"entities pass as text", {"x &amp; y &lt;z&gt; &#1087;"}, "x &amp; y &lt;z&gt; &#1087;"},
        {"tag split across blocks", {"one<sp", "an class='x'>two"}, "onetwo"},
        {"'<' at a block's end", {"one<", "b>two"}, "onetwo"},
        {"'<' restarts a tag", {"a<b<c>d"}, "ad"},
        {"open tag at the end is dropped", {"text<unfinished"}, "text"},
        {"empty blocks", {"", "ab", ""}, "ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Html(c.blocks).text, c.text);
    }
}

TEST(FilterHtml, MetaCharset)
{
    struct Case
    {
        const char* what;
        std::string page;
        const char16_t* charset;
    };
    const Case cases[] = {
        {"http-equiv",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">",
         u"windows-1251"},
        {"tag name in capitals, value lower-cased", "<META content='text/html; charset=KOI8-R'>",
         u"koi8-r"},
        {"quoted short form", "<meta charset=\"UTF-8\">", u"utf-8"},
        {"single-quoted short form", "<meta charset='utf-8'/>", u"utf-8"},
        {"bare value, self-closing", "<meta charset=utf-8 />", u"utf-8"},
        {"bare value to the tag's end", "<meta charset=iso-8859-5>", u"iso-8859-5"},
        {"key in capitals is not recognised", "<meta CHARSET=utf-8>", u"dflt"},
        {"not a meta tag", "<div charset=utf-8>", u"dflt"},
        {"short tag", "<meta>", u"dflt"},
        {"empty value", "<meta charset=\"\">", u"dflt"},
        {"last occurrence wins", "<meta a='charset=x' charset=koi8-u>", u"koi8-u"},
        {"charset in the first of two blocks", "<meta charset=cp866>text", u"cp866"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Html({c.page}).charset, c.charset);
    }
    // The charset named in one block is given with the next block too, and a
    // new resource starts again from the default.
    FilterHtml filter;
    filter.SetDefaultCharset(u"dflt");
    RecordingProcessor p;
    BlockStream first({"<meta charset=koi8-r>a", "b"});
    ASSERT_TRUE(filter.Process(&p, &first));
    EXPECT_EQ(p.m_charsets, (std::vector<WString>{u"koi8-r", u"koi8-r"}));
    EXPECT_EQ(filter.GetCharset(), u"koi8-r");
    EXPECT_EQ(p.GetCharset(), u"koi8-r");
    BlockStream second({"plain"});
    ASSERT_TRUE(filter.Process(&p, &second));
    EXPECT_EQ(p.m_charsets.back(), u"dflt");
    EXPECT_EQ(filter.GetCharset(), u"dflt");
    EXPECT_EQ(p.GetCharset(), u"dflt");
}

TEST(FilterHtml, OverLongPseudoTagComesBackAsText)
{
    const std::string body(FilterHtml::kTagLimit + 1, 'x');
    // In one block: '<' and the 65537 bytes come back.
    EXPECT_EQ(Html({"a<" + body + "b"}).text, "a<" + body + "b");
    EXPECT_EQ(Html({"<" + body}).text, "<" + body);
    // Exactly at the limit it is still a tag, dropped when it closes.
    EXPECT_EQ(Html({"a<" + std::string(FilterHtml::kTagLimit, 'y') + ">b"}).text, "ab");

    // Begun in an earlier block: the text is longer than the room the second
    // block has, so it is carried into the following output and nothing is
    // lost or written past a block.
    const std::string head(FilterHtml::kTagLimit - 10, 'h');
    const std::vector<std::string> blocks = {"t1<" + head, std::string(20, 'm') + "tail",
                                             "more text"};
    EXPECT_EQ(Html(blocks).text, "t1<" + head + std::string(20, 'm') + "tail" + "more text");
    // The same when the resource ends right after.
    EXPECT_EQ(Html({"t1<" + head, std::string(20, 'm')}).text, "t1<" + head + std::string(20, 'm'));
}

TEST(FilterHtml, ConvertNeverRunsAheadOfItsInput)
{
    FilterHtml filter;
    filter.Begin();
    std::string first = "<" + std::string(FilterHtml::kTagLimit - 1, 'p');
    EXPECT_EQ(filter.Convert(reinterpret_cast<BYTE*>(first.data()), uint32_t(first.size())), 0u);
    // Six bytes in: only six bytes may come out; the rest is held back.
    std::string second = "qqqqqq";
    const uint32_t n = filter.Convert(reinterpret_cast<BYTE*>(second.data()), 6);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(second, "<ppppp");
    BYTE* tail = nullptr;
    const uint32_t rest = filter.ConvertTail(tail);
    // '<', 65535 'p' and the six 'q' make 65542 bytes; six are out.
    EXPECT_EQ(rest, 65542u - 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail) + rest - 7, 7), "pqqqqqq");
    EXPECT_EQ(filter.ConvertTail(tail), 0u) << "handed out once";
}

TEST(FilterHtml, ReadTextAndClone)
{
    FilterHtml filter(true);
    EXPECT_TRUE(filter.IsPrototype());
    EXPECT_EQ(filter.GetExtensions(), (std::set<WString>{u"htm", u"html"}));
    std::unique_ptr<FilterI> clone(filter.Clone());
    EXPECT_FALSE(clone->IsPrototype());
    EXPECT_EQ(clone->GetExtensions(), filter.GetExtensions());

    BlockStream stream({"<p>a", "b</p>"});
    BYTE buffer[16];
    uint32_t size = sizeof buffer;
    ASSERT_TRUE(clone->ReadText(buffer, size, &stream));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), "ab");
    EXPECT_EQ(stream.m_closed, 1);

    BlockStream big({std::string(40, 'z')});
    size = sizeof buffer;
    EXPECT_FALSE(clone->ReadText(buffer, size, &big));
    EXPECT_EQ(size, 0u);

    BlockStream sized({"12345"});
    size = 0;
    EXPECT_TRUE(clone->ReadText(nullptr, size, &sized));
    EXPECT_EQ(size, 5u);
}
