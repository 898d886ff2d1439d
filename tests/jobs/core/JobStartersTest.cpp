// What each starter puts into the start information, from prepared settings.
#include "jobs/core/ThreadsManager.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/PrivateTemp.h"
#include "platform/Utf8.h"
#include "tests/jobs/core/JobFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
using Paths = std::vector<WString>;

// Each test starts jobs whose real mains are replaced by a parked worker, then compares the
// parameters in the job's record with the settings it prepared. A starter asks the settings source
// for values at the time of the call, combines them with its arguments, its publisher and the
// global project, and stores them in the record that ParamsOf reads. Changes to the settings
// therefore have to come before the start they are meant for. The gate, the project and the filter
// mode are global, so the fixture sets them up and puts them back around each test.
void ParkedWorker(ThreadInfo* info)
{
    // Ends only when stopped, so the record stays for the test to read.
    while (!WorkerGate::Gate().WaitFor(std::chrono::milliseconds(1)))
        if (info->m_stopper.IsStopRequested())
            return;
}

// The search, index and class groups get different encodings, masks and folders, so a starter that
// reads from the wrong group fails the comparison.
JobStartSettings PreparedSettings()
{
    JobStartSettings s;
    s.nMemoryCache = 64 << 20;
    s.bShowTotalProgress = false;
    s.strSearchQuery = u"needle";
    // Makes the delta show which query it was worked out from: "needle" has 6 letters and gives
    // 106, an empty query gives 100.
    s.similarLengthDelta = [](size_t length) { return static_cast<int>(length) + 100; };
    s.strSearchEncoding = u"windows-1251";
    s.bSearchInResults = false;
    s.bSearchPhrase = true;
    s.bSearchAddFileName = false;
    // With this on, the searcher is expected to add file names although bSearchAddFileName is off.
    // SearchQueryEmptiedWhenFiltersMatchNamesOnly turns it off and expects no names.
    s.bRunTimeFileNames = true;
    s.bSearchCrc32 = true;
    s.bSearchMd5 = false;
    s.bSearchTimeSize = true;
    s.searchFilter.m_strMask = u"*.txt";
    s.strIndexEncoding = u"koi8-r";
    s.bIndexPhrase = true;
    s.bIndexAddFileName = true;
    s.bIndexCrc32 = true;
    s.bIndexMd5 = true;
    s.bIndexTimeSize = false;
    s.strIndexType = u"Big";
    s.strIndexTempFileName = u"tmp.idx";
    s.strTempFolder = u"/tmp/v";
    s.strIndexResultFileName = u"out.idx";
    s.strIndexSaveFolder = u"/save";
    s.vecIndexFolders = {u"/f1", u"/f2"};
    s.vecIndexObjects = {u"/o1"};
    s.indexFilter.m_strMask = u"*.doc";
    s.strClassEncoding = u"utf-8";
    s.bClassAddFileName = true;
    // Upper case on purpose: the classifier's parameters are expected to hold "Big", so the text
    // is brought to one spelling and not just copied.
    s.strClassType = u"BIG";
    s.strClassResultFileName = u"c.cls";
    s.strClassSaveFolder = u"/cls";
    s.vecClassFolders = {u"/c1"};
    s.vecClassObjects = {u"/c2", u"/c3"};
    s.classFilter.m_strMask = u"*.pdf";
    return s;
}

class JobStarters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous TearDown left the gate open. Without this reset a parked worker would
        // return at once and its job would finish while the test still reads the record.
        WorkerGate::Gate().ResetEvent();
        // Type 0 gets no worker main; the types from 1 up are all parked, so starting them does no
        // real work.
        for (int type = 1; type < CThreadsManager::kTypeCount; ++type)
            m_jobs.SetWorkerMain(type, ParkedWorker);
        // Reads m_settings through this at each call, so a test can change a setting between two
        // starts and the second job sees the new value.
        m_jobs.SetSettingsSource([this] { return m_settings; });
        SearchProject& project = GetSearchProject();
        project.SetIndexFiles({u"/p/a.idx"});
        project.SetFolders({u"/p/docs", u"/p/more"});
    }
    void TearDown() override
    {
        // Lets parked workers return before the registry is destroyed along with the fixture.
        WorkerGate::Gate().Set();
        GetSearchProject().Clear();
        // SearchQueryEmptiedWhenFiltersMatchNamesOnly changes this global mode, and later tests
        // expect matching by extension.
        GetFiltersManager()->m_nMode = FiltersManager::ModeByExtension;
    }
    // Returns a reference into the job's record, valid only as long as the registry keeps that
    // record. The result of FindJob is not checked, so the id must belong to a job still held.
    const ISearchParams& ParamsOf(uint64_t id) { return m_jobs.FindJob(id)->m_params; }

    FakeJobWindows m_windows;
    JobStartSettings m_settings = PreparedSettings();
    // Declared last and so destroyed first: the registry was given a pointer to m_windows, and its
    // settings source reads m_settings, so both must outlive it.
    CThreadsManager m_jobs{&m_windows};
};

TEST_F(JobStarters, WhatEachStarterFills)
{
    TestPublisher searcher, duplicates, folder;
    // A listing takes its paths from the publisher, while the searcher and the duplicator take
    // theirs from the project.
    folder.m_vecPaths = {u"/shown"};
    const uint64_t index = m_jobs.StartIndexer();
    const uint64_t classes = m_jobs.StartClassifier();
    // The arguments after the publisher are expected as depth 1, match case, whole word and
    // pattern kind 2.
    const uint64_t search = m_jobs.StartSearcher(&searcher, 1, true, true, 2);
    const uint64_t dup = m_jobs.StartDuplicator(&duplicates);
    const uint64_t shown = m_jobs.StartDisplayFolder(&folder);

    // Rows are filled by position, so a field added or moved here must be added or moved in each
    // row as well. Many neighbours are bools or ints, and the compiler will not notice a swap.
    struct Row
    {
        const char* name;
        uint64_t id;
        WString query;
        int depth;
        bool matchCase, wholeWord;
        int patternKind, similar;
        WString charset;
        // Expected as 1 for the indexer and the classifier, 2 for the searcher and the duplicator,
        // and 0 for a folder listing.
        int phrase;
        // Just one of the last three flags is set in each row: useIndex for the indexer,
        // useClassifier for the classifier, and useEnum for the other three.
        bool addNames, crc, md5, timeSize, useIndex, useEnum, useClassifier;
        // Order matters in the comparison: folders come before single objects, and for the
        // searcher the project's index file follows its folders. The duplicator gets the folders
        // without the index file.
        Paths paths;
        WString masks;
        bool remap, sort, iterative;
        int minGroup;
        bool intoArchives;
    };
    // Some values come from the starter and not from the settings. The duplicator expects MD5
    // although bSearchMd5 is off, no CRC32 although bSearchCrc32 is on, and a smallest group of 2.
    const Row rows[] = {
        {"indexer", index, u"",   -1,   false, false, 0,     0,     u"koi8-r",
         1,         true,  true,  true, false, true,  false, false, {u"/f1", u"/f2", u"/o1"},
         u"*.doc",  false, false, true, 0,     false},
        {"classifier",
         classes,
         u"",
         -1,
         false,
         false,
         0,
         0,
         u"utf-8",
         1,
         true,
         false,
         false,
         false,
         false,
         false,
         true,
         {u"/c1", u"/c2", u"/c3"},
         u"*.pdf",
         false,
         false,
         true,
         0,
         false},
        {"searcher", search, u"needle",
         1,          true,   true,
         2,          106,    u"windows-1251",
         2,          true,   true,
         false,      true,   false,
         true,       false,  {u"/p/docs", u"/p/more", u"/p/a.idx"},
         u"*.txt",   true,   true,
         true,       0,      false},
        {"duplicator",
         dup,
         u"",
         -1,
         false,
         false,
         0,
         0,
         u"",
         2,
         true,
         false,
         true,
         true,
         false,
         true,
         false,
         {u"/p/docs", u"/p/more"},
         CFileFilterInfo().m_strMask,
         true,
         true,
         true,
         2,
         false},
        {"display folder",
         shown,
         u"",
         1,
         false,
         false,
         0,
         0,
         u"windows-1251",
         0,
         true,
         false,
         false,
         true,
         false,
         true,
         false,
         {u"/shown"},
         CFileFilterInfo().m_strMask,
         true,
         true,
         true,
         0,
         true},
    };
    // Runs after all five starts, so a later start that changed an earlier job's parameters would
    // be noticed too.
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const ISearchParams& p = ParamsOf(r.id);
        EXPECT_EQ(p.m_strQuery, r.query);
        EXPECT_EQ(p.m_nDepth, r.depth);
        EXPECT_EQ(p.m_bMatchCase, r.matchCase);
        EXPECT_EQ(p.m_bWholeWord, r.wholeWord);
        EXPECT_EQ(p.m_nPatternKind, r.patternKind);
        EXPECT_EQ(p.m_nSimilarDelta, r.similar);
        EXPECT_EQ(p.m_strCharset, r.charset);
        EXPECT_EQ(p.m_nPhraseMode, r.phrase);
        EXPECT_EQ(p.m_bAddFileNames, r.addNames);
        EXPECT_EQ(p.m_bCRC32, r.crc);
        EXPECT_EQ(p.m_bMD5, r.md5);
        EXPECT_EQ(p.m_bTimeSize, r.timeSize);
        EXPECT_EQ(p.bUseIndex, r.useIndex);
        EXPECT_EQ(p.bUseEnum, r.useEnum);
        EXPECT_EQ(p.bUseClassifier, r.useClassifier);
        EXPECT_FALSE(p.m_bSize || p.m_bSizeCollector || p.bUseCompositeResourceProcessorByDefault);
        EXPECT_EQ(p.m_vecPaths, r.paths);
        EXPECT_EQ(p.m_fileFilter.m_strMask, r.masks);
        EXPECT_EQ(p.m_bRemapIds, r.remap);
        EXPECT_EQ(p.m_bSortResults, r.sort);
        EXPECT_EQ(p.m_bIterativeWalk, r.iterative);
        EXPECT_EQ(p.m_nMinDuplicateGroup, r.minGroup);
        EXPECT_EQ(p.m_bIntoArchives, r.intoArchives);
        EXPECT_EQ(p.m_nCacheSize, 64u << 20);
        EXPECT_FALSE(p.m_bShowTotalProgress);
        EXPECT_FALSE(p.m_bSearchInResults);
        EXPECT_FALSE(p.m_bNoArchives);
        EXPECT_TRUE(p.m_bWithStreams);
    }
    // The job strings: index jobs and classifier jobs only.
    const ISearchParams& i = ParamsOf(index);
    EXPECT_EQ(i.m_strIndexType, u"Big");
    EXPECT_EQ(i.m_strIndexTempFileName, u"tmp.idx");
    EXPECT_EQ(i.m_strTempFolder, u"/tmp/v");
    EXPECT_EQ(i.m_strIndexResultFileName, u"out.idx");
    EXPECT_EQ(i.m_strIndexSaveFolder, u"/save");
    const ISearchParams& c = ParamsOf(classes);
    EXPECT_EQ(c.m_strClassSize, u"Big");
    EXPECT_EQ(c.m_strClassResultFileName, u"c.cls");
    EXPECT_EQ(c.m_strClassSaveFolder, u"/cls");
    EXPECT_TRUE(ParamsOf(search).m_strClassSize.empty());
    // Publishers hold what their job reads, the job its own copy.
    EXPECT_EQ(searcher.m_params.m_vecPaths, ParamsOf(search).m_vecPaths);
    // A job started for a publisher uses that publisher as its start information and does not own
    // it. The indexer has no publisher, so its job owns the start information it runs with.
    EXPECT_EQ(m_jobs.FindJob(search)->m_pThreadStartInfo, &searcher);
    EXPECT_FALSE(m_jobs.FindJob(search)->m_bOwnStartInfo);
    EXPECT_TRUE(m_jobs.FindJob(index)->m_bOwnStartInfo);
    // The display-folder publisher walks all levels when recursive.
    m_jobs.AskStopThread(0, shown, true);
    folder.m_bRecursive = true;
    EXPECT_EQ(ParamsOf(m_jobs.StartDisplayFolder(&folder)).m_nDepth, -1);
}

// A folder listed by the owner of a duplicate search lists every file:
// the duplicate search's group size and digests do not stay with it.
TEST_F(JobStarters, AListingAfterADuplicateSearchKeepsEveryFile)
{
    TestPublisher panel;
    panel.m_vecPaths = {u"/shown"};
    // The same panel serves all three starts. Its own m_params live on between them, so a value
    // that one start left behind would show up in the next job.
    m_jobs.StartDuplicator(&panel);
    const ISearchParams& listing = ParamsOf(m_jobs.StartDisplayFolder(&panel));
    EXPECT_EQ(listing.m_nMinDuplicateGroup, 0);
    EXPECT_FALSE(listing.m_bMD5);
    EXPECT_FALSE(listing.m_bCRC32);
    // Starting a duplicate search again proves that the listing's reset does not stick either: the
    // group size is back at 2 and MD5 is on.
    const ISearchParams& again = ParamsOf(m_jobs.StartDuplicator(&panel));
    EXPECT_EQ(again.m_nMinDuplicateGroup, 2);
    EXPECT_TRUE(again.m_bMD5);
}

TEST_F(JobStarters, SearchQueryEmptiedWhenFiltersMatchNamesOnly)
{
    TestPublisher publisher;
    GetFiltersManager()->m_nMode = FiltersManager::ModeNone;
    m_settings.bRunTimeFileNames = false;
    const uint64_t id = m_jobs.StartSearcher(&publisher, -1, false, false, 0);
    // The stored query is still "needle"; the mode without filters and the names option switched
    // off together empty it. A delta of 106 instead of 100 below would mean it was taken from the
    // stored text before that.
    EXPECT_EQ(ParamsOf(id).m_strQuery, u"");
    EXPECT_EQ(ParamsOf(id).m_nSimilarDelta, 100); // for the emptied query
    EXPECT_FALSE(ParamsOf(id).m_bAddFileNames);
}

TEST_F(JobStarters, ClassSizeTextIsSmallForEnglishTranslatedOrEmpty)
{
    struct Case
    {
        const char16_t* stored;
        const char16_t* expected;
    };
    // Empty text and "small" in either case give "Small". Other text gives "Big", even the unknown
    // "x", so an unknown value ends in the larger choice and not in an error.
    const Case cases[] = {{u"", u"Small"},
                          {u"small", u"Small"},
                          {u"SMALL", u"Small"},
                          {u"Big", u"Big"},
                          {u"x", u"Big"}};
    for (const Case& c : cases)
    {
        m_settings.strClassType = c.stored;
        EXPECT_EQ(ParamsOf(m_jobs.StartClassifier()).m_strClassSize, c.expected);
    }
}

TEST_F(JobStarters, ExtensionMapsPerType)
{
    // A name that is no filter becomes "<none>" in the map that was bound.
    ExtFilterMap search{{u"zq1", u"No Such Filter"}};
    ExtFilterMap index{{u"zq2", u"No Such Filter"}};
    m_settings.pSearchExtFilter = &search;
    m_settings.pIndexExtFilter = &index;
    m_jobs.StartIndexer();
    EXPECT_EQ(index[u"zq2"], u"<none>");
    // Has to be checked before the duplicator starts, since that start rewrites this very entry.
    EXPECT_EQ(search[u"zq1"], u"No Such Filter");
    TestPublisher publisher;
    m_jobs.StartDuplicator(&publisher);
    EXPECT_EQ(search[u"zq1"], u"<none>");
}

TEST_F(JobStarters, SearchInResultsMovesTheShownResultIntoTheJob)
{
    TestPublisher publisher;
    // The raw pointer is kept to compare identity: the job must hold this same object, not a copy,
    // and the publisher must have let go of it, so that it has one holder at a time.
    auto* shown = new ResultStructure;
    publisher.SetResult(shown);
    m_settings.bSearchInResults = true;
    const uint64_t id = m_jobs.StartSearcher(&publisher, -1, false, false, 0);
    EXPECT_EQ(m_jobs.FindJob(id)->GetSearchResults(), shown);
    EXPECT_EQ(publisher.GetResult(), nullptr);
    EXPECT_EQ(publisher.clearCount, 1);
    EXPECT_TRUE(ParamsOf(id).m_bSearchInResults);
    // Without the option the shown result is cleared as before.
    TestPublisher other;
    other.SetResult(new ResultStructure);
    m_settings.bSearchInResults = false;
    const uint64_t plain = m_jobs.StartSearcher(&other, -1, false, false, 0);
    // No earlier result reaches the job here, yet the publisher is emptied all the same. The
    // option decides whether the old result is handed on, not whether it stays shown.
    EXPECT_EQ(m_jobs.FindJob(plain)->GetSearchResults(), nullptr);
    EXPECT_EQ(other.GetResult(), nullptr);
}

TEST_F(JobStarters, ContentCopyKeepsItsArguments)
{
    // The last element has all 32 bits set, so the check of m_nOptions[7] would catch a copy that
    // stops early or narrows the value.
    const uint32_t options[8] = {1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
    const uint64_t id = m_jobs.StartContentCopy(u"/a", u"/b", u"", options);
    // The record holds the start information by a more general type. The cast gives null if it is
    // something else, and the ASSERT then ends the test before the pointer is used.
    auto* info = dynamic_cast<IContentCopy*>(m_jobs.FindJob(id)->m_pThreadStartInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_strFirstSource, u"/a");
    EXPECT_EQ(info->m_strSecondSource, u"/b");
    EXPECT_EQ(info->m_strTarget, u"");
    EXPECT_EQ(info->m_nOptions[7], 0xFFFFFFFFu);
    EXPECT_EQ(info->GetPublisher(), nullptr);
    // Both sources travel in fields of their own, so the general path list stays empty.
    EXPECT_TRUE(info->m_params.m_vecPaths.empty());
}
TEST(ReadThreads, NoneMeansEveryCoreAndThereIsALimit)
{
    // hardware_concurrency may return 0 when the count is unknown, so the expected value is raised
    // to at least 1. Larger requests are cut off: 100000 becomes 256.
    EXPECT_EQ(ResolveReadThreads(0), std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(ResolveReadThreads(1), 1u);
    EXPECT_EQ(ResolveReadThreads(5), 5u);
    EXPECT_EQ(ResolveReadThreads(100000), 256u);
}

TEST(SearchString, SearchedTextAfterTheFilterPart)
{
    // The text is split at the first ":/" only, so "a:/b:/c" gives "b:/c". A string without ":/"
    // is all filter and gives an empty text.
    const std::pair<const char16_t*, const char16_t*> cases[] = {{u"*.txt:/needle", u"needle"},
                                                                 {u":/needle", u"needle"},
                                                                 {u"a:/b:/c", u"b:/c"},
                                                                 {u"*.txt", u""},
                                                                 {u"", u""},
                                                                 {u">named:/x y", u"x y"}};
    CProgramOptions options;
    options.m_vecFilters.clear();
    for (const auto& [stored, searched] : cases)
    {
        options.m_strSearchString = stored;
        EXPECT_EQ(GetSearchedText(options), searched);
    }
    // The settings keep their filter and named filters.
    EXPECT_EQ(options.m_strSearchString, u">named:/x y");
    EXPECT_TRUE(options.m_vecFilters.empty());
}

TEST_F(JobStarters, FromTheSettingsModel)
{
    CProgramOptions options;
    options.m_strSearchString = u"*.txt:/needle";
    options.m_nSearchSimilarLength = 3;
    // Fifty percent of the six letters of "needle" is also 3, so the delta of 3 expected below
    // agrees with both settings.
    options.m_nSearchSimilarPercent = 50;
    options.SetSearchEncoding(u"koi8-u");
    options.SetMemoryCache(12345);
    options.m_nReadThreads = 3;
    options.m_bShowTotalProgress = 1;
    options.m_bSearchPhraseSearch = 1;
    options.m_bSearchAddFileNameToSearch = 0;
    options.m_bFileNameSearchRequest = 1;
    options.m_bSearchCollectMD5Sum = 1;
    CIndexParamsInfo& index = options.GetIndexParams();
    index.m_vecFolders = {u"/i1"};
    index.m_vecObjects = {u"/i2"};
    index.m_strIndexType = u"Small";
    index.m_bAddPhraseSearch = 1;
    options.m_strTemporaryFolder = u"/tmpdir";
    CClassificatorParamsInfo& classes = options.GetClassificatorParams();
    classes.m_vecFolders = {u"/k1"};
    classes.m_vecObjects = {u"/k2"};
    classes.m_strClassType = u"";
    // Reads the options afresh at each start, which is why clearing the temporary folder further
    // down affects the next indexer. It refers to a local object, so no job may be started through
    // it after this test ends.
    m_jobs.SetSettingsSource([&] { return ReadJobStartSettings(options); });

    TestPublisher publisher;
    const ISearchParams& search = ParamsOf(m_jobs.StartSearcher(&publisher, -1, false, false, 0));
    EXPECT_EQ(search.m_strQuery, u"needle");
    EXPECT_EQ(search.m_nSimilarDelta, 3);
    EXPECT_EQ(search.m_strCharset, u"koi8-u");
    EXPECT_EQ(search.m_nCacheSize, 12345u);
    EXPECT_EQ(search.m_nReadThreads, 3u);
    EXPECT_TRUE(search.m_bShowTotalProgress);
    EXPECT_EQ(search.m_nPhraseMode, 2);
    EXPECT_TRUE(search.m_bAddFileNames);
    EXPECT_TRUE(search.m_bMD5);
    EXPECT_EQ(search.m_vecPaths, (Paths{u"/p/docs", u"/p/more", u"/p/a.idx"}));

    // This reference is read again after the second StartIndexer below, so it relies on the first
    // job being parked and its record staying in place.
    const ISearchParams& built = ParamsOf(m_jobs.StartIndexer());
    EXPECT_EQ(built.m_vecPaths, (Paths{u"/i1", u"/i2"}));
    EXPECT_EQ(built.m_strIndexType, u"Small");
    EXPECT_EQ(built.m_strTempFolder, u"/tmpdir");
    // Left empty, the run's private folder: never a folder other users share.
    options.m_strTemporaryFolder.clear();
    const WString own = Utf8ToWide(GetPrivateTempFolder());
    // Checked first, because two empty strings would compare equal and the next line would then
    // prove nothing.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(ParamsOf(m_jobs.StartIndexer()).m_strTempFolder, own);
    EXPECT_EQ(built.m_nPhraseMode, 1);
    EXPECT_EQ(built.m_nReadThreads, 3u);
    // The test never sets this option, so it compares with the option's own value instead of a
    // fixed one. The class result file name below is handled the same way.
    EXPECT_EQ(built.m_bMD5, index.m_bCollectMD5Sum != 0);

    const ISearchParams& classified = ParamsOf(m_jobs.StartClassifier());
    EXPECT_EQ(classified.m_vecPaths, (Paths{u"/k1", u"/k2"}));
    EXPECT_EQ(classified.m_strClassSize, u"Small");
    EXPECT_EQ(classified.m_strClassResultFileName, classes.m_strResultFileName);
    EXPECT_EQ(classified.m_nPhraseMode, 1);
}
} // namespace
