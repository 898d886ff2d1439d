// The column-filter job over result sets: when a change of the filter texts
// needs a job and when that job may narrow the rows shown now, the column
// conditions over a folder listed by the real listing job, and the job
// itself (progress, refining, stopping, a reader while it writes).
#include "base/OperationProgress.h"
#include "jobs/model/FilterJob.h"
#include "tests/jobs/core/ListedFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace filter_job_test
{
namespace
{
using S = CDataDisplay4Shell;

std::string Show(const ColumnFilterMap& map)
{
    std::string text = "{";
    for (const auto& [id, filter] : map)
        text += std::to_string(id) + ":" + WideToUtf8(filter) + " ";
    return text + "}";
}

// A time zone of the test's own, and the cells' date format, for the life
// of the object.
class TimeZone : public ScopedTimeZone
{
public:
    using ScopedTimeZone::ScopedTimeZone;
    ~TimeZone() { SetResultDateFormat("%Y/%m/%d %H:%M:%S"); }
};

void SetModified(const std::string& path, int year, int month, int day, int hour, int minute)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    const timespec times[2] = {{timegm(&t), 0}, {timegm(&t), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Runs the job's body on this thread.
void Filter(CDataDisplay4Base& model, const ColumnFilterMap& filters)
{
    if (model.SetFilter(filters))
        model.ApplyFilter(false, -1, nullptr, nullptr, nullptr, 0);
}

// Whether every name of part appears in whole, in the same order.
bool IsInOrder(const std::vector<std::string>& part, const std::vector<std::string>& whole)
{
    auto at = whole.begin();
    for (const std::string& name : part)
    {
        at = std::find(at, whole.end(), name);
        if (at == whole.end())
            return false;
        ++at;
    }
    return true;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// An owner that counts what the job tells it, and checks that each count
// it hears is already the model's.
class RecordingOwner : public IFilterJobOwner
{
public:
    explicit RecordingOwner(CDataDisplay4Base& model) : m_model(model) {}
    void OnFilterProgress(uint32_t rows) override
    {
        ++progress;
        if (m_model.GetFilteredCount() != rows)
            ++mismatches;
    }
    void OnFilterDone() override { ++done; }

    std::atomic<int> progress{0};
    std::atomic<int> mismatches{0};
    std::atomic<int> done{0};

private:
    CDataDisplay4Base& m_model;
};

// A job record over a model, with flags of its own.
struct JobOver
{
    JobOver(CDataDisplay4Base& model, IFilterJobOwner* owner, IOperationProgress* progress = nullptr)
    {
        job.pModel = &model;
        job.pOwner = owner;
        job.pProgress = progress;
        job.pDone = &done;
        job.pStop = &stop;
    }
    std::atomic<bool> done{false};
    StopFlag stop;
    FilterJob job;
};

// A clock that has always moved on by a second: every check reports.
std::atomic<uint64_t> g_fastClock{0};
uint64_t FastClock()
{
    return g_fastClock += 1000;
}

} // namespace

TEST(FilterJob, ChangeDetection)
{
    struct Case
    {
        ColumnFilterMap current;
        ColumnFilterMap next;
        bool changed;
        bool refine;
        int32_t column;
    };
    const Case cases[] = {
        {{}, {}, false, false, -1},
        {{}, {{304, u"a"}}, true, true, 304},
        {{{304, u"a"}}, {{304, u"a"}}, false, false, -1},
        {{{304, u"a"}}, {}, true, false, -1},
        // Typing or deleting a character of a plain text: masks never narrow.
        {{{304, u"a"}}, {{304, u"ab"}}, true, false, -1},
        {{{304, u"ab"}}, {{304, u"a"}}, true, false, -1},
        {{{304, u"a"}}, {{304, u"a"}, {163, u"/[1-2]"}}, true, true, 163},
        {{{304, u"a"}}, {{304, u"a"}, {163, u"x"}, {157, u"y"}}, true, false, -1},
        {{{163, u"/[100-900]"}}, {{163, u"/[200-300]"}}, true, true, 163},
        {{{163, u"/[200-300]"}}, {{163, u"/[100-900]"}}, true, false, -1},
        {{{163, u"/[100-900]"}, {304, u"a"}}, {{163, u"/[200-300]"}, {304, u"b"}}, true, false, -1},
        {{{163, u"/[100-900]"}, {304, u"a"}}, {{163, u"/[200-300]"}, {304, u"a"}}, true, true, 163},
        {{{163, u"/!/[100-900]"}}, {{163, u"/!/[200-300]"}}, true, false, -1},
        // Clearing one column while another stays widens.
        {{{304, u"a"}, {163, u"/[1-9]"}}, {{304, u"a"}}, true, false, -1},
        // One column cleared and another set in one change: as many texts
        // as before, yet the rows widen.
        {{{304, u"a"}}, {{163, u"/[1-2]"}}, true, false, -1},
        // Duplicates conditions never narrow: not from or to plain text, not
        // to a larger minimum, not with a narrower range.
        {{{304, u"/$x"}}, {{304, u"x"}}, true, false, -1},
        {{{304, u"/${3}x"}}, {{304, u"/$x"}}, true, false, -1},
        {{{304, u"/$x"}}, {{304, u"/${3}x"}}, true, false, -1},
        {{{163, u"/$/[100-900]"}}, {{163, u"/$/[200-300]"}}, true, false, -1},
        // Date bounds narrow as times.
        {{{158, u"/[2020/1/1-2020/9/30]"}}, {{158, u"/[2020/1/1-2020/10/31]"}}, true, false, -1},
        {{{158, u"/[2020/1/1-2020/10/31]"}}, {{158, u"/[2020/1/1-2020/10/15]"}}, true, true, 158},
        {{{304, u"/@a.c"}}, {{304, u"/@a.c"}, {152, u"/@x"}}, true, true, 152},
    };
    ListedModel listed(SyntheticResults(5));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Show(c.current) + " -> " + Show(c.next));
        CDataDisplay4Shell& model = listed.Model();
        model.SetFilter(c.current);
        bool refine = true;
        int32_t column = 7;
        EXPECT_EQ(model.IsFilterChanged(c.next, refine, column), c.changed);
        EXPECT_EQ(refine, c.refine);
        EXPECT_EQ(column, c.column);
    }

    // Without data nothing changes and nothing is kept.
    CDataDisplay4Shell empty({}, {});
    bool refine = true;
    int32_t column = 7;
    EXPECT_FALSE(empty.IsFilterChanged({{304, u"a"}}, refine, column));
    EXPECT_FALSE(refine);
    EXPECT_EQ(column, -1);
    EXPECT_FALSE(empty.SetFilter({{304, u"a"}}));
    EXPECT_TRUE(empty.GetFilters().empty());
    EXPECT_EQ(empty.GetFilteredCount(), CDataDisplay4Base::kNoFilter);
}

TEST(FilterJob, ConditionsOverAListedFolder)
{
    TempTree tree;
    tree.Folder("d/sub");
    tree.File("d/sub/inner");
    tree.File("d/abc", std::string(100, 'x'));
    tree.File("d/abcdef.txt", std::string(150, 'x'));
    tree.File("d/ABCx.log", std::string(200, 'x'));
    tree.File("d/xabc.txt", std::string(201, 'x'));
    tree.File("d/Abc.dat", std::string(99, 'x'), 0444);
    tree.File("d/other", std::string(5000, 'x'));
    SetModified(tree.Path("d/abc"), 2020, 6, 15, 12, 0);
    SetModified(tree.Path("d/ABCx.log"), 2020, 12, 31, 22, 0);
    SetModified(tree.Path("d/abcdef.txt"), 2019, 12, 31, 22, 30);
    // Three hours east of UTC; the cells show another format.
    TimeZone zone("TST-3");
    SetResultDateFormat("%d.%m.%Y");

    const std::vector<std::string> all = {"ABCx.log", "Abc.dat",  "abc",  "abcdef.txt",
                                          "other",    "sub",      "xabc.txt"};
    struct Case
    {
        int32_t column;
        const char16_t* text;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {S::COLUMN_NAME, u"abc", {"ABCx.log", "Abc.dat", "abc", "abcdef.txt"}},
        {S::COLUMN_NAME, u"  abc  ", {"ABCx.log", "Abc.dat", "abc", "abcdef.txt"}},
        {S::COLUMN_NAME, u"abc;", {"abc"}},
        {S::COLUMN_NAME, u"*abc", {"ABCx.log", "Abc.dat", "abc", "abcdef.txt", "xabc.txt"}},
        {S::COLUMN_NAME, u"/-Abc", {"Abc.dat"}},
        {S::COLUMN_NAME, u"/!*.txt", {"ABCx.log", "Abc.dat", "abc", "other", "sub"}},
        {S::COLUMN_NAME, u"/@^a.c$", {"abc"}},
        {S::COLUMN_SIZE, u"/[100-200]", {"ABCx.log", "abc", "abcdef.txt"}},
        {S::COLUMN_SIZE_IN_BYTES, u"/[150-201]", {"ABCx.log", "abcdef.txt", "xabc.txt"}},
        {S::COLUMN_NAME, u"/[100-200]", {}},
        {S::COLUMN_SIZE, u"4 KB", {"other"}},
        {S::COLUMN_SIZE_IN_BYTES, u"5,000", {"other"}},
        {S::COLUMN_EXT, u"txt", {"abcdef.txt", "xabc.txt"}},
        {S::COLUMN_FILE_NAME, u"abcdef;", {"abcdef.txt"}},
        {S::COLUMN_TYPE, u"file folder", {"sub"}},
        {S::COLUMN_ATTRIBUTES, u"*r", {"Abc.dat"}},
        // Times: the fixed form in the process's time zone, whatever the
        // display format; ranges compare the stored times.
        {S::COLUMN_DATE_MODIFIED, u"2020/", {"abc", "abcdef.txt"}},
        {S::COLUMN_DATE_MODIFIED, u"2021/01/01 01:00", {"ABCx.log"}},
        {S::COLUMN_DATE_MODIFIED, u"/[2021/1/1-2021/1/1 2:00]", {"ABCx.log"}},
        {S::COLUMN_DATE_MODIFIED, u"/[1/1/2020-12/31/2020 23:59:59]", {"abc", "abcdef.txt"}},
        // Texts with no condition keep every row.
        {S::COLUMN_NAME, u"/!", all},
        {S::COLUMN_NAME, u"/$", all},
        {S::COLUMN_NAME, u"/!/-", all},
        {S::COLUMN_NAME, u"   ", all},
        // A listing holds no relevancy: every row reads 0.
        {S::COLUMN_RELEVANCY, u"0", all},
        {S::COLUMN_RELEVANCY, u"1", {}},
    };
    ListedModel listed(tree.Path("d"), false);
    CDataDisplay4Shell& model = listed.Model();
    const std::vector<std::string> unfiltered = listed.ShownNames();
    ASSERT_EQ(Sorted(unfiltered), all);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.column) + " " + WideToUtf8(c.text));
        Filter(model, {{c.column, c.text}});
        const std::vector<std::string> kept = listed.ShownNames();
        EXPECT_EQ(Sorted(kept), c.kept);
        EXPECT_TRUE(IsInOrder(kept, unfiltered));
        // The parent row stays first.
        EXPECT_EQ(model.GetItemIndex(0), 0u);
        Filter(model, {});
    }

    // Conditions of two columns apply one after the other.
    Filter(model, {{S::COLUMN_NAME, u"*abc"}, {S::COLUMN_EXT, u"txt"}});
    EXPECT_EQ(Sorted(listed.ShownNames()), (std::vector<std::string>{"abcdef.txt", "xabc.txt"}));
    // Number: the data positions.
    Filter(model, {{S::COLUMN_NUMBER, u"/[2-3]"}});
    ASSERT_EQ(model.GetItemCount(), 3u);
    EXPECT_EQ(model.GetItemIndex(1), 2u);
    EXPECT_EQ(model.GetItemIndex(2), 3u);
}

TEST(FilterJob, DuplicateRunsAndPathsOverAListedTree)
{
    TempTree tree;
    for (const char* folder : {"a", "b", "cfold", "e", "f", "g"})
        tree.Folder(std::string("r/") + folder);
    tree.File("r/a/x.txt", "1");
    tree.File("r/b/x.txt", "333");
    tree.File("r/cfold/y.txt", "55555");
    tree.File("r/e/z.txt", "22");
    tree.File("r/f/z.txt", "22");
    tree.File("r/g/z.txt", "22");
    ListedModel listed(tree.Path("r"), true);
    CDataDisplay4Shell& model = listed.Model();

    struct Case
    {
        int32_t sortColumn;
        int32_t column;
        const char16_t* text;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {S::COLUMN_NAME, S::COLUMN_NAME, u"/$*", {"x.txt", "x.txt", "z.txt", "z.txt", "z.txt"}},
        {S::COLUMN_NAME, S::COLUMN_NAME, u"/${3}*", {"z.txt", "z.txt", "z.txt"}},
        {S::COLUMN_NAME, S::COLUMN_NAME, u"/${999999999}*", {}},
        {S::COLUMN_NAME, S::COLUMN_NAME, u"/$*.txt", {"x.txt", "x.txt", "z.txt", "z.txt", "z.txt"}},
        // Sorted by size the two x.txt lie apart: only adjacent names count.
        {S::COLUMN_SIZE, S::COLUMN_NAME, u"/$*", {"z.txt", "z.txt", "z.txt"}},
        // Rows that fail the condition do not break a run.
        {S::COLUMN_NAME, S::COLUMN_SIZE, u"/$/[2-2]", {"e", "f", "g", "z.txt", "z.txt", "z.txt"}},
        {S::COLUMN_NAME, S::COLUMN_PATH, u"*/cfold", {"y.txt"}},
        {S::COLUMN_NAME, S::COLUMN_PATH_FILE_NAME, u"*/cfold/y;", {"y.txt"}},
        {S::COLUMN_NAME, S::COLUMN_PATH_FILE_NAME_EXT, u"*/e/z.txt;", {"z.txt"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.column) + " " + WideToUtf8(c.text));
        Filter(model, {});
        model.Sort(false, c.sortColumn);
        model.Sort(true, c.sortColumn);
        Filter(model, {{c.column, c.text}});
        std::vector<std::string> kept = listed.ShownNames();
        if (c.column == S::COLUMN_SIZE)
            kept = Sorted(kept); // folder and file rows of one size in any order
        EXPECT_EQ(kept, c.kept);
    }

    // Without a parent row a lone last run is dropped too.
    model.m_nHeadRows = 0;
    Filter(model, {});
    model.Sort(false, S::COLUMN_NAME);
    model.Sort(true, S::COLUMN_NAME);
    Filter(model, {{S::COLUMN_NAME, u"/$y.txt"}});
    EXPECT_EQ(model.GetItemCount(), 0u);
}

TEST(FilterJob, BadFilterTextsNeitherCrashNorHang)
{
    TempTree tree;
    tree.Folder("d");
    tree.File("d/plain.txt");
    // The longest name the file system takes: a regular expression that
    // backtracks over it runs into the engine's limit.
    tree.File("d/" + std::string(254, 'a') + "!");
    tree.File("d/n\nl");
    tree.File("d/\xff\xfe.bin");
    ListedModel listed(tree.Path("d"), false);
    CDataDisplay4Shell& model = listed.Model();
    const size_t rows = model.GetItemCount();
    ASSERT_EQ(rows, 5u);

    LogLines log;
    Filter(model, {{S::COLUMN_NAME, u"/@(a+)+$"}});
    EXPECT_EQ(model.GetItemCount(), 1u);
    const std::vector<WString> lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const WString& line)
                            { return line.find(u"engine's limit") != WString::npos; }),
              1);

    struct Case
    {
        WString text;
        int32_t column;
        uint32_t shown; // with the parent row; 0: any
    };
    WString withNul = u"pl";
    withNul.push_back(0);
    const Case cases[] = {
        {WString(1 << 20, u'a'), S::COLUMN_NAME, 1},
        {WString(1 << 19, u';'), S::COLUMN_NAME, 5},
        {withNul, S::COLUMN_NAME, 1},
        {u"/[", S::COLUMN_NAME, 1},
        {u"/[", S::COLUMN_SIZE, 1},
        {u"/[18446744073709551616-1]", S::COLUMN_SIZE, 0},
        {u"/${999999999}x", S::COLUMN_NAME, 1},
        {u"/[2/30/2020-2020/13/45]", S::COLUMN_DATE_MODIFIED, 5},
        {u"/$/!/-/@", S::COLUMN_NAME, 5},
        {u"/@(", S::COLUMN_NAME, 0},
        {u"*\n*", S::COLUMN_NAME, 2},
        {u"*.bin", S::COLUMN_NAME, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.text.substr(0, 40)));
        Filter(model, {{c.column, c.text}});
        if (c.shown)
        {
            EXPECT_EQ(model.GetItemCount(), c.shown);
        }
        EXPECT_LE(model.GetItemCount(), rows);
        for (uint32_t r = 0; r < model.GetItemCount(); ++r)
            EXPECT_LT(model.GetItemIndex(r), rows);
        Filter(model, {});
    }
}

TEST(FilterJob, ProgressIsLookedAtEveryStepRows)
{
    // The step is the input count over 10,000, or 100 when that is 0; with
    // a clock that has always moved on, every look reports.
    struct Case
    {
        uint32_t rows;
        int reports;
    };
    const Case cases[] = {{9999, 99}, {10000, 9999}, {19999, 19998}, {1000000, 9999}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rows);
        ListedModel listed(SyntheticResults(c.rows));
        CDataDisplay4Shell& model = listed.Model();
        model.SetFilterClock(FastClock);
        RecordingOwner owner(model);
        ProgressCounter progress;
        JobOver run(model, &owner, &progress);
        ASSERT_TRUE(model.SetFilter({{S::COLUMN_NAME, u"f"}}));
        FilterThreadProc(&run.job);
        EXPECT_EQ(owner.progress.load(), c.reports);
        EXPECT_EQ(owner.mismatches.load(), 0);
        EXPECT_EQ(owner.done.load(), 1);
        EXPECT_TRUE(run.done.load());
        EXPECT_EQ(model.GetItemCount(), c.rows);
        EXPECT_EQ(progress.GetEnd(), c.rows);
        EXPECT_EQ(progress.GetCurrent(), uint64_t((c.rows - 1) / 1000 * 1000));
    }
}

TEST(FilterJob, ARefineReadsOnlyTheRowsShownNow)
{
    ListedModel listed(SyntheticResults(100000));
    CDataDisplay4Shell& model = listed.Model();
    Filter(model, {{S::COLUMN_SIZE, u"/[100-900]"}});
    ASSERT_EQ(model.GetItemCount(), 802u);

    const ColumnFilterMap narrower = {{S::COLUMN_SIZE, u"/[200-300]"}};
    bool refine = false;
    int32_t column = -1;
    ASSERT_TRUE(model.IsFilterChanged(narrower, refine, column));
    ASSERT_TRUE(refine);
    ASSERT_EQ(column, S::COLUMN_SIZE);
    ASSERT_TRUE(model.SetFilter(narrower));
    ProgressCounter progress;
    model.ApplyFilter(true, column, nullptr, nullptr, &progress, 0);
    // The pass ran over the 802 rows shown, not the 100,000.
    EXPECT_EQ(progress.GetEnd(), 802u);
    ASSERT_EQ(model.GetItemCount(), 102u);
    for (uint32_t r = 1; r < model.GetItemCount(); ++r)
        EXPECT_EQ(model.GetItemIndex(r), 199 + r);

    // The same narrowing with the refine flag off reads every row again.
    Filter(model, {{S::COLUMN_SIZE, u"/[100-900]"}});
    model.SetFilter(narrower);
    model.ApplyFilter(false, column, nullptr, nullptr, &progress, 0);
    EXPECT_EQ(progress.GetEnd(), 100000u);
    EXPECT_EQ(model.GetItemCount(), 102u);
}

TEST(FilterJob, AStopShowsAllRowsAndStillEndsTheJob)
{
    ListedModel listed(SyntheticResults(5000));
    CDataDisplay4Shell& model = listed.Model();
    Filter(model, {{S::COLUMN_SIZE, u"/[1-10]"}});
    ASSERT_EQ(model.GetItemCount(), 11u);

    RecordingOwner owner(model);
    JobOver run(model, &owner);
    run.stop.RequestStop();
    ASSERT_TRUE(model.SetFilter({{S::COLUMN_SIZE, u"/[1-20]"}}));
    EXPECT_EQ(FilterThreadProc(&run.job), 0u);
    EXPECT_EQ(model.GetFilteredCount(), CDataDisplay4Base::kNoFilter);
    EXPECT_EQ(model.GetItemCount(), 5000u);
    EXPECT_EQ(owner.done.load(), 1);
    EXPECT_TRUE(run.done.load());
    // The request was taken: the next run goes through.
    EXPECT_FALSE(run.stop.IsStopRequested());
    run.done = false;
    FilterThreadProc(&run.job);
    EXPECT_EQ(model.GetItemCount(), 21u);
    EXPECT_EQ(owner.done.load(), 2);
}

TEST(FilterJob, ConcurrentAReaderPollsWhileTheJobWrites)
{
    constexpr uint32_t kRows = 200000;
    ListedModel listed(SyntheticResults(kRows, 7));
    CDataDisplay4Shell& model = listed.Model();
    // An earlier filter is shown while the next full run rewrites the rows.
    Filter(model, {{S::COLUMN_NAME, u"f1;"}});
    ASSERT_GT(model.GetItemCount(), 1u);

    model.SetFilterClock(FastClock);
    RecordingOwner owner(model);
    JobOver run(model, &owner);
    ASSERT_TRUE(model.SetFilter({{S::COLUMN_NAME, u"f2;"}, {S::COLUMN_SIZE, u"/$/[0-]"}}));
    std::thread worker(FilterThreadProc, &run.job);
    uint64_t reads = 0, bad = 0;
    while (!run.done.load())
    {
        const uint32_t count = model.GetItemCount();
        for (uint32_t r = 0; r < count; r += 97, ++reads)
            if (model.GetItemIndex(r) >= kRows)
                ++bad;
    }
    worker.join();
    EXPECT_EQ(bad, 0u);
    EXPECT_GT(reads, 0u);
    // Each run of "f2" rows is one row long in size order: no duplicates.
    EXPECT_EQ(model.GetItemCount(), 1u);

    // Stopping from the reader's side mid-run.
    ASSERT_TRUE(model.SetFilter({{S::COLUMN_NAME, u"f3;"}}));
    run.done = false;
    std::thread again(FilterThreadProc, &run.job);
    run.stop.RequestStop();
    again.join();
    EXPECT_TRUE(run.done.load());
    // Either the stop came first (all rows) or the run did (the "f3" rows).
    EXPECT_TRUE(model.GetFilteredCount() == CDataDisplay4Base::kNoFilter ||
                model.GetItemCount() == 1 + 28571u)
        << model.GetItemCount();
}

TEST(FilterJob, ConcurrentNewRowsUnderARunningJobStopItFirst)
{
    ListedModel listed(SyntheticResults(300000));
    CDataDisplay4Shell& model = listed.Model();
    auto next = SyntheticResults(1000);
    // Each row reports: the test knows when the job is at work.
    model.SetFilterClock(FastClock);
    RecordingOwner owner(model);
    JobOver run(model, &owner);

    // A sort waits for the rows the job chooses and sorts them.
    ASSERT_TRUE(model.SetFilter({{S::COLUMN_SIZE, u"/[1000-200000]"}}));
    std::thread worker(FilterThreadProc, &run.job);
    ASSERT_TRUE(WaitUntil([&] { return owner.progress.load() > 0; }));
    model.Sort(false, S::COLUMN_SIZE);
    worker.join();
    ASSERT_EQ(model.GetItemCount(), 1 + 199001u);
    EXPECT_EQ(model.GetItemSize(model.GetItemIndex(1)), 200000u);

    // New rows while a job runs: the job is stopped before the old rows go.
    run.done = false;
    ASSERT_TRUE(model.SetFilter({{S::COLUMN_NAME, u"f1"}}));
    const int reports = owner.progress.load();
    std::thread again(FilterThreadProc, &run.job);
    ASSERT_TRUE(WaitUntil([&] { return owner.progress.load() > reports; }));
    model.SetResultStructure(next.get());
    EXPECT_EQ(model.GetItemCount(), 1000u);
    again.join();
    EXPECT_TRUE(run.done.load());
    EXPECT_EQ(model.GetFilteredCount(), CDataDisplay4Base::kNoFilter);
    model.SetResultStructure(nullptr);
}
} // namespace filter_job_test
