// The frame the Doc and Ppt filters share: what a processor sees, ReadText,
// the size query, the work buffers, and extractions on several threads.
#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPpt.h"
#include "sources/filters/MemBuffHolder.h"

#include "kestrin/filters/FiltersManager.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/OfficeDocs.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A long Word document: numbered Cyrillic paragraphs, about 150 KB of
// UTF-16 that give 70 KB of text.
std::string LongWordFile()
{
    std::u16string text;
    for (int i = 0; i < 3000; ++i)
    {
        // The digits are plain ASCII, so copying them char by char into a UTF-16 string gives the
        // right units.
        const std::string n = std::to_string(i);
        // The \r is Word's paragraph mark, which the filter hands on as a line feed.
        text += u"Абзац номер " + std::u16string(n.begin(), n.end()) + u", text.\r";
    }
    // The flag marks the stream's text as UTF-16; the letter.doc test below passes 0 with its
    // one-byte Windows-1251 text.
    return office::WordFile(office::WordStream(office::Utf16(text), office::kExtendedChars));
}

// Makes 2,000 separate text records in one container, so the filter has to gather its text from
// many small pieces. The closing letter runs from A to Z and starts again, so record 27 ends in B.
std::string LongPptFile()
{
    std::string records;
    for (int i = 0; i < 2000; ++i)
        records += office::PptChars(u"Слайд " + std::u16string(1, char16_t(u'A' + i % 26)));
    return office::PptFile(office::PptContainer(1000, records));
}
} // namespace

TEST(OfficeFilter, NamesAndExtensionsOfThePrototypes)
{
    WString name;
    GetFilterDoc()->GetName(name);
    EXPECT_EQ(name, u"Doc Filter");
    GetFilterPpt()->GetName(name);
    EXPECT_EQ(name, u"Ppt Filter");
    EXPECT_TRUE(GetFilterDoc()->IsPrototype());
    EXPECT_EQ(GetFilterDoc()->GetExtensions(), (std::set<WString>{u"doc", u"rtf"}));
    EXPECT_EQ(GetFilterPpt()->GetExtensions(), (std::set<WString>{u"ppt"}));

    FiltersManager manager;
    // The manager is given the prototype, but GetFilter must answer with another object that no
    // longer calls itself one; otherwise callers would share the prototype's state.
    manager.RegisterExtension(u"doc", GetFilterDoc());
    manager.RegisterExtension(u"ppt", GetFilterPpt());
    FilterI* clone = manager.GetFilter(u"doc");
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, GetFilterDoc());
    EXPECT_FALSE(clone->IsPrototype());
    clone->GetName(name);
    EXPECT_EQ(name, u"Doc Filter");
}

TEST(OfficeFilter, ProcessHandsWindows1251TextToTheProcessorAsAWalkDoes)
{
    TempTree tmp;
    tmp.File("letter.doc", office::WordFile(office::WordStream(Cp1251(u"Привет\r"), 0)));
    FilterDoc filter;
    // Deliberately not the charset of the text: the checks below show that the charset found for
    // the document wins over this default.
    filter.SetDefaultCharset(u"windows-1252");
    // This setting brings the "Name" call after the data; the slides.ppt test leaves it alone and
    // sees no such call.
    filter.SetProcessFileNames(true);
    RecordingProcessor processor;
    EXPECT_EQ(ProcessFile(filter, tmp.Path("letter.doc"), &processor), Cp1251(u"Привет\n"));
    // The order matters as much as the set: size and stream are announced before any data, and End
    // closes the run.
    EXPECT_EQ(processor.m_calls,
              (std::vector<std::string>{"Begin", "Size", "Stream", "Data", "Name", "End"}));
    EXPECT_EQ(processor.m_charsets, (std::vector<WString>{u"windows-1251"}));
    EXPECT_EQ(processor.m_names, (std::vector<std::string>{"letter.doc"}));
    EXPECT_EQ(filter.GetCharset(), u"windows-1251");
}

TEST(OfficeFilter, ProcessWithoutStreamOrContent)
{
    TempTree tmp;
    tmp.File("slides.ppt", "not a presentation");
    FilterPpt filter;
    RecordingProcessor processor;
    // A file that is no compound file is begun and ended with no text.
    EXPECT_EQ(ProcessFile(filter, tmp.Path("slides.ppt"), &processor), "");
    // A null stream is refused before the processor hears of it, so the calls checked next are
    // still those of the first run alone.
    EXPECT_TRUE(filter.Process(&processor, nullptr) == false);
    EXPECT_EQ(processor.m_calls, (std::vector<std::string>{"Begin", "Size", "Stream", "End"}));

    // A stream that does not open: false, and the processor sees nothing.
    RecordingProcessor untouched;
    DataStreamPlain missing;
    missing.SetFullName(Utf8ToWide(tmp.Path("missing.ppt")));
    EXPECT_FALSE(filter.Process(&untouched, &missing));
    EXPECT_TRUE(untouched.m_calls.empty());
    // Without a processor the answer is true, even though this same stream has just failed to
    // open.
    EXPECT_TRUE(filter.Process(nullptr, &missing));
}

TEST(OfficeFilter, ReadTextFillsAtMostTheCallersBuffer)
{
    TempTree tmp;
    const std::string doc = LongWordFile();
    tmp.File("long.doc", doc);
    FilterDoc filter;
    // The full text serves as the yardstick for the short read below.
    const std::string all = ReadTextOf(filter, doc);
    ASSERT_GT(all.size(), 50000u);

    DataStreamPlain stream;
    stream.SetFullName(Utf8ToWide(tmp.Path("long.doc")));
    char buffer[100];
    // Works both ways: it carries the room in the buffer into the call and the number of bytes
    // written out of it.
    uint32_t size = sizeof buffer;
    ASSERT_TRUE(filter.ReadText(reinterpret_cast<BYTE*>(buffer), size, &stream));
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(std::string(buffer, size), all.substr(0, 100));

    // Without a buffer: the size of the file.
    size = 0;
    EXPECT_TRUE(filter.ReadText(nullptr, size, &stream));
    EXPECT_EQ(size, doc.size());
    // Starts at 5 so that the 0 below must have been written by the call. With no stream, the size
    // query succeeds with 0, while a read into a real buffer fails and also sets the size to 0.
    size = 5;
    EXPECT_TRUE(filter.ReadText(nullptr, size, nullptr));
    EXPECT_EQ(size, 0u);
    size = 100;
    EXPECT_FALSE(filter.ReadText(reinterpret_cast<BYTE*>(buffer), size, nullptr));
    EXPECT_EQ(size, 0u);
}

TEST(OfficeFilter, ConcurrentExtractionsGiveTheSameTextAsOneAfterTheOther)
{
    TempTree tmp;
    tmp.File("long.doc", LongWordFile());
    tmp.File("long.ppt", LongPptFile());
    tmp.File("long.rtf", "{\\rtf1\\ansi\\ansicpg1252 " + std::string(20000, 'r') + " caf\\'e9}");
    const std::string files[] = {"long.doc", "long.ppt", "long.rtf"};
    // Each call builds its own filters and stream, so threads running it share the files on disk
    // and whatever the filters keep for the whole process, which is what the test is after.
    auto extract = [&](const std::string& name)
    {
        FilterDoc doc;
        FilterPpt ppt;
        // Both arms need one common type, hence the cast; the result must stay a reference, since
        // FilterI is only the base. The RTF file goes to the Doc filter.
        FilterI& filter = name == "long.ppt" ? static_cast<FilterI&>(ppt) : doc;
        return ProcessFile(filter, tmp.Path(name));
    };
    // Runs one at a time, before any thread exists, to give the reference texts.
    std::vector<std::string> alone;
    for (const auto& name : files)
        alone.push_back(extract(name));
    ASSERT_GT(alone[0].size(), 50000u);

    // Sized before the threads start and never grown, so each thread can write its own element
    // without a lock. With 6 slots over 3 files, slots 0 and 3 both extract long.doc, so the same
    // document is also read twice at once.
    std::vector<std::string> together(std::size(files) * 2);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads are already
    // running.
    for (size_t i = 0; i < together.size(); ++i)
        threads.emplace_back([&, i] { together[i] = extract(files[i % std::size(files)]); });
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < together.size(); ++i)
        EXPECT_EQ(together[i], alone[i % std::size(files)]) << files[i % std::size(files)];
}

TEST(MemBuffHolder, EachThreadHasItsOwnBuffersUntilItEnds)
{
    MemBuffHolder& holder = MemBuffHolder::GetInstance();
    LockedBuffer& mine = holder.GetBuffer(kFilterBufferName);
    EXPECT_EQ(&holder.GetBuffer(kFilterBufferName), &mine);
    EXPECT_NE(&holder.GetBuffer(u"OTHER"), &mine);
    // Taken after this thread has made both of its buffers, so that only the worker's buffer can
    // change the count.
    const size_t before = holder.GetBufferCount();
    // Holds an address that is only compared once the worker has ended. It must not be followed
    // then, because the thread's buffers go away with it.
    LockedBuffer* theirs = nullptr;
    std::thread worker(
        [&]
        {
            theirs = &holder.GetBuffer(kFilterBufferName);
            theirs->Reserve(kFilterBufferSize);
            EXPECT_EQ(holder.GetBufferCount(), before + 1);
        });
    worker.join();
    EXPECT_NE(theirs, &mine);
    EXPECT_EQ(holder.GetBufferCount(), before);
}
