// The DjVu filter's own reading of a file's chunks: text zones clipped to
// their page's text, the includes of each component, a bundled directory's
// offsets, include loops, and chunks that run past the file's end.
#include "sources/filters/host/DjvuStructure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{
std::string Be(uint32_t v, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

std::string Chunk(const std::string& id, const std::string& body)
{
    return id + Be(uint32_t(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string Form(const std::string& kind, const std::string& chunks)
{
    return Chunk("FORM", kind + chunks);
}

// A zone: start relative to its neighbour (as stored, without the 0x8000),
// its length and how many children follow.
std::string Zone(int start, uint32_t length, uint32_t children)
{
    return std::string(1, '\1') + Be(0x8000, 2) + Be(0x8000, 2) + Be(0x8000 + 64, 2) +
           Be(0x8000 + 32, 2) + Be(uint32_t(0x8000 + start), 2) + Be(length, 3) +
           Be(children, 3);
}

std::string Page(const std::string& text, const std::string& zones)
{
    return "AT&T" + Form("DJVU", Chunk("TXTa", Be(uint32_t(text.size()), 3) + text + "\1" + zones));
}

// The (start, length) of every zone of the page's TXTa, in file order,
// decoded the way the library decodes them.
std::vector<std::pair<int64_t, int64_t>> Zones(const std::string& file, const std::string& text)
{
    std::vector<std::pair<int64_t, int64_t>> out;
    size_t at = file.find("TXTa") + 8 + 3 + text.size() + 1;
    struct Frame
    {
        int64_t parentStart;
        int64_t prevEnd; // -1: no previous sibling
        uint32_t left;
    };
    std::vector<Frame> stack{{0, -1, 1}};
    while (!stack.empty() && at + 17 <= file.size())
    {
        Frame& f = stack.back();
        if (f.left == 0)
        {
            stack.pop_back();
            continue;
        }
        --f.left;
        auto get = [&](size_t off, int n)
        {
            uint32_t v = 0;
            for (int i = 0; i < n; ++i)
                v = v << 8 | uint8_t(file[at + off + size_t(i)]);
            return v;
        };
        const int64_t base = f.prevEnd >= 0 ? f.prevEnd : f.parentStart;
        const int64_t start = base + int64_t(get(9, 2)) - 0x8000;
        const int64_t length = get(11, 3);
        const uint32_t children = get(14, 3);
        out.emplace_back(start, length);
        f.prevEnd = start + length;
        at += 17;
        stack.push_back({start, -1, children});
    }
    return out;
}
} // namespace

TEST(DjvuStructure, TextZonesAreClippedToTheirPagesText)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string zones;
        std::vector<std::pair<int64_t, int64_t>> want;
        uint32_t clipped;
    };
    const Case cases[] = {
        {"inside", "hello world", Zone(0, 11, 2) + Zone(0, 5, 0) + Zone(1, 5, 0),
         {{0, 11}, {0, 5}, {6, 5}}, 0},
        {"root past the end", "hello", Zone(0, 11, 0), {{0, 5}}, 1},
        {"child past the end", "hello", Zone(0, 5, 2) + Zone(0, 3, 0) + Zone(10, 4, 0),
         {{0, 5}, {0, 3}, {5, 0}}, 1},
        {"before the start", "hello", Zone(-3, 4, 0), {{0, 1}}, 1},
        {"huge length", "abc", Zone(1, 0xFFFFFF, 0), {{1, 2}}, 1},
    };
    for (const Case& c : cases)
    {
        std::string file = Page(c.text, c.zones);
        DjvuLayout layout;
        ASSERT_TRUE(ScanDjvu(file, layout)) << c.what;
        EXPECT_EQ(layout.clippedZones, c.clipped) << c.what;
        EXPECT_EQ(Zones(file, c.text), c.want) << c.what;
        EXPECT_EQ(file.size(), Page(c.text, c.zones).size()) << c.what;
    }

    // A layer without text: every zone is outside it, and the library
    // would decode it into no buffer. The chunk is passed over instead.
    std::string empty = Page("", Zone(0, 11, 0));
    DjvuLayout layout;
    ASSERT_TRUE(ScanDjvu(empty, layout));
    EXPECT_EQ(layout.clippedZones, 1u);
    EXPECT_EQ(empty.find("TXTa"), std::string::npos);
}

TEST(DjvuStructure, ComponentsTheirIncludesAndLoops)
{
    const std::string page = Form("DJVU", Chunk("INCL", "shared.djvi"));
    const std::string shared = Form("DJVI", Chunk("INCL", "more.djvi") + Chunk("INCL", "x.djvi"));
    const std::string directory = Chunk("DIRM", "\x81" + Be(2, 2) + Be(100, 4) + Be(200, 4) + "zz");
    std::string bundle = "AT&T" + Form("DJVM", directory + page + shared);
    DjvuLayout layout;
    ASSERT_TRUE(ScanDjvu(bundle, layout));
    EXPECT_TRUE(layout.bundled);
    EXPECT_EQ(layout.componentOffsets, (std::vector<uint32_t>{100, 200}));
    const uint32_t pageAt = uint32_t(4 + 12 + directory.size());
    const uint32_t sharedAt = uint32_t(pageAt + page.size());
    EXPECT_EQ(layout.includes[pageAt], std::vector<std::string>{"shared.djvi"});
    EXPECT_EQ(layout.includes[sharedAt], (std::vector<std::string>{"more.djvi", "x.djvi"}));

    struct Case
    {
        const char* what;
        std::map<std::string, std::vector<std::string>> includes;
        bool loops;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"chain", {{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}, false},
        {"diamond", {{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d"}}}, false},
        {"itself", {{"a", {"a"}}}, true},
        {"two", {{"p", {"a"}}, {"a", {"b"}}, {"b", {"a"}}}, true},
        {"long way round", {{"a", {"b"}}, {"b", {"c"}}, {"c", {"d"}}, {"d", {"b"}}}, true},
    };
    for (const Case& c : cases)
    {
        std::string cycle;
        EXPECT_EQ(HasIncludeCycle(c.includes, cycle), c.loops) << c.what;
        EXPECT_EQ(cycle.empty(), !c.loops) << c.what;
    }
}

TEST(DjvuStructure, ChunksPastTheEndAreLeftAlone)
{
    const std::string sound = Page("hello", Zone(0, 11, 0));
    const std::vector<std::string> damaged = {
        "",
        "AT&T",
        "AT&TFORM",
        "garbage that is no DjVu file",
        sound.substr(0, sound.size() - 3),
        "AT&T" + Chunk("FORM", "DJVU" + std::string("TXTa") + Be(0xFFFFFFF0u, 4)),
        // Zones that claim more children than the chunk can hold.
        Page("abc", Zone(0, 3, 0xFFFFFF) + Zone(0, 1, 0)),
        // A FORM nested far deeper than any file.
        "AT&T" + Form("DJVU", Form("DJVU", Form("DJVU", Form("DJVU", Form("DJVU", Form("DJVU", "")))))),
    };
    for (const std::string& input : damaged)
    {
        std::string bytes = input;
        DjvuLayout layout;
        ScanDjvu(bytes, layout);
        EXPECT_EQ(bytes.size(), input.size());
    }
}
