// The PDF filter over documents made by ReportLab: Windows-1251 text that
// matches the library's own text tool page for page, the stop between
// pages, ReadText's error texts, and the lock that keeps two extractions
// apart.
#include "sources/filters/host/FilterPdf.h"
#include "sources/filters/host/FilterPdfText.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/sources/filters/PdfDjvuFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pdfdjvu;

namespace
{
// Cuts the text at form feeds. What follows the last one counts as a page only if it is not empty,
// so "a\fb" and "a\fb\f" both give two pages. An empty page in the middle is kept, so later pages
// keep their numbers.
std::vector<std::string> Pages(const std::string& text)
{
    std::vector<std::string> pages;
    size_t from = 0, ff;
    while ((ff = text.find('\f', from)) != std::string::npos)
    {
        pages.push_back(text.substr(from, ff - from));
        from = ff + 1;
    }
    if (from < text.size())
        pages.push_back(text.substr(from));
    return pages;
}

// Converts the tool's UTF-8 with PdfTextEncoder, not with a second table. The comparison is
// therefore about which text is found and on which page; the bytes of the mapping are checked in
// the Cyrillic test.
std::string ToCp1251(const std::string& utf8)
{
    PdfTextEncoder encoder(*PdfUnicodeMap::Find("CP1251"));
    std::string out;
    encoder.Convert(utf8.data(), utf8.size(), out);
    return out;
}

} // namespace

TEST(FilterPdf, CyrillicDashAndLigatureArriveInWindows1251)
{
    FilterPdf filter;
    RecordingProcessor processor;
    bool ok = false;
    const std::string text = ProcessPath(filter, PdfDir() + "text.pdf", &ok, &processor);
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("Hello PDF world quokkaberry"), std::string::npos) << text;
    EXPECT_NE(text.find(Cp1251(u"Привет, мир! Ёлка и ёж")), std::string::npos);
    // The dash arrives as two hyphens, and the ligature in the next check as the separate letters
    // f and i, so a search for plain words finds them.
    EXPECT_NE(text.find("dash -- here"), std::string::npos);
    EXPECT_NE(text.find("the file of fish"), std::string::npos);
    // Must end the test when it fails, since back() on an empty vector is undefined.
    ASSERT_FALSE(processor.m_charsets.empty());
    EXPECT_EQ(processor.m_charsets.back(), u"windows-1251");
    EXPECT_EQ(processor.m_calls.front(), "Begin");
    EXPECT_EQ(processor.m_calls.back(), "End");
}

TEST(FilterPdf, TextEqualsTheLibraryToolPageForPage)
{
    for (const char* name : {"text.pdf", "long.pdf"})
    {
        const std::string path = PdfDir() + name;
        const std::string peer = ToCp1251(Output("pdftotext -enc UTF-8 '" + path + "' -"));
        // If the tool is missing or fails, its output is empty; stopping here names that cause
        // instead of a difference in pages.
        ASSERT_FALSE(peer.empty()) << name;
        FilterPdf filter;
        const std::string processed = ProcessPath(filter, path);
        // Four megabytes, so that the room does not cut the text and ReadText can be compared with
        // Process byte for byte.
        const std::string read = ReadPath(filter, path, 1u << 22);
        EXPECT_EQ(Pages(processed), Pages(peer)) << name;
        EXPECT_EQ(read, processed) << name;
    }
}

TEST(FilterPdf, StopEndsAfterTheCurrentPageWithEarlierPagesDelivered)
{
    FilterPdf filter;
    StopAfter stop(3);
    filter.SetStopEnum(&stop);
    const std::string text = ProcessPath(filter, PdfDir() + "long.pdf");
    const std::vector<std::string> pages = Pages(text);
    // The checks below index up to pages[2], so a wrong count has to end the test here.
    ASSERT_EQ(pages.size(), 3u) << text;
    EXPECT_NE(pages[0].find("page 1 marker"), std::string::npos);
    EXPECT_NE(pages[2].find("page 3 marker"), std::string::npos);
    EXPECT_EQ(text.find("page 4 marker"), std::string::npos);
}

TEST(FilterPdf, ReadTextGivesTheErrorTextCutToTheBuffer)
{
    const std::string dir = PdfDir();
    Spit(dir + "garbage.pdf", std::string(3000, 'x'));
    // The namespace is spelled out because a test body is a member of a class derived from
    // testing::Test, whose own Run would be found first. The document needs a password that the
    // filter does not have, which gives code 4.
    ASSERT_TRUE(pdfdjvu::Run("qpdf --encrypt user owner 256 -- '" + dir + "text.pdf' '" + dir +
                             "encrypted.pdf'"));
    struct Case
    {
        const char* file;
        int code;
        uint32_t room;
    };
    // The last two rows repeat earlier errors with too little room: 9 bytes keep the first nine
    // characters of the message, 1 byte keeps the first.
    const Case cases[] = {
        {"missing.pdf", 1, 4096}, {"garbage.pdf", 3, 4096}, {"encrypted.pdf", 4, 4096},
        {"encrypted.pdf", 4, 9},  {"garbage.pdf", 3, 1},
    };
    FilterPdf filter;
    for (const Case& c : cases)
    {
        std::string want = FilterPdf::ErrorText(c.code);
        // The minimum matters: resize to a larger room would pad the expected text with zero
        // bytes.
        want.resize(std::min<size_t>(want.size(), c.room));
        if (std::string(c.file) == "missing.pdf")
        {
            // A stream that opens (an archive item, say) whose name is no
            // file on disk: the library cannot open it by that name.
            std::string bytes = Slurp(dir + "text.pdf");
            // The bytes are those of a sound document, so the error can only come from the name.
            DataStreamMem stream;
            stream.SetMemory(reinterpret_cast<BYTE*>(bytes.data()), uint32_t(bytes.size()));
            stream.SetFullName(Utf8ToWide(dir + c.file));
            std::string out(c.room, '\0');
            uint32_t size = c.room;
            EXPECT_TRUE(filter.ReadText(reinterpret_cast<BYTE*>(out.data()), size, &stream));
            out.resize(size);
            EXPECT_EQ(out, want);
            continue;
        }
        EXPECT_EQ(ReadPath(filter, dir + c.file, c.room), want) << c.file << " " << c.room;
    }
    EXPECT_STREQ(FilterPdf::ErrorText(10), "file I/O error");
    // Codes outside 1 to 10 have no text and give null, so the codes in the table above must stay
    // inside that range: a std::string is built from each answer.
    EXPECT_EQ(FilterPdf::ErrorText(0), nullptr);
    EXPECT_EQ(FilterPdf::ErrorText(11), nullptr);

    // Without a buffer: the file's size.
    DataStreamPlain stream;
    PointAt(stream, dir + "text.pdf");
    uint32_t size = 0;
    EXPECT_TRUE(filter.ReadText(nullptr, size, &stream));
    EXPECT_EQ(size, Slurp(dir + "text.pdf").size());
}

TEST(FilterPdf, ProcessGivesTheNameWhenAskedAndNothingForDamagedFiles)
{
    const std::string dir = PdfDir();
    // It has the header of a PDF but no objects behind it. Process still returns true, so damage
    // shows only as missing text.
    Spit(dir + "noise.pdf", "%PDF-1.4\nnothing else here\n");
    FilterPdf filter;
    filter.SetProcessFileNames(true);
    RecordingProcessor processor;
    bool ok = false;
    EXPECT_EQ(ProcessPath(filter, dir + "noise.pdf", &ok, &processor), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(processor.m_names, std::vector<std::string>{"noise.pdf"});
    // No processor: nothing to do; no stream: false.
    DataStreamPlain stream;
    PointAt(stream, dir + "text.pdf");
    EXPECT_TRUE(filter.Process(nullptr, &stream));
    EXPECT_FALSE(filter.Process(&processor, nullptr));
}

TEST(FilterPdf, PrototypeAndClones)
{
    FilterPdf* prototype = GetFilterPdf();
    EXPECT_TRUE(prototype->IsPrototype());
    EXPECT_EQ(prototype->GetExtensions(), std::set<WString>{u"pdf"});
    // The clone belongs to the caller, unlike the prototype, which is not deleted here.
    std::unique_ptr<FilterI> clone(prototype->Clone());
    WString name;
    clone->GetName(name);
    EXPECT_EQ(name, u"Pdf Filter");
    EXPECT_FALSE(clone->IsPrototype());
    // A second prototype coming and going leaves the library usable.
    {
        FilterPdf other(true);
    }
    EXPECT_NE(ProcessPath(*clone, PdfDir() + "text.pdf").find("quokkaberry"), std::string::npos);
}

// Two extractions started together: the lock lets one finish before the
// other begins.
TEST(FilterPdf, ConcurrentExtractionsRunOneAfterTheOther)
{
    const std::string path = PdfDir() + "long.pdf";
    // inside counts the processors now between Begin and End, most keeps the highest such count,
    // and ready holds both threads back until the other has started.
    std::atomic<int> inside{0}, most{0}, ready{0};
    class Watching : public RecordingProcessor
    {
    public:
        Watching(std::atomic<int>& inside, std::atomic<int>& most) : m_inside(inside), m_most(most)
        {
        }
        void BeginResource() override
        {
            RecordingProcessor::BeginResource();
            const int now = ++m_inside;
            int seen = m_most.load();
            // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends
            // once another thread has stored a value at least as high. Two extractions at once
            // would give now = 2 and leave 2 in most.
            while (now > seen && !m_most.compare_exchange_weak(seen, now))
            {
            }
        }
        void EndResource() override
        {
            // Counted down before the base call, while this extraction is still inside its own
            // EndResource.
            --m_inside;
            RecordingProcessor::EndResource();
        }

    private:
        std::atomic<int>& m_inside;
        std::atomic<int>& m_most;
    };
    std::string texts[2];
    std::thread threads[2];
    // The index is captured by value, as the loop changes it while the threads run. Each thread
    // writes its own element of texts, which is read only after the joins.
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread(
            [&, i]
            {
                std::unique_ptr<FilterI> filter(GetFilterPdf()->Clone());
                Watching processor(inside, most);
                ++ready;
                // Without this wait the first thread could finish before the second began, and
                // most would be 1 even with no lock at all.
                while (ready.load() < 2)
                    std::this_thread::yield();
                texts[i] = ProcessPath(*filter, path, nullptr, &processor);
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_FALSE(texts[0].empty());
    // Equal texts show that neither extraction took up pages of the other.
    EXPECT_EQ(texts[0], texts[1]);
}
