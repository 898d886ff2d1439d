// The search-family worker on real temp trees: searches with and without
// index files, search in results, index builds, duplicates, listings, the
// count job, the save folders and the sorting of start paths.
#include "jobs/core/SearcherMain.h"

#include "base/ErrorPrompt.h"
#include "base/FilePaths.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/FileFaults.h"
#include "platform/ProgramDir.h"
#include "platform/SystemFolders.h"
#include "platform/SmbSession.h"
#include "platform/Utf8.h"
#include "jobs/core/NetworkScan.h"
#include "sources/network/EnumHandler.h"
#include "tests/jobs/core/JobFakes.h"
#include "tests/support/LogCollector.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/ScriptedBrowse.h"
#include "tests/support/SmbServer.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{
// What start-up registers: the folder and file enumerators, every file
// read as bytes, the generic spider.
void RegisterDiskEngine()
{
    static const bool done = []
    {
        static ResourceEnumFolderFactory folders;
        static ResourceEnumFileFactory files;
        GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folders);
        GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &files);
        GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
        return true;
    }();
    (void)done;
}

struct JobRun
{
    bool success = false;
    std::unique_ptr<ResultStructure> result;
    uint64_t items = 0;
    uint64_t size = 0;
    UnreadCount unread;

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        if (!result)
            return names;
        WString path;
        for (uint32_t r = 1; r < result->GetResult(); ++r)
        {
            result->GetResourcePath(path, r);
            const std::string full = WideToUtf8(path);
            names.push_back(full.substr(full.find_last_of('/') + 1));
        }
        return names;
    }
};

class SearcherMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDiskEngine();
        // Other tests of this program apply extension maps and switch the
        // mode of the process-wide filters: every file is read as bytes here.
        FiltersManager& filters = *GetFiltersManager();
        filters.Clear();
        filters.AddFilter(GetFilterBits());
        filters.AddFilter(GetFilterNone());
        filters.RegisterExtension(u"*", GetFilterBits());
        filters.m_nMode = FiltersManager::ModeByExtension;
    }

    ISearchParams Search(const std::string& query, std::vector<std::string> paths)
    {
        ISearchParams p;
        p.m_strQuery = Utf8ToWide(query);
        p.m_nDepth = -1;
        p.bUseEnum = true;
        p.m_bSortResults = true;
        for (const std::string& path : paths)
            p.m_vecPaths.push_back(Utf8ToWide(path));
        return p;
    }

    JobRun Run(int type, const ISearchParams& params, ResultStructure* earlier = nullptr,
               bool stopFirst = false)
    {
        ThreadInfo job(1, type, &m_windows);
        job.m_params = params;
        if (earlier)
            job.SetSearchResults(earlier);
        if (stopFirst)
            job.m_stopper.RequestStop();
        SearcherMain(&job);
        EXPECT_TRUE(job.IsFinished());
        JobRun run;
        run.success = job.m_bSuccess;
        run.result.reset(job.ReleaseJobResult());
        run.items = job.m_nItemCount;
        run.size = job.m_nTotalSize;
        run.unread = job.m_unread;
        return run;
    }

    // An index of the folder, built by the index job.
    std::string BuildIndex(const std::string& folder, const std::string& name,
                           uint32_t readThreads = 1)
    {
        ISearchParams p;
        p.m_nReadThreads = readThreads;
        p.m_nDepth = -1;
        p.bUseIndex = true;
        p.m_strIndexType = u"Small";
        p.m_strIndexTempFileName = u"Index.tmp";
        p.m_strIndexResultFileName = Utf8ToWide(name);
        p.m_strIndexSaveFolder = Utf8ToWide(m_tree.Path("idx"));
        p.m_vecPaths = {Utf8ToWide(m_tree.Path(folder))};
        const JobRun run = Run(threadIndexer, p);
        EXPECT_TRUE(run.success);
        EXPECT_EQ(run.result, nullptr);
        return m_tree.Path("idx/" + name);
    }

    // A file with its folders.
    void Put(const std::string& rel, const std::string& content = "x")
    {
        m_tree.Folder(rel.substr(0, rel.find_last_of('/')));
        m_tree.File(rel, content);
    }

    FakeJobWindows m_windows;
    TempTree m_tree;
};

TEST_F(SearcherMainTest, EmptyQueryListsEveryFileTheFilterPasses)
{
    Put("d/a.txt", "one");
    Put("d/b.log", "two");
    Put("d/sub/c.txt", "three");
    ISearchParams p = Search("", {m_tree.Path("d")});
    JobRun all = Run(threadSearcher, p);
    ASSERT_TRUE(all.success);
    std::vector<std::string> names = all.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.log", "c.txt", "sub"}));
    EXPECT_EQ(WideToUtf8(all.result->GetSearchPaths()), m_tree.Path("d/"));

    p.m_fileFilter.m_strMask = u"*.txt";
    names = Run(threadSearcher, p).Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "c.txt"}));
}

// What the search could not read is left out, and the job says how much:
// the files that did not open and the folders that could not be listed.
TEST_F(SearcherMainTest, UnreadableFilesAndFoldersAreCountedForTheOwner)
{
    Put("s/a.txt", "find me");
    Put("s/locked.txt", "find me");
    Put("s/closed/inside.txt", "find me");
    const ISearchParams p = Search("find", {m_tree.Path("s")});
    {
        ScopedFileFault fault(
            [](FileOp op, std::string_view name)
            {
                const auto ends = [&](std::string_view tail)
                { return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail; };
                return op == FileOp::Open && (ends("locked.txt") || ends("closed/") || ends("closed"))
                           ? EACCES
                           : 0;
            });
        JobRun run = Run(threadSearcher, p);
        EXPECT_TRUE(run.success);
        EXPECT_EQ(run.Names(), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(run.unread.files, 1u);
        EXPECT_EQ(run.unread.folders, 1u);
    }
    JobRun again = Run(threadSearcher, p);
    EXPECT_EQ(again.Names().size(), 3u);
    EXPECT_FALSE(again.unread.Any());
}

TEST_F(SearcherMainTest, AStartPathThatIsALinkIsWalkedAsItsFolderButLinksBelowAreNot)
{
    Put("real/a.txt", "the needle");
    Put("real/sub/b.txt", "another needle");
    Put("elsewhere/c.txt", "a needle too far");
    m_tree.Link("link", "real");
    m_tree.Link("real/away", "../elsewhere");
    for (const uint32_t threads : {1u, 4u})
    {
        SCOPED_TRACE(threads);
        ISearchParams p = Search("needle", {m_tree.Path("link")});
        p.m_nReadThreads = threads;
        JobRun run = Run(threadSearcher, p);
        ASSERT_TRUE(run.success);
        std::vector<std::string> names = run.Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
    }
    // A listing one level deep shows the target's entries, the link below
    // among them as an item.
    ISearchParams list = Search("", {m_tree.Path("link")});
    list.m_nDepth = 1;
    std::vector<std::string> names = Run(threadSearcher, list).Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "away", "sub"}));
}

TEST_F(SearcherMainTest, TextSearchThenSearchInItsResults)
{
    Put("d/a.txt", "the needle and the second word");
    Put("d/b.txt", "nothing to see here at all");
    Put("d/c.txt", "a needle alone here");
    JobRun first = Run(threadSearcher, Search("needle", {m_tree.Path("d")}));
    ASSERT_TRUE(first.success);
    std::vector<std::string> names = first.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "c.txt"}));

    ISearchParams again = Search("second word", {});
    again.m_bSearchInResults = true;
    JobRun second = Run(threadSearcher, again, first.result.release());
    ASSERT_TRUE(second.success);
    ASSERT_FALSE(second.Names().empty());
    EXPECT_EQ(second.Names()[0], "a.txt");
    for (const std::string& name : second.Names())
        EXPECT_NE(name, "b.txt");
}

// The pattern kind the find dialog starts the job with decides how the text
// is read: as it stands, as a regular expression or as wildcards.
TEST_F(SearcherMainTest, PatternKindDecidesHowTheTextIsMatched)
{
    Put("d/call.c", "p = kmalloc_array(n, size);");
    Put("d/quoted.c", "grep for kmalloc_[a-z]+\\( here");
    Put("d/bare.c", "q = kmalloc_(n);");
    Put("d/none.c", "r = kmalloc array;");
    const struct
    {
        int kind;
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {0, "kmalloc_[a-z]+\\(", {"quoted.c"}},
        {1, "kmalloc_[a-z]+\\(", {"call.c"}},
        {2, "kmalloc_*(", {"bare.c", "call.c", "quoted.c"}},
        // No mode of the checker reads hex digits: nothing is found.
        {3, "6B 6D", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ISearchParams p = Search(c.text, {m_tree.Path("d")});
        p.m_nPatternKind = c.kind;
        JobRun run = Run(threadSearcher, p);
        std::vector<std::string> names = run.Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.found);
    }
}

TEST_F(SearcherMainTest, ConcurrentReadThreadsGiveTheSameIndexAndRows)
{
    for (int i = 0; i < 120; ++i)
        Put("d/s" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
            "file " + std::to_string(i) + (i % 3 == 0 ? " with the needle" : " without"));
    std::string bytes[2];
    std::vector<std::string> rows[2];
    for (int i = 0; i < 2; ++i)
    {
        const uint32_t threads = i == 0 ? 1 : 8;
        const std::string name = "t" + std::to_string(threads) + ".idx";
        std::ifstream in(BuildIndex("d", name, threads), std::ios::binary);
        bytes[i].assign(std::istreambuf_iterator<char>(in), {});
        ISearchParams p = Search("needle", {m_tree.Path("d")});
        p.m_nReadThreads = threads;
        p.m_bSortResults = false;
        JobRun run = Run(threadSearcher, p);
        ASSERT_TRUE(run.success);
        rows[i] = run.Names();
    }
    EXPECT_GT(bytes[0].size(), 100u);
    EXPECT_TRUE(bytes[1] == bytes[0]);
    EXPECT_EQ(rows[0].size(), 40u);
    EXPECT_EQ(rows[1], rows[0]);
}

TEST_F(SearcherMainTest, IndexFileSearchedFirstThenTheFolder)
{
    Put("indexed/in-index.txt", "marmalade sandwich recipe");
    Put("walked/on-disk.txt", "marmalade sandwich recipe");
    const std::string idx = BuildIndex("indexed", "books.idx");
    ASSERT_TRUE(m_tree.Exists("idx/books.idx"));

    ISearchParams p = Search("marmalade", {idx, m_tree.Path("walked")});
    p.m_bSortResults = false;
    JobRun run = Run(threadSearcher, p);
    ASSERT_TRUE(run.success);
    EXPECT_EQ(run.Names(), (std::vector<std::string>{"in-index.txt", "on-disk.txt"}));
}

TEST_F(SearcherMainTest, UnusableIndexSaveFolderAsksAndLeavesNoResult)
{
    ScriptedErrorPrompt prompt{IDOK};
    SetErrorPrompt(&prompt);
    m_tree.File("plain", "a file where a folder should be");
    Put("src/a.txt", "text");
    ISearchParams p;
    p.m_nDepth = -1;
    p.bUseIndex = true;
    p.m_strIndexType = u"Big";
    p.m_strIndexResultFileName = u"x.idx";
    p.m_strIndexSaveFolder = Utf8ToWide(m_tree.Path("plain/sub"));
    p.m_vecPaths = {Utf8ToWide(m_tree.Path("src"))};
    const JobRun run = Run(threadIndexer, p);
    SetErrorPrompt(nullptr);
    EXPECT_FALSE(run.success);
    EXPECT_EQ(run.result, nullptr);
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    const ErrorPromptRequest request = prompt.GetRequests()[0];
    EXPECT_EQ(request.operation, u"index.SetSaveDir");
    EXPECT_EQ(request.text.rfind(u"'" + request.path + u"': index.SetSaveDir failed: ", 0), 0u);
}

TEST_F(SearcherMainTest, SaveFolderForms)
{
    const WString data = GetJobDataFolder();
    struct Case
    {
        WString value;
        bool bareNames;
        WString expected;
    } cases[] = {
        {u"Indexes", true, data + u"/Indexes"},       {u"Indexes", false, u"Indexes"},
        {u"./idx/books", true, data + u"/idx/books"}, {u".\\idx", false, data + u"\\idx"},
        {u"/srv/other/place", true, u"/srv/other/place"}, {u"rel/place", true, u"rel/place"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveJobSaveFolder(c.value, c.bareNames), c.expected) << WideToUtf8(c.value);
}

TEST_F(SearcherMainTest, JobDataFolderFollowsTheXdgDataHome)
{
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string kept = before ? before : "";
    ::setenv("XDG_DATA_HOME", "/srv/data-home", 1);
    EXPECT_EQ(GetJobDataFolder(), u"/srv/data-home/Varkel");
    EXPECT_EQ(ResolveJobSaveFolder(u"tmp", true), u"/srv/data-home/Varkel/tmp");
    // A relative value is no XDG folder: the home's own one stands.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(GetJobDataFolder(), Utf8ToWide(GetHomeFolder() + "/.local/share/Varkel"));
    if (before)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(SearcherMainTest, DuplicatesKeepGroupsOfTwo)
{
    Put("d/a1.bin", "same content here");
    Put("d/sub/a2.bin", "same content here");
    Put("d/b.bin", "different content");
    ISearchParams p = Search("", {m_tree.Path("d")});
    p.m_bMD5 = true;
    p.m_bTimeSize = true;
    p.m_nMinDuplicateGroup = 2;
    JobRun run = Run(threadDuplicator, p);
    ASSERT_TRUE(run.success);
    std::vector<std::string> names = run.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a1.bin", "a2.bin"}));
}

TEST_F(SearcherMainTest, StoppedListingHandsNothingOver)
{
    Put("d/a.txt");
    ISearchParams p = Search("", {m_tree.Path("d")});
    p.m_nDepth = 1;
    const JobRun run = Run(threadDisplayFolder, p, nullptr, true);
    EXPECT_FALSE(run.success);
    EXPECT_EQ(run.result, nullptr);
}

TEST_F(SearcherMainTest, CountJobCountsAndEndsWithItsLinkedStop)
{
    Put("d/a.txt", "12345");
    Put("d/sub/b.txt", "1234567890");
    for (int i = 0; i < 300; ++i)
        Put("big/f" + std::to_string(i), "x");
    uint64_t count = 0;
    const uint64_t size =
        RunCountJob({Utf8ToWide(m_tree.Path("d"))}, CFileFilterInfo(), count, nullptr, false, true);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(size, 15u);

    EnumProcessStoper deleteJob;
    deleteJob.RequestStop();
    RunCountJob({Utf8ToWide(m_tree.Path("big"))}, CFileFilterInfo(), count, &deleteJob, false,
                true);
    EXPECT_LT(count, 300u);
}

TEST_F(SearcherMainTest, TimingLinesInOrder)
{
    Put("d/a.txt", "x");
    LogLines log;
    ISearchParams p = Search("", {m_tree.Path("d")});
    p.m_bSizeCollector = true;
    Run(threadSearcher, p);
    const std::vector<WString> order = {u"Init Time: ",      u"Scan: ",
                                        u"Process Items: ",  u"Process Time: ",
                                        u"Collected Size: ", u"Sort/display Time: "};
    size_t at = 0;
    for (const WString& line : log.Lines())
        if (at < order.size() && line.rfind(order[at], 0) == 0)
            ++at;
    EXPECT_EQ(at, order.size());
    // The scan names the folder walked, not the disk it is on.
    const WString scan = u"Scan: " + Utf8ToWide(m_tree.Path("d"));
    const std::vector<WString> lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const WString& line)
                            { return line == scan || line == scan + u"/"; }));
}

TEST(ExpandSearchStartPaths, SortsPathsByKind)
{
    TempTree tree;
    tree.File("f.txt", "x");
    tree.File("books.IDX", "x");
    tree.Folder("dir");
    tree.Link("linked", "dir");
    tree.Link("linkedfile", "f.txt");
    const std::string f = tree.Path("f.txt");
    std::vector<WString> paths;
    for (const std::string& p :
         {tree.Path("dir"), tree.Path("linked"), tree.Path("linkedfile"), tree.Path("dir") + ":", f + ":", f + ":stream", tree.Path("books.IDX"),
          std::string("smb://127.0.0.1:1/share"), std::string("ftp://host/pub"),
          std::string("http://host/page"), f + "/inside/archive.txt", tree.Path("missing"),
          std::string("Computer")})
        paths.push_back(Utf8ToWide(p));
    const std::vector<WString> ntfs = {Utf8ToWide(tree.Path("dir"))};
    std::vector<WString> files, streams, indexes, network, ftp, http;
    FoldersByRoot folders;
    LogLines log;
    ExpandSearchStartPaths(paths, files, streams, indexes, network, ftp, http, folders, &ntfs);
    const WString dir = Utf8ToWide(tree.Path("dir"));
    const WString file = Utf8ToWide(f);
    // A link to a folder counts as the folder; a link to a file is an item.
    EXPECT_EQ(files, (std::vector<WString>{Utf8ToWide(tree.Path("linkedfile")), dir + u":",
                                           file + u":", file + u"/inside/archive.txt"}));
    EXPECT_EQ(streams, (std::vector<WString>{file + u":stream"}));
    EXPECT_EQ(indexes, (std::vector<WString>{Utf8ToWide(tree.Path("books.IDX"))}));
    EXPECT_EQ(network, (std::vector<WString>{u"smb://127.0.0.1:1/share"}));
    EXPECT_EQ(ftp, (std::vector<WString>{u"ftp://host/pub"}));
    EXPECT_EQ(http, (std::vector<WString>{u"http://host/page"}));
    // The folder itself and once more for "Computer"'s NTFS mount.
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders.begin()->first, GetDriveOfPath(dir));
    EXPECT_EQ(folders.begin()->second,
              (std::vector<WString>{dir, Utf8ToWide(tree.Path("linked")), dir}));
    EXPECT_TRUE(log.Contains(u"false"));
}
} // namespace

namespace
{
TEST_F(SearcherMainTest, ClassifierWritesItsClassFile)
{
    Put("docs/a.txt", "the classification of plain text files by their letters");
    Put("docs/b.txt", "another text for the class statistics");
    ISearchParams p;
    p.m_nDepth = -1;
    p.bUseClassifier = true;
    p.m_strClassSize = u"small";
    p.m_strClassResultFileName = u"texts.cls";
    p.m_strClassSaveFolder = Utf8ToWide(m_tree.Path("classes/new"));
    p.m_vecPaths = {Utf8ToWide(m_tree.Path("docs"))};
    const JobRun run = Run(threadClassifier, p);
    EXPECT_TRUE(run.success);
    EXPECT_EQ(run.result, nullptr);
    EXPECT_TRUE(m_tree.Exists("classes/new/texts.cls"));
}

// A stop before the walk: the publisher of a listing of all levels gets no
// new result and its recursive flag turns off when the job is freed.
TEST_F(SearcherMainTest, StoppedRecursiveListingThroughTheRegistry)
{
    Put("d/a.txt");
    CThreadsManager jobs(&m_windows);
    FakeRefresher refresher;
    jobs.SetFolderRefresher(&refresher);
    jobs.SetWorkerMain(threadDisplayFolder,
                       [](ThreadInfo* info)
                       {
                           info->m_stopper.RequestStop();
                           SearcherMain(info);
                       });
    TestPublisher publisher;
    publisher.m_bRecursive = true;
    publisher.m_vecPaths = {Utf8ToWide(m_tree.Path("d"))};
    const uint64_t id = jobs.StartDisplayFolder(&publisher);
    ASSERT_TRUE(WaitUntil([&] { return jobs.FindJob(id)->IsFinished(); }));
    jobs.FreeFinishedThreads();
    EXPECT_EQ(publisher.GetResult(), nullptr);
    EXPECT_FALSE(publisher.m_bRecursive);

    // The same job unstopped lists the folder.
    jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
    publisher.m_bRecursive = true;
    const uint64_t again = jobs.StartDisplayFolder(&publisher);
    ASSERT_TRUE(WaitUntil([&] { return jobs.FindJob(again)->IsFinished(); }));
    jobs.FreeFinishedThreads();
    ASSERT_NE(publisher.GetResult(), nullptr);
    EXPECT_TRUE(publisher.m_bRecursive);
    EXPECT_EQ(publisher.GetResult()->GetResult(), 2u);
}

TEST(NetworkScan, TheFirstPathNamingTheNetworkOrARangeDecides)
{
    ScriptedBrowse browse;
    browse.Answer("smb://", {ScriptedBrowse::Entry(SmbEntryKind::Workgroup, "WG")});
    browse.Answer("smb://WG", {ScriptedBrowse::Entry(SmbEntryKind::Server, "S3")});
    for (const char* server : {"smb://S1", "smb://S2", "smb://S3"})
        browse.Fail(server, EHOSTUNREACH);
    const WString range = u"\\\\[10.0.0.1-10.0.0.3]";
    struct Case
    {
        const char* what;
        std::vector<WString> paths;
        std::vector<std::string> probed;
        std::vector<std::string> listed; // each listed once; the others never
    };
    const std::vector<std::string> levels = {"smb://", "smb://WG", "smb://S1", "smb://S2",
                                             "smb://S3"};
    const Case cases[] = {
        {"servers", {u"smb://S1", u"smb://S2/"}, {}, {"smb://S1", "smb://S2"}},
        {"a range first", {u"smb://S1", range, u"Network"}, {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, {}},
        {"the network first", {u"smb://S1", u"Net", range}, {}, {"smb://", "smb://WG", "smb://S3"}},
        {"the network with more", {u"network/WG"}, {}, {"smb://", "smb://WG", "smb://S3"}},
        {"a range written with slashes", {u"//[10.0.0.3-10.0.0.3]"}, {"10.0.0.3"}, {}},
        {"a range that does not parse", {u"//[10.0.0.9-10.0.0.x]", u"smb://S1"}, {}, {}},
        {"a range the wrong way round", {u"\\\\[10.0.0.9-10.0.0.1]"}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<std::string, int> before;
        for (const std::string& level : levels)
            before[level] = browse.Count(level);
        std::vector<std::string> probed;
        std::mutex lock;
        LogCollector log;
        {
            CEnumHandler handler;
            handler.m_nThreadLimit = 50;
            handler.m_echoProbe = [&](const WString& address)
            {
                std::lock_guard<std::mutex> hold(lock);
                probed.push_back(WideToUtf8(address));
                return false;
            };
            RunNetworkScan(handler, c.paths, 0xFFFFFFFF);
            EXPECT_EQ(handler.m_nThreadCount.load(), 0);
        }
        EXPECT_EQ(probed, c.probed);
        for (const std::string& level : levels)
        {
            const bool wanted =
                std::find(c.listed.begin(), c.listed.end(), level) != c.listed.end();
            EXPECT_EQ(browse.Count(level) - before[level], wanted ? 1 : 0) << level;
        }
        const bool refused = std::any_of(log.lines.begin(), log.lines.end(),
                                         [](const std::string& line)
                                         { return line.starts_with("Not an address range"); });
        EXPECT_EQ(refused, std::string(c.what) == "a range that does not parse");
    }
    const struct
    {
        const char16_t* path;
        bool whole;
    } names[] = {{u"Network", true},  {u"NET", true},           {u"сеть", true},
                 {u"net\\WG", true},  {u"Network/WG/S", true},  {u"Microsoft Windows Network", true},
                 {u"smb://", false},  {u"//Network", false},    {u"\\\\net", false},
                 {u"Networks", false}, {u"/home/net", false}};
    for (const auto& n : names)
        EXPECT_EQ(NamesWholeNetwork(n.path), n.whole) << WideToUtf8(n.path);
}

// A search whose start path is a server scans its shares; one inside a share
// walks that folder; both read the files on the share.
TEST_F(SearcherMainTest, SearchesOfAServerAndOfAShareFolder)
{
    const std::string reason = SmbServer::Unavailable();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    SmbServer server;
    server.Folder("pub/docs");
    server.File("pub/a.txt", "a needle here");
    server.File("pub/docs/b.txt", "nothing");
    server.File("pub/docs/c d é.txt", "needle too");
    server.Folder("other");
    server.File("other/e.txt", "needle in the other share");
    ASSERT_TRUE(server.Start({{"pub", "pub"}, {"other", "other"}})) << server.Log();
    const struct
    {
        std::string path;
        std::vector<std::string> names;
    } cases[] = {
        {server.Address(), {"a.txt", "c d é.txt", "e.txt"}},
        {server.Address("pub") + "docs/", {"c d é.txt"}},
        {server.Address("pub") + "docs", {"c d é.txt"}},
    };
    for (const auto& c : cases)
    {
        // The connections of the walk on this thread end with the scope.
        ScopedSmbSession session;
        JobRun run = Run(threadSearcher, Search("needle", {c.path}));
        EXPECT_TRUE(run.success) << c.path;
        std::vector<std::string> names = run.Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.path;
    }
}

// An address range as the start path, in a network of the test's own where
// smbd serves on the port clients know (a range names no port): the hosts
// that answer an echo are scanned, their shares walked, their files read.
TEST_F(SearcherMainTest, SearchOfAnAddressRange)
{
    std::string reason = SmbServer::Unavailable();
    if (reason.empty())
        reason = PrivateNetwork::Unavailable();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    PrivateNetwork::Options options;
    options.hosts = "127.0.0.1 localhost\n";
    std::string seen;
    ASSERT_TRUE(PrivateNetwork::Run(
        options,
        [this]
        {
            SmbServer server;
            server.Folder("pub/docs");
            server.File("pub/a.txt", "a needle");
            server.File("pub/docs/b.txt", "needle");
            server.File("pub/docs/c.txt", "nothing");
            server.UsePort(445);
            if (!server.Start({{"pub", "pub"}}))
                return "smbd did not start: " + server.Log();
            ScopedSmbSession session;
            std::string text;
            for (const char* range : {"\\\\[127.0.0.1-127.0.0.2]", "//[127.0.0.1]"})
            {
                JobRun run = Run(threadSearcher, Search("needle", {range}));
                std::vector<std::string> names = run.Names();
                std::sort(names.begin(), names.end());
                text += std::string(range) + (run.success ? " ok:" : " failed:");
                for (const std::string& name : names)
                    text += " " + name;
                text += "\n";
            }
            return text;
        },
        seen));
    EXPECT_EQ(seen, "\\\\[127.0.0.1-127.0.0.2] ok: a.txt b.txt\n//[127.0.0.1] ok: a.txt b.txt\n");
}
} // namespace
