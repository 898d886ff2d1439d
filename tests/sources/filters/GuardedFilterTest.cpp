// The PDF and DjVu filters as the program runs them: in the filter host.
// Good documents give the very calls the filters give in process; hostile
// ones end with no text and a log line; a host killed in the middle of a
// walk costs the document it was reading and nothing else; one host serves
// a whole folder; without the host program documents are read as bytes; a
// file that changes while the host reads it ends cleanly; a host that a
// document took over gets no file outside the document's own folder.
#include "platform/ProgramDir.h"
#include "sources/filters/FilterHost.h"
#include "sources/filters/GuardedFilters.h"
#include "sources/filters/host/FilterDjvu.h"
#include "sources/filters/host/FilterPdf.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/DiskEngine.h"
#include "tests/sources/filters/PdfDjvuFixtures.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace pdfdjvu;
namespace fs = std::filesystem;

namespace
{
// Everything a filter did to its processor, and its answer.
struct Calls
{
    // What Process returned. It is kept apart from the text because a document that gives no text
    // can still return true.
    bool result = false;
    std::vector<std::string> calls;
    std::vector<WString> charsets;
    std::vector<std::string> names;
    std::string text;

    // Compares all five members, so two runs are equal only if the order of the calls, the
    // charsets, the names and the text agree, along with the result.
    bool operator==(const Calls&) const = default;
};

// Sets both options before each run, since the tests use one filter for several runs. The default
// null stop also replaces the one from the run before, whose object may be gone by then.
Calls RunProcess(FilterI& filter, DataStreamI& stream, bool names, IStopEnum* stop = nullptr)
{
    filter.SetProcessFileNames(names);
    filter.SetStopEnum(stop);
    RecordingProcessor processor;
    Calls c;
    c.result = filter.Process(&processor, &stream);
    c.calls = processor.m_calls;
    c.charsets = processor.m_charsets;
    c.names = processor.m_names;
    c.text = processor.Text();
    return c;
}

// The stream is opened on a real file, which lets the guarded filter pass the host a file and, for
// a document in several files, its folder.
Calls RunPath(FilterI& filter, const std::string& path, bool names, IStopEnum* stop = nullptr)
{
    DataStreamPlain stream;
    PointAt(stream, path);
    return RunProcess(filter, stream, names, stop);
}

// The same document as an archive item or a server's file gives it: its
// bytes only.
Calls RunBytes(FilterI& filter, const std::string& path)
{
    // Held in a local string that lives until Process has returned, because the stream is given a
    // bare pointer into it.
    std::string bytes = Slurp(path);
    DataStreamMem stream;
    stream.SetMemory(reinterpret_cast<BYTE*>(bytes.data()), uint32_t(bytes.size()));
    // The names are those of the real file even though the bytes come from memory. RunProcess is
    // asked for names here, so they take part in the comparison.
    stream.SetFullName(Utf8ToWide(path));
    stream.SetName(Utf8ToWide(fs::path(path).filename().string()));
    return RunProcess(filter, stream, true);
}

// Works on a clone, so options set by a test do not stay on the filter that GetDocumentFilter
// hands out to others. The caller owns the clone.
std::unique_ptr<FilterI> Guarded(const char16_t* name)
{
    return std::unique_ptr<FilterI>(GetDocumentFilter(name)->Clone());
}

// The log lines that say a document gave no text.
std::vector<std::string> NoTextLines(const AssertCatcher& log)
{
    // Picks the lines by their wording, so a change to the message in the filters has to be made
    // here as well.
    std::vector<std::string> lines;
    for (const std::string& line : log.m_lines)
        if (line.find(": no text (") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The FilterHost is a singleton, so its limits, its program path and its running process outlast a
// test. SetUp sets the limits and TearDown puts everything back.
class GuardedFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Short limits keep the hostile documents quick.
        FilterHostLimits limits;
        // Three seconds of processor time, 768 MiB of address space and 20 seconds of real time. A
        // looping document runs into the first, one that waits into the last.
        limits.cpuSeconds = 3;
        limits.addressSpaceBytes = uint64_t(768) << 20;
        limits.wallSeconds = 20;
        FilterHost::GetInstance().SetLimits(limits);
    }
    void TearDown() override
    {
        FilterHost& host = FilterHost::GetInstance();
        // Some tests point the host at another program; the next test must find the real one
        // beside the test program again.
        host.SetProgramPath(WideToUtf8(GetProgramDir()) + "/" + filterhost::kProgramName);
        host.SetLimits(FilterHostLimits());
        // Ends the process too, so the next test starts a host under its own limits and
        // environment.
        host.Stop();
    }
};

// A walk's processor that keeps each document's text under its name and
// may act when a document begins or delivers its first block.
class WalkRecorder : public RecordingProcessor
{
public:
    void SetDataStream(DataStreamI* stream) override
    {
        RecordingProcessor::SetDataStream(stream);
        // The name is stored before the callback runs, and a null stream clears it.
        m_current = stream ? WideToUtf8(stream->GetName()) : "";
        if (m_onBegin)
            m_onBegin(m_current);
    }
    bool ProcessData(BYTE* bytes, uint32_t length) override
    {
        // Has to be read before the next line, because m_texts[m_current] creates the entry that
        // marks the document as begun.
        const bool first = m_texts.find(m_current) == m_texts.end();
        m_texts[m_current].append(reinterpret_cast<const char*>(bytes), length);
        // Called after the block is stored, so a callback that kills the host does not take this
        // first block away.
        if (first && m_onFirstBlock)
            m_onFirstBlock(m_current);
        return RecordingProcessor::ProcessData(bytes, length);
    }
    void EndResource() override
    {
        RecordingProcessor::EndResource();
        // Folders are resources too; documents have texts.
        if (m_texts.count(m_current))
            m_hostPids.insert(FilterHost::GetInstance().GetHelperPid());
    }

    // Holds an entry only for documents that delivered data; a document without text is absent,
    // not empty.
    std::map<std::string, std::string> m_texts;
    std::set<int> m_hostPids;
    std::function<void(const std::string&)> m_onBegin;
    std::function<void(const std::string&)> m_onFirstBlock;

private:
    std::string m_current;
};

// The engine with the program's document filters.
void UseDocumentFilters(DiskEngine& engine)
{
    // Registers the program's own filters, not clones, for each extension they name, so a walk
    // picks them by file name as the program does.
    for (const char16_t* name : {u"Pdf Filter", u"Djvu Filter"})
    {
        FilterI* filter = GetDocumentFilter(name);
        for (const WString& extension : filter->GetExtensions())
            engine.m_runner.m_filters.RegisterExtension(extension, filter);
    }
}

void KillHost()
{
    const int pid = FilterHost::GetInstance().GetHelperPid();
    // The check must be fatal: kill with 0 would signal the whole process group, the test itself
    // included, and a negative number other processes still.
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
}
} // namespace

// The filter run in this process sets the standard, and the guarded one must repeat it call by
// call. Comparing the text alone would miss a block split differently or a charset sent at another
// moment.
TEST_F(GuardedFilter, GoodDocumentsGiveTheCallsOfTheFilterInProcess)
{
    struct Case
    {
        std::string path;
        bool pdf;
        bool hasText;
        bool everyWay; // else the long ones: the plain walk and the stop only
    };
    const Case cases[] = {
        {PdfDir() + "text.pdf", true, true, true},
        {PdfDir() + "long.pdf", true, true, false},
        {DjvuDir() + "text.djvu", false, true, true},
        {DjvuDir() + "long.djvu", false, true, false},
        {DjvuDir() + "blank.djvu", false, false, true},
        // Its pages lie beside it: the host gets the folder too.
        {DjvuDir() + "indirect/index.djvu", false, true, true},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<FilterI> own;
        if (c.pdf)
            own = std::make_unique<FilterPdf>();
        else
            own = std::make_unique<FilterDjvu>();
        const std::unique_ptr<FilterI> guarded = Guarded(c.pdf ? u"Pdf Filter" : u"Djvu Filter");
        // Two objects, because each counts its own questions; with a shared one the second run
        // would begin with a count already used up.
        StopAfter ownStop(2), guardedStop(2);
        EXPECT_EQ(RunPath(*guarded, c.path, false, &guardedStop),
                  RunPath(*own, c.path, false, &ownStop))
            << c.path;
        for (const bool names : {false, true})
        {
            // Long documents skip the runs with names, the byte streams and the buffers, to save
            // time.
            if (names && !c.everyWay)
                continue;
            const Calls want = RunPath(*own, c.path, names);
            // Guards the comparison below: two filters that both failed and gave nothing would
            // also be equal.
            EXPECT_EQ(want.text.empty(), !c.hasText) << c.path;
            EXPECT_EQ(RunPath(*guarded, c.path, names), want) << c.path << " names " << names;
        }
        if (!c.everyWay)
            continue;
        // With bytes alone there is no file for the filter to open, so this takes a different way
        // to the host than a path does.
        EXPECT_EQ(RunBytes(*guarded, c.path), RunBytes(*own, c.path)) << c.path;
        // One buffer with plenty of room and one of 50 bytes, where both filters must cut the text
        // at the same place.
        for (const uint32_t room : {1u << 20, 50u})
            EXPECT_EQ(ReadPath(*guarded, c.path, room), ReadPath(*own, c.path, room))
                << c.path << " room " << room;
        EXPECT_EQ(guarded->GetCharset(), own->GetCharset()) << c.path;
    }
}

// To its processor a refused document looks like an empty one: Process returns true, Begin and End
// both arrive, and the file's name is still given. Only the log tells the difference.
TEST_F(GuardedFilter, HostileDocumentsEndWithNoTextAndALogLine)
{
    struct Case
    {
        std::string file;
        const char16_t* filter;
        // The start of the line, for a reader to match. The loops of the PDF rows may end for
        // different reasons, so those rows stop at the bracket; the DjVu rows name the cause.
        std::string reason; // in the log line
    };
    const Case cases[] = {
        {"pdf/usecmap-loop.pdf", u"Pdf Filter", "Pdf Filter: no text ("},
        {"pdf/million-q.pdf", u"Pdf Filter", "Pdf Filter: no text ("},
        {"pdf/nested-forms.pdf", u"Pdf Filter", "Pdf Filter: no text ("},
        {"pdf/hex-chain.pdf", u"Pdf Filter", "Pdf Filter: no text ("},
        {"djvu/include-loop.djvu", u"Djvu Filter", "Djvu Filter: no text (include cycle"},
        {"djvu/climbing-dirm.djvu", u"Djvu Filter",
         "Djvu Filter: no text (component ../../../../../../etc/passwd outside"},
        {"djvu/zone-past-text.djvu", u"Djvu Filter",
         "Djvu Filter: text zones outside their page's text clipped"},
    };
    const std::string good = PdfDir() + "text.pdf";
    for (const Case& c : cases)
    {
        const std::string path = HostileDir() + c.file;
        AssertCatcher log;
        const std::unique_ptr<FilterI> filter = Guarded(c.filter);
        const Calls got = RunPath(*filter, path, true);
        EXPECT_TRUE(got.result) << c.file;
        EXPECT_EQ(got.text, "") << c.file;
        EXPECT_EQ(got.calls.front(), "Begin") << c.file;
        EXPECT_EQ(got.calls.back(), "End") << c.file;
        EXPECT_EQ(got.names, std::vector<std::string>{fs::path(path).filename().string()})
            << c.file;
        // A line counts when it begins with the reason and ends with the document's full path. The
        // length is compared first, as otherwise the subtraction for the last check could wrap
        // around.
        bool logged = false;
        for (const std::string& line : log.m_lines)
            logged = logged || (line.rfind(c.reason, 0) == 0 &&
                                line.size() > path.size() &&
                                line.compare(line.size() - path.size(), path.size(), path) == 0);
        EXPECT_TRUE(logged) << c.file << ": " << ::testing::PrintToString(log.m_lines);
        // The next document reads as ever.
        const std::unique_ptr<FilterI> pdf = Guarded(u"Pdf Filter");
        // A word from text.pdf. Finding it shows that the host still serves, or was started again,
        // after each hostile document.
        EXPECT_NE(RunPath(*pdf, good, false).text.find("quokkaberry"), std::string::npos)
            << "after " << c.file;
    }
}

TEST_F(GuardedFilter, KillingTheHostInTheMiddleOfAWalkLosesOnlyTheDocumentItWasReading)
{
    TempTree tmp;
    const struct
    {
        std::string name;
        std::string source;
    } documents[] = {
        {"a.pdf", PdfDir() + "text.pdf"},
        {"b.djvu", DjvuDir() + "text.djvu"},
        {"c.pdf", PdfDir() + "long.pdf"},
        {"d.djvu", DjvuDir() + "long.djvu"},
    };
    // The whole text of each document, read in this process where no host can be killed.
    std::map<std::string, std::string> want;
    tmp.Folder("docs");
    for (const auto& d : documents)
    {
        fs::copy_file(d.source, tmp.Path("docs/" + d.name));
        std::unique_ptr<FilterI> own;
        if (d.name.ends_with(".pdf"))
            own = std::make_unique<FilterPdf>();
        else
            own = std::make_unique<FilterDjvu>();
        want[d.name] = RunPath(*own, d.source, false).text;
        // An empty standard would make the comparisons after the walk meaningless.
        ASSERT_FALSE(want[d.name].empty());
    }
    DiskEngine engine;
    UseDocumentFilters(engine);
    WalkRecorder processor;
    // b.djvu loses the host after its first page; c.pdf finds it gone
    // before its request, which starts another.
    processor.m_onFirstBlock = [](const std::string& name)
    {
        if (name == "b.djvu")
            KillHost();
    };
    processor.m_onBegin = [](const std::string& name)
    {
        if (name == "c.pdf")
            KillHost();
    };
    AssertCatcher log;
    engine.Walk(tmp.Path("docs"), processor, nullptr);

    // For a document the walk missed, operator[] gives an empty text, and the comparison fails
    // without an exception.
    EXPECT_EQ(processor.m_texts["a.pdf"], want["a.pdf"]);
    EXPECT_EQ(processor.m_texts["c.pdf"], want["c.pdf"]);
    EXPECT_EQ(processor.m_texts["d.djvu"], want["d.djvu"]);
    const std::string& cut = processor.m_texts["b.djvu"];
    // What arrived before the kill must be a true beginning of the full text: not empty, shorter
    // than the whole, and equal to it as far as it goes.
    EXPECT_FALSE(cut.empty());
    EXPECT_LT(cut.size(), want["b.djvu"].size());
    EXPECT_EQ(want["b.djvu"].compare(0, cut.size(), cut), 0);
    const std::vector<std::string> lost = NoTextLines(log);
    // Exactly one loss is reported. The host killed ahead of c.pdf must leave no such line, since
    // that document was read in full.
    ASSERT_EQ(lost.size(), 1u) << ::testing::PrintToString(log.m_lines);
    EXPECT_EQ(lost[0], "Djvu Filter: no text (the host was killed): " + tmp.Path("docs/b.djvu"));
}

TEST_F(GuardedFilter, OneHostServesAFolderOfDocuments)
{
    TempTree tmp;
    const std::string source = Slurp(PdfDir() + "text.pdf");
    tmp.Folder("docs");
    // 120 copies of one small document, so that a host started anew for each, or after some number
    // of them, would show as more than one process id.
    for (int i = 0; i < 120; ++i)
        Spit(tmp.Path("docs/f" + std::to_string(i) + ".pdf"), source);
    DiskEngine engine;
    UseDocumentFilters(engine);
    WalkRecorder processor;
    engine.Walk(tmp.Path("docs"), processor, nullptr);
    EXPECT_EQ(processor.m_texts.size(), 120u);
    // Every document with text added the id it ended under, so a single id means a single process
    // for the whole folder.
    EXPECT_EQ(processor.m_hostPids.size(), 1u);
    EXPECT_GT(*processor.m_hostPids.begin(), 0);
}

TEST_F(GuardedFilter, WithoutTheHostProgramDocumentsAreReadAsBytes)
{
    TempTree tmp;
    // The file exists and is a valid script, but mode 0644 gives no one the right to run it.
    tmp.File("not-executable", "#!/bin/sh\n", 0644);
    const std::string path = PdfDir() + "text.pdf";
    const std::string bytes = Slurp(path);
    for (const std::string& program :
         {tmp.Path("missing/varkel-filter-host"), tmp.Path("not-executable"), tmp.Path("")})
    {
        FilterHost::GetInstance().SetProgramPath(program);
        AssertCatcher log;
        const std::unique_ptr<FilterI> filter = Guarded(u"Pdf Filter");
        // The expected text is the raw file, PDF syntax included: the fallback does not interpret
        // the document. It is tried through Process, through ReadText and through Process again.
        EXPECT_EQ(RunPath(*filter, path, false).text, bytes) << program;
        EXPECT_EQ(ReadPath(*filter, path, uint32_t(bytes.size())), bytes) << program;
        EXPECT_EQ(RunPath(*filter, path, false).text, bytes) << program;
        size_t lines = 0;
        for (const std::string& line : log.m_lines)
            lines += line.rfind("Filter host not started (", 0) == 0 &&
                     line.find(program) != std::string::npos;
        // Three reads but one line: the failed start is reported once for a program, not again
        // with each document.
        EXPECT_EQ(lines, 1u) << program << ": " << ::testing::PrintToString(log.m_lines);
    }
}

// A copy of the program in a folder others may write: a second user plants
// the installed layout's filter host beside it. The program never runs it
// (its marker is never written) and reads documents with the trusted host
// beside the program; a host that is a link is run by no one.
TEST_F(GuardedFilter, AHostPlantedByAnotherUserBesideACopyIsNeverRun)
{
    // Creating files as a second user takes root, so for others the test is skipped, not failed.
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs root to act as a second user (nobody)";
    // mkdtemp replaces the X's in place, so afterwards the string holds the real folder name.
    std::string open = "/tmp/varkel-plant-XXXXXX";
    ASSERT_NE(::mkdtemp(open.data()), nullptr);
    // mkdtemp makes the folder for its owner alone; opening it to all is what lets the second user
    // create libexec beside bin.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string real = WideToUtf8(GetProgramDir()) + "/" + filterhost::kProgramName;
    fs::create_directories(open + "/bin");
    fs::create_directories(open + "/linked");
    ::chmod((open + "/bin").c_str(), 0755);
    ::chmod((open + "/linked").c_str(), 0755);
    // A genuine copy in a folder closed to the others' writing. This is the host that must be
    // chosen.
    fs::copy_file(real, open + "/bin/" + filterhost::kProgramName);
    ::chmod((open + "/bin/" + filterhost::kProgramName).c_str(), 0755);
    fs::create_symlink(real, open + "/linked/" + filterhost::kProgramName);
    const std::string marker = open + "/planted-host-ran";
    // Runs as the second user, so the planted folders and the file belong to that user. The codes
    // 1, 2 and 3 tell whether the folders, the file or its mode failed.
    const int planted = RunAsOtherUser(
        [&]
        {
            const std::string folder = open + "/libexec/varkel";
            if (::mkdir((open + "/libexec").c_str(), 0755) != 0 ||
                ::mkdir(folder.c_str(), 0755) != 0)
                return 1;
            const std::string host = folder + "/" + filterhost::kProgramName;
            FILE* f = std::fopen(host.c_str(), "w");
            if (!f)
                return 2;
            // A script that creates the marker file if it is ever run, which is the proof looked
            // for at the end.
            std::fprintf(f, "#!/bin/sh\ntouch '%s'\n", marker.c_str());
            std::fclose(f);
            return ::chmod(host.c_str(), 0755) == 0 ? 0 : 3;
        });
    ASSERT_EQ(planted, 0) << "the second user could not plant the host";

    // Asked for the program folder open/bin, the search has two candidates: the file beside the
    // program and the one in ../libexec/varkel. It must take the first and say in its note why the
    // second was passed over.
    const HelperFile found = FindHelperFileFor(Utf8ToWide(open + "/bin"), filterhost::kProgramName);
    EXPECT_EQ(found.path, open + "/bin/" + filterhost::kProgramName);
    EXPECT_NE(found.note.find(open + "/libexec/varkel is not used"), std::string::npos)
        << found.note;
    EXPECT_FALSE(IsInstalledProgramDir(Utf8ToWide(open + "/bin")));
    FilterHost::GetInstance().SetProgramPath(found.path);
    {
        const std::unique_ptr<FilterI> filter = Guarded(u"Pdf Filter");
        const std::string text = RunPath(*filter, PdfDir() + "text.pdf", false).text;
        // Text that is neither empty nor the raw bytes can only come from a host that ran and read
        // the PDF.
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, Slurp(PdfDir() + "text.pdf")) << "read as bytes, not by the host";
    }

    // A host that is a link is refused, and the refusal is said.
    const HelperFile linked =
        FindHelperFileFor(Utf8ToWide(open + "/linked"), filterhost::kProgramName);
    EXPECT_EQ(linked.path, "");
    EXPECT_NE(linked.refusal.find("is a link"), std::string::npos) << linked.refusal;
    // Sets the link's path directly, past the search above, to show that starting the host refuses
    // a link on its own. The document then falls back to its bytes.
    FilterHost::GetInstance().SetProgramPath(open + "/linked/" + filterhost::kProgramName);
    {
        AssertCatcher log;
        const std::unique_ptr<FilterI> filter = Guarded(u"Pdf Filter");
        EXPECT_EQ(RunPath(*filter, PdfDir() + "text.pdf", false).text,
                  Slurp(PdfDir() + "text.pdf"));
        EXPECT_NE(::testing::PrintToString(log.m_lines).find("is a link"), std::string::npos)
            << ::testing::PrintToString(log.m_lines);
    }
    // Comes last, after all the reads, and before the folder with the marker is removed.
    EXPECT_FALSE(fs::exists(marker)) << "the planted host ran";
    fs::remove_all(open);
}

TEST_F(GuardedFilter, AFileThatChangesWhileTheHostReadsItEndsCleanly)
{
    // The change happens once the program has the file open, before the
    // host reads a byte of it.
    class ChangingStream : public DataStreamPlain
    {
    public:
        explicit ChangingStream(std::function<void()> change) : m_change(std::move(change)) {}
        bool Open() override
        {
            // Open first, change second. In the other order a removed file could not be opened at
            // all, and the case would test something else.
            const bool opened = DataStreamPlain::Open();
            m_change();
            return opened;
        }

    private:
        std::function<void()> m_change;
    };
    TempTree tmp;
    const std::string source = PdfDir() + "long.pdf";
    FilterPdf own;
    // Read from the untouched source, as the standard for the changes that must not lose text.
    const std::string whole = RunPath(own, source, false).text;
    struct Case
    {
        std::string what;
        std::function<void(const std::string&)> change;
        bool keepsText; // the host still reads the whole document
    };
    // A removed file stays readable through the descriptor already open, and growth adds zeros
    // after the document's end, so both keep the text. The other two take away bytes the host
    // expects to find.
    const Case cases[] = {
        {"removed", [](const std::string& p) { fs::remove(p); }, true},
        {"grown", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) + (1 << 20)); },
         true},
        {"cut in half", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }, false},
        {"emptied", [](const std::string& p) { fs::resize_file(p, 0); }, false},
    };
    const std::unique_ptr<FilterI> guarded = Guarded(u"Pdf Filter");
    for (const Case& c : cases)
    {
        const std::string path = tmp.Path("changing.pdf");
        // Clears what the case before left, because copy_file throws when the target exists.
        // Removing a missing file is no error, which covers the first round and the one after
        // "removed".
        fs::remove(path);
        fs::copy_file(source, path);
        ChangingStream stream([&] { c.change(path); });
        PointAt(stream, path);
        const Calls got = RunProcess(*guarded, stream, false);
        EXPECT_TRUE(got.result) << c.what;
        EXPECT_EQ(got.calls.back(), "End") << c.what;
        // For a shortened file the text is left open, since it depends on what the host can still
        // read. The result and the closing End are required in all cases.
        if (c.keepsText)
        {
            EXPECT_EQ(got.text, whole) << c.what;
        }
    }
}

TEST_F(GuardedFilter, AHostTakenOverGetsOnlyPlainFilesOfTheDocumentsFolder)
{
    TempTree tmp;
    // Lies one level above the document's folder and is the target of the climbing name and of the
    // link.
    tmp.File("secret.txt", "outside the folder");
    tmp.Folder("doc");
    tmp.Folder("doc/sub");
    tmp.File("doc/doc.djvu", "AT&TFORM");
    tmp.File("doc/page.djvu", "a page beside it");
    tmp.File("doc/sub/x", "below it");
    tmp.Link("doc/link", tmp.Path("secret.txt"));
    // Opening a pipe for reading normally waits for a writer, so handing it out carelessly would
    // hang the walk.
    ASSERT_EQ(::mkfifo(tmp.Path("doc/pipe").c_str(), 0600), 0);
    // The first name is the one that may be answered; the loop further down expects "none" for all
    // the rest. They are the parent folder, a subfolder, a pipe, a link, a missing file, an
    // absolute path and the empty name.
    const char* const asked[] = {"page.djvu", "../secret.txt", "sub/x", "pipe",  "link",
                                 "missing",   "/etc/passwd",   "..",    "sub",   ""};
    std::string names;
    for (const char* name : asked)
        names += std::string(name) + "\n";
    // Set before the first document is read, because the host process takes over the environment
    // as it is when it starts.
    const ScopedEnv ask("VARKEL_ASK_FOR_COMPONENTS", names.c_str());
    FilterHost::GetInstance().SetProgramPath(VARKEL_COMPONENT_ASKER);
    AssertCatcher log;
    const std::unique_ptr<FilterI> filter = Guarded(u"Djvu Filter");
    RunPath(*filter, tmp.Path("doc/doc.djvu"), false);
    std::vector<std::string> answers;
    // The answers come back through the log; other lines in it are passed over.
    for (const std::string& line : log.m_lines)
        if (line.find(": given ") != std::string::npos || line.find(": none") != std::string::npos)
            answers.push_back(line);
    // The answer carries the file's content, so it proves that the right file was opened and could
    // be read.
    std::vector<std::string> want = {"page.djvu: given a page beside it"};
    for (size_t i = 1; i < std::size(asked); ++i)
        want.push_back(std::string(asked[i]) + ": none");
    // Order and number are compared as well, so a question that got no answer at all is noticed
    // too.
    EXPECT_EQ(answers, want) << ::testing::PrintToString(log.m_lines);
}

TEST_F(GuardedFilter, OnAKernelWithoutLandlockTheHostSaysSoAndReadsAsEver)
{
    const std::string host = WideToUtf8(GetProgramDir()) + "/" + filterhost::kProgramName;
    // The wrapper set on the next line learns from this variable where the real host is.
    const ScopedEnv wrapped("VARKEL_WITHOUT_LANDLOCK_PROGRAM", host.c_str());
    FilterHost::GetInstance().SetProgramPath(VARKEL_WITHOUT_LANDLOCK);
    AssertCatcher log;
    // One document is a single file, the other needs the pages beside it, so reading from the
    // folder is also shown to work.
    for (const auto& [name, path] :
         {std::pair{u"Pdf Filter", PdfDir() + "text.pdf"},
          std::pair{u"Djvu Filter", DjvuDir() + "indirect/index.djvu"}})
    {
        const std::unique_ptr<FilterI> filter = Guarded(name);
        EXPECT_FALSE(RunPath(*filter, path, false).text.empty()) << path;
    }
    const std::string said = "Filter host: confined by its system-call filter alone; the file "
                             "system stays in view (no Landlock in this kernel (";
    // Matched by its beginning, because the rest of the line after the bracket may vary. Two
    // documents were read, yet the notice may appear just once.
    EXPECT_EQ(std::count_if(log.m_lines.begin(), log.m_lines.end(),
                            [&](const std::string& line) { return line.rfind(said, 0) == 0; }),
              1)
        << ::testing::PrintToString(log.m_lines);
}
