// The filters over text-filter plug-ins, run against the test plug-in built
// beside this program (plugin/TestIFilter.cpp), whose answers each test
// scripts through the environment.
#include "sources/filters/ExternalIFilter.h"
#include "kestrin/streams/DataStreamMem.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "platform/Utf8.h"
#include "sources/filters/ExternalIFilterFactory.h"
#include "sources/filters/PluginTrust.h"
#include "sources/filters/StreamDSI.h"
#include "sources/filters/TextFilterImplementations.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace ifl;

namespace
{
// The id that MakeFilter gives its filters. The factory test also reads it back as a GUID, where
// the first eight digits become Data1 0xAAAAAAAA and the last two become Data4[7] 0xEE.
const WString kClsid = u"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// A file that cannot be opened gives an empty string, since nothing is inserted from a buffer
// without a file. Events therefore counts 0 when the plug-in has written no log.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ExternalIFilterTest : public ::testing::Test
{
protected:
    // The plug-ins are copied into a folder that only its owner can write to, because a library in
    // a more open place is refused. The script is cleared so that a test starts with the plug-in's
    // unscripted behaviour.
    void SetUp() override
    {
        m_tree.Folder("lib", 0755);
        m_library = CopyPlugin(VARKEL_TEST_IFILTER, "lib/libtest_ifilter.so");
        m_noEntry = CopyPlugin(VARKEL_TEST_IFILTER_NOENTRY, "lib/libnoentry.so");
        m_log = m_tree.Path("events.log");
        ::setenv("VARKEL_TEST_IFILTER_LOG", m_log.c_str(), 1);
        ::unsetenv("VARKEL_TEST_IFILTER_SCRIPT");
    }
    // The environment belongs to the process and outlives the fixture, so a script left here would
    // steer the next test.
    void TearDown() override
    {
        ::unsetenv("VARKEL_TEST_IFILTER_LOG");
        ::unsetenv("VARKEL_TEST_IFILTER_SCRIPT");
    }

    // Sets the mode to 0644 whatever the built file had, so a copy is refused only for what a test
    // changes afterwards. copy_file throws if the target exists, so a name can be used once in a
    // test.
    std::string CopyPlugin(const char* from, const std::string& to)
    {
        std::filesystem::copy_file(from, m_tree.Path(to));
        ::chmod(m_tree.Path(to).c_str(), 0644);
        return m_tree.Path(to);
    }

    // The plug-in reads the script from the environment, so call this before the filter runs.
    // Statuses are written in hex, and a text line carries a count, or a dash, before its
    // characters.
    static void Script(const std::string& script)
    {
        ::setenv("VARKEL_TEST_IFILTER_SCRIPT", script.c_str(), 1);
    }

    // The fixture owns the filter. The returned pointer dies at the next MakeFilter call or when
    // m_filter is reset.
    ExternalIFilter* MakeFilter(const std::string& library)
    {
        m_filter = std::make_unique<ExternalIFilter>(Utf8ToWide(library), false);
        m_filter->SetClsid(kClsid);
        m_filter->SetDisplayName(u"Test Filter *");
        return m_filter.get();
    }

    // Runs Process over a few bytes of memory; the processor's text.
    std::string Process(ExternalIFilter& filter, RecordingProcessor& processor)
    {
        std::string bytes = "resource bytes";
        DataStreamMem stream;
        stream.SetMemory(reinterpret_cast<BYTE*>(bytes.data()), uint32_t(bytes.size()));
        stream.SetName(u"r.zzq");
        // True is expected even from the tests whose library cannot be used. Such a failure shows
        // in the text and the log, not in the result.
        EXPECT_TRUE(filter.Process(&processor, &stream));
        return processor.Text();
    }

    // Matches at the start of a line only, so "load" does not count the "unload" lines. A line
    // shorter than the prefix compares unequal and is not counted.
    size_t Events(const std::string& prefix) const
    {
        std::istringstream in(ReadAll(m_log));
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it. A handle adds a reference, and without the dlclose the question itself would keep
    // the library mapped.
    static bool Mapped(const std::string& library)
    {
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    }

    TempTree m_tree;
    std::string m_library;
    std::string m_noEntry;
    std::string m_log;
    // Declared after m_tree and so destroyed before it: the filter is gone before the folder that
    // holds its library.
    std::unique_ptr<ExternalIFilter> m_filter;
};
} // namespace

TEST_F(ExternalIFilterTest, ChunkLoop)
{
    struct Case
    {
        const char* what;
        std::string script;
        std::string text;
        // How often the plug-in is asked for text. A chunk is asked until it ends, so two chunks
        // of one text each take 2 + 2 = 4 requests; a text that arrives with 41709 ends its chunk
        // at once, giving 1 + 2 = 3.
        size_t asked;
    };
    // An unavailable embedding or link skips one chunk and the loop goes on, while the end of
    // chunks or an unknown chunk error ends the loop. Those two rows still script a later text H,
    // so an empty result with 0 requests proves that the loop stopped.
    const Case cases[] = {
        {"text chunks", "chunk 0 text\ntext 0 - Hello \nchunk 0 text\ntext 0 - World",
         "Hello World", 4},
        {"a non-text chunk is passed", "chunk 0 value\nchunk 0 text\ntext 0 - A", "A", 2},
        {"embedding unavailable", "chunk 80041707\nchunk 0 text\ntext 0 - B", "B", 2},
        {"link unavailable", "chunk 80041708\nchunk 0 text\ntext 0 - C", "C", 2},
        {"last text ends the chunk after its text",
         "chunk 0 text\ntext 41709 - D\nchunk 0 text\ntext 0 - E", "DE", 3},
        {"no more text ends the chunk without its text",
         "chunk 0 text\ntext 80041701 - lost\nchunk 0 text\ntext 0 - F", "F", 3},
        {"no text", "chunk 0 text\ntext 80041705 - lost\nchunk 0 text\ntext 0 - G", "G", 3},
        {"end of chunks", "chunk 80041700\nchunk 0 text\ntext 0 - H", "", 0},
        {"an unknown chunk error", "chunk 80004005\nchunk 0 text\ntext 0 - H", "", 0},
        {"an unknown text error ends the chunk without its text",
         "chunk 0 text\ntext 80004005 - lost\ntext 0 - I\nchunk 0 text", "I", 3},
        {"both bits 0xC0000: no text, the chunk goes on",
         "chunk 0 text\ntext c0000 - lost\ntext 0 - J", "J", 3},
        {"one of the bits: text", "chunk 0 text\ntext 40000 - K", "K", 2},
        {"a text chunk without text", "chunk 0 text\nchunk 0 text\ntext 0 - L", "L", 3},
    };
    // The log is removed before each run, so the counts below belong to one row and do not add up
    // over the table.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::unlink(m_log.c_str());
        Script(c.script);
        RecordingProcessor processor;
        EXPECT_EQ(Process(*MakeFilter(m_library), processor), c.text);
        EXPECT_EQ(Events("asked"), c.asked);
        // One Init for each resource, also in the rows where the first chunk call ends the loop.
        EXPECT_EQ(Events("init 8191"), 1u);
    }
}

TEST_F(ExternalIFilterTest, TextArrivesInTheAnsiCodePage)
{
    // The byte E9 must come out as the same single byte. Output in UTF-8 would need two bytes for
    // it and fail the comparison.
    Script("chunk 0 text\ntext 0 - caf\xE9");
    RecordingProcessor processor;
    EXPECT_EQ(Process(*MakeFilter(m_library), processor), "caf\xE9");
}

TEST_F(ExternalIFilterTest, WhateverFailsTheResourceIsStillBegunAndEnded)
{
    struct Case
    {
        const char* what;
        std::string library;
        std::string script;
    };
    // The rows fail one step later each time: library, entry point, class factory, filter object,
    // stream interface, load, Init. The script still offers the text x, so an empty result shows
    // that the failed step kept the chunk loop from running.
    const Case cases[] = {
        {"a missing library", m_tree.Path("lib/missing.so"), "chunk 0 text\ntext 0 - x"},
        {"no DllGetClassObject", m_noEntry, "chunk 0 text\ntext 0 - x"},
        {"no class factory", m_library, "factory fail\nchunk 0 text\ntext 0 - x"},
        {"the factory gives no filter", m_library, "create fail\nchunk 0 text\ntext 0 - x"},
        {"no stream interface", m_library, "nostream\nchunk 0 text\ntext 0 - x"},
        {"the stream does not load", m_library, "load fail\nchunk 0 text\ntext 0 - x"},
        {"Init fails", m_library, "init fail\nchunk 0 text\ntext 0 - x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Script(c.script);
        RecordingProcessor processor;
        EXPECT_EQ(Process(*MakeFilter(c.library), processor), "");
        // End must follow Begin on the failure paths too, or the processor would be left inside a
        // resource that never closes.
        EXPECT_EQ(processor.m_calls, (std::vector<std::string>{"Begin", "Size", "Stream", "End"}));
        // With the names asked for, the name still arrives.
        RecordingProcessor named;
        // This is the filter MakeFilter has just made, now run a second time after its failure.
        m_filter->SetProcessFileNames(true);
        Process(*m_filter, named);
        EXPECT_EQ(named.m_names, std::vector<std::string>{"r.zzq"});
    }
}

TEST_F(ExternalIFilterTest, ProcessKeepsTheLibraryReadTextGivesItBack)
{
    Script("chunk 0 text\ntext 0 - x");
    // Process and ReadText treat the library differently: the first leaves it mapped for the next
    // resource, the second unloads it before returning.
    ExternalIFilter* filter = MakeFilter(m_library);
    RecordingProcessor processor;
    Process(*filter, processor);
    EXPECT_TRUE(filter->IsLibraryLoaded());
    EXPECT_TRUE(Mapped(m_library));
    EXPECT_EQ(filter->GetIFilter(), nullptr); // a new one for every resource
    Process(*filter, processor);
    // Two resources, one load: the second Process reuses the library that the first one left
    // mapped.
    EXPECT_EQ(Events("load"), 1u);
    // Destroying the filter is what releases the library after Process.
    m_filter.reset();
    EXPECT_FALSE(Mapped(m_library));

    ::unlink(m_log.c_str());
    ::unsetenv("VARKEL_TEST_IFILTER_SCRIPT"); // the plug-in gives the file
    m_tree.File("doc.zzq", "abcdefghij");
    DataStreamPlain stream;
    // ReadText hands the plug-in a file rather than a stream, so the stream needs the full name of
    // a file on disk.
    stream.SetFullName(Utf8ToWide(m_tree.Path("doc.zzq")));
    filter = MakeFilter(m_library);
    // Two rounds show that a filter can load its library again after giving it back. The log was
    // removed above, so the loads and unloads counted below are those of this loop.
    for (int i = 0; i < 2; ++i)
    {
        char16_t text[16] = {};
        // The size is in bytes, not characters: 32 on entry, and on return what was written, 2 for
        // the byte order mark and 10 * 2 for the letters, which makes 22.
        uint32_t size = sizeof text;
        EXPECT_TRUE(filter->ReadText(reinterpret_cast<BYTE*>(text), size, &stream));
        EXPECT_EQ(size, 22u);
        // The literal is in two parts because a hex escape takes in each hex digit that follows
        // it; joined, the letters a to f would become part of the number.
        EXPECT_EQ(std::u16string(text, size / 2), u"\xFEFF"
                                                  u"abcdefghij");
        EXPECT_FALSE(filter->IsLibraryLoaded());
        EXPECT_FALSE(Mapped(m_library));
    }
    EXPECT_EQ(Events("load"), 2u);
    EXPECT_EQ(Events("unload"), 2u);
    // With no buffer the call only reports a size: two bytes for each of the file's ten
    // characters, without the two bytes of the mark.
    uint32_t size = 0;
    EXPECT_TRUE(filter->ReadText(nullptr, size, &stream));
    EXPECT_EQ(size, 20u);
}

TEST_F(ExternalIFilterTest, ReadTextStaysInsideTheBuffer)
{
    m_tree.File("doc.zzq", "abcdefghij");
    DataStreamPlain stream;
    stream.SetFullName(Utf8ToWide(m_tree.Path("doc.zzq")));
    struct Case
    {
        const char* what;
        std::string script;
        // The size offered to ReadText, in bytes, while the expected text below is counted in
        // two-byte characters.
        uint32_t room;
        std::u16string text;
    };
    // Ten bytes hold five characters, the mark and abcd. Nine hold four, and the odd byte stays
    // unused, so the returned size is 8. One byte holds none. A plug-in that claims 100 characters
    // gets no more room than one that tells the truth.
    const Case cases[] = {
        {"ten bytes: the mark and four characters", "", 10,
         u"\xFEFF"
         u"abcd"},
        {"an odd size", "", 9,
         u"\xFEFF"
         u"abc"},
        {"no room for the mark", "", 1, u""},
        {"a count past the room", "chunk 0 text\ntext 0 100 abcdefghij", 10,
         u"\xFEFF"
         u"abcd"},
        {"no file interface", "nofile\nchunk 0 text\ntext 0 - x", 10, u""},
        {"the file does not load", "load fail\nchunk 0 text\ntext 0 - x", 10, u""},
        {"Init fails", "init fail\nchunk 0 text\ntext 0 - x", 10, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A row without a script needs the variable removed, not left over from another row, so
        // that the plug-in gives the file's own text.
        if (c.script.empty())
            ::unsetenv("VARKEL_TEST_IFILTER_SCRIPT");
        else
            Script(c.script);
        char16_t text[16] = {};
        uint32_t size = c.room;
        MakeFilter(m_library)->ReadText(reinterpret_cast<BYTE*>(text), size, &stream);
        EXPECT_EQ(size, c.text.size() * 2);
        EXPECT_EQ(std::u16string(text, c.text.size()), c.text);
        // The buffer starts as zeros, so the first character past the room must still be zero:
        // text[5] for 10 bytes, text[4] for 9, text[0] for 1. The limit of 15 keeps the index
        // inside the array if a row with a larger room is added.
        EXPECT_EQ(text[c.room / 2 < 16 ? c.room / 2 : 15], 0) << "written past the room";
    }
    uint32_t size = 10;
    // Left without a value on purpose of the check: with no stream the size must return as 0, so
    // that a caller who goes by the size reads nothing from it.
    char16_t text[8];
    EXPECT_FALSE(MakeFilter(m_library)->ReadText(reinterpret_cast<BYTE*>(text), size, nullptr));
    EXPECT_EQ(size, 0u);
}

TEST_F(ExternalIFilterTest, ACountPastTheBufferIsClamped)
{
    Script("chunk 0 text\ntext 0 99999999 abc");
    RecordingProcessor processor;
    // The plug-in claims 99999999 characters. 0x400000 bytes hold 2097152 characters of two bytes,
    // and each one arrives here as a single byte.
    EXPECT_EQ(Process(*MakeFilter(m_library), processor).size(), 0x400000u / 2);
}

TEST_F(ExternalIFilterTest, PluginResourceReadsThroughTheStream)
{
    // No script: the plug-in reads the resource through the stream (Stat,
    // Seek, Read) and gives it back.
    RecordingProcessor processor;
    EXPECT_EQ(Process(*MakeFilter(m_library), processor), "resource bytes");
}

TEST_F(ExternalIFilterTest, LibrariesOthersCouldChangeAreRefused)
{
    // A row whose library was run in spite of the check would give this word instead of an empty
    // text.
    Script("chunk 0 text\ntext 0 - loaded");
    m_tree.Folder("open", 0777);
    // The copy itself has mode 0644, so the folder alone is the reason to refuse it. The
    // group-writable copy below is the reverse: a good folder and a bad mode.
    const std::string inOpen = CopyPlugin(VARKEL_TEST_IFILTER, "open/libtest.so");
    const std::string groupWritable = CopyPlugin(VARKEL_TEST_IFILTER, "lib/libgroup.so");
    ::chmod(groupWritable.c_str(), 0664);
    // The link lies in the good folder and its target in the open one, so the check must judge the
    // place the link leads to.
    m_tree.Link("lib/link.so", inOpen);
    const struct
    {
        const char* what;
        std::string library;
    } cases[] = {
        {"relative", "lib/libtest_ifilter.so"},
        {"bare name", "libtest_ifilter.so"},
        {"in a folder writable by all", inOpen},
        {"writable by the group", groupWritable},
        {"a link to a library in an open folder", m_tree.Path("lib/link.so")},
        {"a folder", m_tree.Path("lib")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new catcher for each row, so the count starts from zero.
        AssertCatcher log;
        RecordingProcessor processor;
        EXPECT_EQ(Process(*MakeFilter(c.library), processor), "");
        EXPECT_FALSE(m_filter->IsLibraryLoaded());
        // The refusal is logged once for a filter: the second Process on the same object is
        // refused again but adds no line.
        EXPECT_EQ(log.Count(), 1u); // named once
        Process(*m_filter, processor);
        EXPECT_EQ(log.Count(), 1u);
    }
    RecordingProcessor processor;
    // The counter-check: with the same script a library that passes is run, so the empty texts
    // above come from the refusal.
    EXPECT_EQ(Process(*MakeFilter(m_library), processor), "loaded");

    // Owned by another account.
    if (::geteuid() == 0)
    {
        // Only root can give a file away, so root checks a file of account 12345 against account
        // 0. Any other user keeps the file and names a different account as the expected owner.
        ASSERT_EQ(::chown(m_library.c_str(), 12345, 12345), 0);
        EXPECT_NE(UntrustedLibrary(Utf8ToWide(m_library), 0), "");
    }
    else
        EXPECT_NE(UntrustedLibrary(Utf8ToWide(m_library), ::geteuid() + 1), "");
}

TEST_F(ExternalIFilterTest, FactoryMakesOneFilterPerNamedClass)
{
    TextFilterImplementations tables;
    const WString other = u"{BBBBBBBB-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
    const WString unnamed = u"{CCCCCCCC-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
    // Three classes, of which the last has no display name and gets no filter, hence the two
    // filters expected below. The paths under /lib need not exist, because making the filters
    // loads nothing.
    tables.m_mapHandlers[kClsid] = {u"Test Filter", Utf8ToWide(m_library)};
    tables.m_mapHandlers[other] = {u"Other", u"/lib/other.so"};
    tables.m_mapHandlers[unnamed] = {u"", u"/lib/unnamed.so"};
    tables.m_mapExtensions = {{u"one", kClsid},
                              {u"two", kClsid},
                              {u"oth", other},
                              {u"none", u""},
                              {u"nameless", unnamed}};
    ExternalIFilterFactory factory(tables);
    ASSERT_EQ(factory.m_mapClsid2Filter.size(), 2u);
    ExternalIFilter* filter = factory.m_mapClsid2Filter.at(kClsid);
    WString name;
    filter->GetName(name);
    EXPECT_EQ(name, u"Test Filter *");
    EXPECT_TRUE(filter->IsPrototype());
    EXPECT_FALSE(filter->IsLibraryLoaded());
    EXPECT_EQ(filter->GetExtensions(), (std::set<WString>{u"one", u"two"}));
    // Five extensions leave two entries. One names no class and one a class without a filter;
    // "two" is in its filter's own set, but that filter is entered in this map under "one".
    EXPECT_EQ(factory.m_mapExtention2Filter.size(), 2u);
    EXPECT_EQ(factory.m_mapExtention2Filter.at(u"one"), filter);
    EXPECT_EQ(factory.m_mapExtention2Filter.at(u"oth"), factory.m_mapClsid2Filter.at(other));
    const GUID id = filter->GetClsid();
    EXPECT_EQ(id.Data1, 0xAAAAAAAAu);
    EXPECT_EQ(id.Data4[7], 0xEE);

    // A clone: same library, class and name, nothing loaded, works alone.
    Script("chunk 0 text\ntext 0 - cloned");
    // Clone hands over a new object that the caller must delete.
    std::unique_ptr<FilterI> clone(filter->Clone());
    EXPECT_FALSE(clone->IsPrototype());
    clone->GetName(name);
    EXPECT_EQ(name, u"Test Filter *");
    RecordingProcessor processor;
    std::string bytes = "x";
    DataStreamMem stream;
    stream.SetMemory(reinterpret_cast<BYTE*>(bytes.data()), 1);
    clone->Process(&processor, &stream);
    EXPECT_EQ(processor.Text(), "cloned");
    // The clone has loaded the library for itself; the prototype it came from stays unloaded.
    EXPECT_FALSE(filter->IsLibraryLoaded());
}

TEST(ExternalIFilterClsid, ParsesOrGivesTheNilId)
{
    // The first group is in lower case, so the comparison also shows that the case of the digits
    // does not matter.
    const GUID id = ClsidFromString(u"{89bcb740-6119-101A-BCB7-00DD010655AF}");
    EXPECT_TRUE(id == IID_IFilter);
    // In order: empty, no braces, a G that is no hex digit, a plus in place of a dash, and a
    // character after the closing brace. One bad character voids the whole id; no partly filled
    // GUID comes back.
    for (const WString& bad : {WString(u""), WString(u"89BCB740-6119-101A-BCB7-00DD010655AF"),
                               WString(u"{89BCB740-6119-101A-BCB7-00DD010655AG}"),
                               WString(u"{89BCB740+6119-101A-BCB7-00DD010655AF}"),
                               WString(u"{89BCB740-6119-101A-BCB7-00DD010655AF}x")})
        EXPECT_TRUE(ClsidFromString(bad) == GUID{});
}

TEST(StreamDSITest, ReadSeekStatAndTheSlotsItLacks)
{
    std::string bytes = "0123456789";
    DataStreamMem data;
    data.SetMemory(reinterpret_cast<BYTE*>(bytes.data()), uint32_t(bytes.size()));
    // The data stream is opened before the wrapper reads from it and closed after its last use.
    ASSERT_TRUE(data.Open());
    StreamDSI stream(&data);
    IStream* s = &stream;

    void* object = nullptr;
    for (const GUID& iid : {IID_IUnknown, IID_IStream, IID_ISequentialStream})
    {
        EXPECT_EQ(s->QueryInterface(iid, &object), S_OK);
        EXPECT_EQ(object, s);
    }
    EXPECT_EQ(s->QueryInterface(IID_IFilter, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // One reference from the start and one for each of the three successful queries. The refused
    // query adds none and sets the pointer to null.
    EXPECT_EQ(stream.GetRefCount(), 4u);
    EXPECT_EQ(s->Release(), 3u);

    char buffer[8] = {};
    ULONG read = 0;
    EXPECT_EQ(s->Read(buffer, 4, &read), S_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");

    struct Case
    {
        int64_t move;
        DWORD origin;
        HRESULT result;
        uint64_t position;
    };
    // The rows run on one stream and depend on their order: 2 from the start, 2 + 3 = 5 from the
    // current place, 10 - 1 = 9 from the end. An unknown origin and a move to before the start are
    // refused and leave the caller's position untouched.
    const Case cases[] = {
        {2, 0, S_OK, 2},       {3, 1, S_OK, 5}, {-1, 2, S_OK, 9}, {0, 3, STG_E_INVALIDFUNCTION, 99},
        {-20, 0, S_FALSE, 99},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.origin);
        LARGE_INTEGER move{};
        move.QuadPart = c.move;
        ULARGE_INTEGER position{};
        // A value that no position in ten bytes can have, so a refused Seek that wrote to it would
        // show.
        position.QuadPart = 99;
        EXPECT_EQ(s->Seek(move, c.origin, &position), c.result);
        EXPECT_EQ(position.QuadPart, c.position);
    }
    // The refused seeks left the position at 9, so one byte remains. A short read and a read at
    // the end both return S_OK; the end shows only in the count.
    EXPECT_EQ(s->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), "9");
    EXPECT_EQ(s->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(read, 0u);

    {
        AssertCatcher asserts;
        LARGE_INTEGER move{};
        // 1 << 33 does not fit in 32 bits. The assertion compares the move with the offset made
        // from it, and the string below must match the text of that expression.
        move.QuadPart = int64_t(1) << 33;
        s->Seek(move, 0, nullptr);
        EXPECT_TRUE(asserts.Saw("dlibMove.QuadPart == (ULONGLONG)offset"));
    }

    STATSTG stat{};
    // Set beforehand to show that Stat fills in the size and leaves the type as it was.
    stat.type = 7;
    EXPECT_EQ(s->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);
    EXPECT_EQ(stat.type, 7u);

    ULARGE_INTEGER n{};
    IStream* copy = nullptr;
    EXPECT_EQ(s->Write("x", 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(s->SetSize(n), E_NOTIMPL);
    EXPECT_EQ(s->CopyTo(s, n, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(s->Commit(0), E_NOTIMPL);
    EXPECT_EQ(s->Revert(), E_NOTIMPL);
    EXPECT_EQ(s->LockRegion(n, n, 0), E_NOTIMPL);
    EXPECT_EQ(s->UnlockRegion(n, n, 0), E_NOTIMPL);
    EXPECT_EQ(s->Clone(&copy), E_NOTIMPL);
    data.Close(true);
}
