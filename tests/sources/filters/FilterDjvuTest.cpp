// The DjVu filter over documents made by DjVuLibre's tools: page texts as
// UTF-8, pages without text layers, the small buffer, the stop between
// pages, an indirect document whose pages come from its own folder only,
// hostile structures refused before the library follows them, and
// damaged files.
#include "sources/filters/host/FilterDjvu.h"
#include "kestrin/streams/DataStreamMem.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/filters/PdfDjvuFixtures.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace pdfdjvu;

namespace
{
// The texts handed to the processor, one per page that has one.
std::vector<std::string> PageTexts(const std::string& path, bool* ok = nullptr)
{
    struct PerPage : RecordingProcessor
    {
        bool ProcessData(BYTE* bytes, uint32_t length) override
        {
            pages.emplace_back(reinterpret_cast<const char*>(bytes), length);
            return RecordingProcessor::ProcessData(bytes, length);
        }
        std::vector<std::string> pages;
    } processor;
    FilterDjvu filter;
    ProcessPath(filter, path, ok, &processor);
    return processor.pages;
}

} // namespace

TEST(FilterDjvu, PageTextsArriveAsUtf8)
{
    bool ok = false;
    const std::vector<std::string> pages = PageTexts(DjvuDir() + "text.djvu", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Hello DjVu world wombatfern"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("Привет, мир"), std::string::npos) << pages[1];
    EXPECT_NE(pages[2].find("a third page"), std::string::npos) << pages[2];
}

TEST(FilterDjvu, PagesWithoutTextLayersGiveNoTextAndTrue)
{
    bool ok = false;
    EXPECT_TRUE(PageTexts(DjvuDir() + "blank.djvu", &ok).empty());
    EXPECT_TRUE(ok);
    FilterDjvu filter;
    EXPECT_EQ(ReadPath(filter, DjvuDir() + "blank.djvu"), "");
}

TEST(FilterDjvu, ReadTextStopsAtTheFirstPageThatDoesNotFit)
{
    const std::string path = DjvuDir() + "text.djvu";
    const std::vector<std::string> p = PageTexts(path);
    ASSERT_EQ(p.size(), 3u);
    struct Case
    {
        size_t room;
        std::string want;
    };
    const Case cases[] = {
        {p[0].size() - 1, ""},
        {p[0].size(), p[0]},
        {p[0].size() + p[1].size() - 1, p[0]},
        // The third page is the longest: a shorter one after it would not
        // be given either.
        {p[0].size() + p[1].size() + p[2].size() - 1, p[0] + p[1]},
        {p[0].size() + p[1].size() + p[2].size(), p[0] + p[1] + p[2]},
    };
    FilterDjvu filter;
    for (const Case& c : cases)
        EXPECT_EQ(ReadPath(filter, path, uint32_t(c.room)), c.want) << c.room;

    DataStreamPlain stream;
    PointAt(stream, path);
    uint32_t size = 0;
    EXPECT_TRUE(filter.ReadText(nullptr, size, &stream));
    EXPECT_EQ(size, Slurp(path).size());
}

TEST(FilterDjvu, StopEndsAfterTheCurrentPage)
{
    FilterDjvu filter;
    StopAfter stop(2);
    filter.SetStopEnum(&stop);
    const std::string text = ProcessPath(filter, DjvuDir() + "long.djvu");
    EXPECT_NE(text.find("page 2 of"), std::string::npos) << text;
    EXPECT_EQ(text.find("page 3 of"), std::string::npos) << text;
}

TEST(FilterDjvu, IndirectDocumentsReadTheirPagesFromTheirOwnFolderOnly)
{
    // The index and its page files, as DjVuLibre's tool split text.djvu.
    const std::string index = DjvuDir() + "indirect/index.djvu";
    const std::vector<std::string> whole = PageTexts(DjvuDir() + "text.djvu");
    EXPECT_EQ(PageTexts(index), whole);
    FilterDjvu filter;
    EXPECT_EQ(ReadPath(filter, index), whole[0] + whole[1] + whole[2]);

    TempTree tmp;
    tmp.Folder("alone");
    tmp.Folder("linked");
    // Without its pages beside it the index has no text; pages that are
    // links out of the folder are not followed.
    std::filesystem::copy_file(index, tmp.Path("alone/index.djvu"));
    std::filesystem::copy_file(index, tmp.Path("linked/index.djvu"));
    for (const auto& entry : std::filesystem::directory_iterator(DjvuDir() + "indirect"))
        if (entry.path().filename() != "index.djvu")
            tmp.Link("linked/" + entry.path().filename().string(), entry.path().string());
    for (const char* folder : {"alone", "linked"})
    {
        bool ok = true;
        EXPECT_TRUE(PageTexts(tmp.Path(std::string(folder) + "/index.djvu"), &ok).empty())
            << folder;
    }
    // Read from memory (an archive item) there is no folder at all.
    std::string bytes = Slurp(index);
    DataStreamMem stream;
    stream.SetMemory(reinterpret_cast<BYTE*>(bytes.data()), uint32_t(bytes.size()));
    RecordingProcessor processor;
    filter.Process(&processor, &stream);
    EXPECT_EQ(processor.Text(), "");
}

TEST(FilterDjvu, HostileStructuresAreRefusedBeforeTheLibraryFollowsThem)
{
    // Each of these crashes or hangs the library when it is handed over
    // as it is.
    struct Case
    {
        const char* file;
        const char* line; // the log line without the file's path
    };
    const Case cases[] = {
        {"include-loop.djvu", "Djvu Filter: no text (include cycle through a.djvi): "},
        {"climbing-dirm.djvu", "Djvu Filter: no text (component ../../../../../../etc/passwd "
                               "outside the document's folder): "},
        {"zone-past-text.djvu", "Djvu Filter: text zones outside their page's text clipped: "},
    };
    for (const Case& c : cases)
    {
        const std::string path = HostileDir() + "djvu/" + c.file;
        AssertCatcher log;
        bool ok = false;
        EXPECT_TRUE(PageTexts(path, &ok).empty()) << c.file;
        EXPECT_TRUE(ok) << c.file;
        ASSERT_EQ(log.m_lines.size(), 1u) << c.file;
        EXPECT_EQ(log.m_lines[0], c.line + path);
    }
}

TEST(FilterDjvu, DamagedFilesGiveNoTextQuickly)
{
    const std::string sound = Slurp(DjvuDir() + "text.djvu");
    ASSERT_GT(sound.size(), 100u);
    std::vector<std::pair<std::string, std::string>> inputs = {
        {"empty", ""},
        {"garbage", std::string(5000, '\x5A')},
        {"magic only", "AT&TFORM"},
        {"huge chunk size", std::string("AT&TFORM\xFF\xFF\xFF\xF0"
                                        "DJVM",
                                        16)},
    };
    for (size_t cut : {size_t(12), size_t(40), sound.size() / 2, sound.size() - 7})
        inputs.push_back({"cut at " + std::to_string(cut), sound.substr(0, cut)});
    std::string flipped = sound;
    for (size_t i = 16; i < flipped.size(); i += 13)
        flipped[i] = char(~flipped[i]);
    inputs.push_back({"flipped bytes", flipped});

    FilterDjvu filter;
    for (auto& [what, bytes] : inputs)
    {
        const auto start = std::chrono::steady_clock::now();
        DataStreamMem stream;
        stream.SetMemory(reinterpret_cast<BYTE*>(bytes.data()), uint32_t(bytes.size()));
        stream.SetName(u"damaged.djvu");
        RecordingProcessor processor;
        filter.Process(&processor, &stream);
        EXPECT_EQ(processor.m_calls.back(), "End") << what;
        std::string out(4096, '\0');
        uint32_t size = uint32_t(out.size());
        stream.SetMemory(reinterpret_cast<BYTE*>(bytes.data()), uint32_t(bytes.size()));
        filter.ReadText(reinterpret_cast<BYTE*>(out.data()), size, &stream);
        EXPECT_LE(size, 4096u) << what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << what;
    }
}

TEST(FilterDjvu, PrototypeAndClones)
{
    FilterDjvu* prototype = GetFilterDjvu();
    EXPECT_EQ(prototype->GetExtensions(), (std::set<WString>{u"djvu", u"djv"}));
    std::unique_ptr<FilterI> clone(prototype->Clone());
    WString name;
    clone->GetName(name);
    EXPECT_EQ(name, u"Djvu Filter");
    EXPECT_NE(ProcessPath(*clone, DjvuDir() + "text.djvu").find("wombatfern"), std::string::npos);
}
