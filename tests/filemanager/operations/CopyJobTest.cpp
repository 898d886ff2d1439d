// The copy and move job run by the real worker: the answers for existing
// targets and the times the question shows, a move across devices, a job
// stopped midway.
#include "tests/filemanager/operations/OperationsFixture.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "tests/support/Command.h"

#include <filesystem>
#include <map>
#include <sys/time.h>

namespace
{

// lutimes sets the times of a link itself rather than those of its target. The pair is access
// time, then modification time; both get the same whole second.
void SetWriteTime(const std::string& path, time_t seconds)
{
    timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::lutimes(path.c_str(), times);
}

class CopyJob : public ::testing::Test
{
protected:
    // Runs before each test, so the disk engine is registered by the time a job starts.
    void SetUp() override { RegisterDiskEngine(); }

    // Copies (or moves) the paths into the folder; answers the start info of
    // the finished job (valid until the next run).
    CCopyInfo* Run(std::vector<std::string> paths, const std::string& to, int32_t existing = 0,
                   bool copy = true)
    {
        CopyJobRequest request;
        request.destination = Utf8ToWide(to);
        // The cases below show the codes: 0 asks, 1 overwrites, 2 skips, 3 appends and 4 replaces
        // only older targets.
        request.existing = existing;
        request.copy = copy;
        for (const std::string& path : paths)
            request.plainPaths.push_back(Utf8ToWide(path));
        const uint64_t id = StartCopyPaths(m_jobs.jobs, request);
        // The start info is read only after the job has ended. A failed wait is reported without
        // leaving, because ASSERT needs a function that returns void.
        EXPECT_TRUE(m_jobs.Wait(id));
        return m_jobs.StartInfo<CCopyInfo>(id);
    }

    TempTree m_tree;
    OperationJobs m_jobs;
};

TEST_F(CopyJob, ExistingTargetsFollowTheAnswer)
{
    std::vector<OverwriteQuestion> asked;
    std::vector<std::pair<int32_t, bool>> answers;
    FileOperationSeams seams;
    // Plays the user: records the question, then takes the next scripted answer. Once the script
    // has run out it answers 2, skip, so an unexpected question shows in the count instead of
    // changing a file.
    seams.askOverwrite = [&](OverwriteQuestion& q)
    {
        asked.push_back(q);
        q.answer = answers.empty() ? 2 : answers.front().first;
        q.forAll = answers.empty() ? false : answers.front().second;
        if (!answers.empty())
            answers.erase(answers.begin());
    };
    ScopedSeams scoped(seams);

    // In the asking rows t/2 gets "new2" whatever the answer and only one question is counted: an
    // empty target is filled without asking. With skip chosen beforehand the empty file stays
    // empty.
    const struct
    {
        const char* what;
        int32_t existing;
        // Each pair is the answer code and whether it holds for all further targets.
        std::vector<std::pair<int32_t, bool>> answers;
        size_t questions;
        // Contents of t/1 (existing "old"), t/2 (existing empty), t/3 (new).
        const char* one;
        const char* two;
        const char* three;
    } cases[] = {
        {"ask, overwrite once", 0, {{1, false}}, 1, "new1", "new2", "new3"},
        {"ask, skip", 0, {{2, false}}, 1, "old", "new2", "new3"},
        {"ask, append", 0, {{3, false}}, 1, "oldnew1", "new2", "new3"},
        {"overwrite chosen", 1, {}, 0, "new1", "new2", "new3"},
        {"skip chosen", 2, {}, 0, "old", "", "new3"},
        {"append chosen", 3, {}, 0, "oldnew1", "new2", "new3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both folders are built anew for each case, since the case before has changed t and an
        // "old" file must be there to ask about.
        std::filesystem::remove_all(m_tree.Path("s"));
        std::filesystem::remove_all(m_tree.Path("t"));
        m_tree.Folder("s");
        m_tree.Folder("t");
        m_tree.File("s/1", "new1");
        m_tree.File("s/2", "new2");
        m_tree.File("s/3", "new3");
        m_tree.File("t/1", "old");
        m_tree.File("t/2", "");
        asked.clear();
        answers = c.answers;
        Run({m_tree.Path("s/1"), m_tree.Path("s/2"), m_tree.Path("s/3")}, m_tree.Path("t"),
            c.existing);
        EXPECT_EQ(asked.size(), c.questions);
        EXPECT_EQ(ReadAll(m_tree.Path("t/1")), c.one);
        EXPECT_EQ(ReadAll(m_tree.Path("t/2")), c.two);
        EXPECT_EQ(ReadAll(m_tree.Path("t/3")), c.three);
    }
}

TEST_F(CopyJob, RememberedSkipAndCancel)
{
    std::vector<OverwriteQuestion> asked;
    int32_t answer = 2;
    FileOperationSeams seams;
    seams.askOverwrite = [&](OverwriteQuestion& q)
    {
        asked.push_back(q);
        q.answer = answer;
        // Asks the job to remember the answer, so the skip given for t/a must also settle t/b
        // without a second question.
        q.forAll = true;
    };
    ScopedSeams scoped(seams);
    m_tree.Folder("s");
    m_tree.Folder("t");
    for (const char* name : {"a", "b", "c"})
        m_tree.File(std::string("s/") + name, std::string("new-") + name);
    m_tree.File("t/a", "old-a");
    m_tree.File("t/b", "old-b");
    Run({m_tree.Path("s/a"), m_tree.Path("s/b"), m_tree.Path("s/c")}, m_tree.Path("t"));
    // Two targets exist but one question is asked. ASSERT guards the indexing of asked[0] below.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(WideToUtf8(asked[0].target), m_tree.Path("t/a"));
    // The text starts with the size in bytes: "old-a" and "new-a" both have five.
    EXPECT_EQ(WideToUtf8(asked[0].existingText).substr(0, 2), "5 ");
    EXPECT_EQ(WideToUtf8(asked[0].newText).substr(0, 2), "5 ");
    EXPECT_EQ(ReadAll(m_tree.Path("t/a")), "old-a");
    EXPECT_EQ(ReadAll(m_tree.Path("t/b")), "old-b");
    EXPECT_EQ(ReadAll(m_tree.Path("t/c")), "new-c");

    // Cancel stops the job; "Remember" does not count for it.
    asked.clear();
    // 5 is the answer that cancels. That a question comes at all shows that the skip remembered by
    // the first job does not carry over to the next.
    answer = 5;
    std::filesystem::remove(m_tree.Path("t/c"));
    CCopyInfo* info = Run({m_tree.Path("s/a"), m_tree.Path("s/b")}, m_tree.Path("t"), 0, false);
    ASSERT_NE(info, nullptr);
    // The job ended at s/a; going on to s/b would have asked a second time.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(ReadAll(m_tree.Path("t/a")), "old-a");
    // A cancelled move keeps its sources.
    EXPECT_TRUE(m_tree.Exists("s/a"));
    EXPECT_TRUE(m_tree.Exists("s/b"));
}

TEST_F(CopyJob, OnlyNewerReplacesOlderTargets)
{
    m_tree.Folder("s");
    m_tree.Folder("t");
    m_tree.File("s/newer", "src");
    m_tree.File("s/older", "src");
    m_tree.File("s/fresh", "src");
    m_tree.File("t/newer", "dst");
    m_tree.File("t/older", "dst");
    // The times are set explicitly and lie far apart, so neither the order in which the files were
    // written nor the file system's time resolution can decide the outcome.
    SetWriteTime(m_tree.Path("s/newer"), 2000000000);
    SetWriteTime(m_tree.Path("t/newer"), 1000000000);
    SetWriteTime(m_tree.Path("s/older"), 1000000000);
    SetWriteTime(m_tree.Path("t/older"), 2000000000);
    Run({m_tree.Path("s/newer"), m_tree.Path("s/older"), m_tree.Path("s/fresh")},
        m_tree.Path("t"), 4);
    // Only this source is later than its target. t/older is itself the later one and stays, and
    // t/fresh had no target to compare with.
    EXPECT_EQ(ReadAll(m_tree.Path("t/newer")), "src");
    EXPECT_EQ(ReadAll(m_tree.Path("t/older")), "dst");
    EXPECT_EQ(ReadAll(m_tree.Path("t/fresh")), "src");
}

TEST_F(CopyJob, HeadlessSkipsExistingTargetsAndSaysSo)
{
    // Has to exist before the job runs to catch its lines. No askOverwrite seam is set here, so
    // the job has nobody to ask.
    LogLines log;
    m_tree.Folder("s");
    m_tree.Folder("t");
    m_tree.File("s/a", "new");
    m_tree.File("t/a", "old");
    Run({m_tree.Path("s/a")}, m_tree.Path("t"));
    EXPECT_EQ(ReadAll(m_tree.Path("t/a")), "old");
    EXPECT_TRUE(log.Contains(u"Exists, skipped: " + Utf8ToWide(m_tree.Path("t/a"))));
}

TEST_F(CopyJob, MoveAcrossDevicesEqualsCpThenRemovesSources)
{
    ShmFolder shm;
    // A rename cannot cross devices, so only two different ones force the move to copy and then
    // delete. Without them the test would not reach that path.
    if (shm.Root().empty() || DeviceOf(shm.Root()) == DeviceOf(m_tree.Root()))
        GTEST_SKIP() << "needs /dev/shm on a device of its own";
    const std::string src = shm.Root() + "/tree";
    std::filesystem::create_directories(src + "/d/e");
    std::filesystem::create_directories(src + "/empty");
    std::ofstream(src + "/a.txt") << "alpha";
    std::ofstream(src + "/d/b.bin") << std::string(300000, 'b');
    std::ofstream(src + "/d/e/c") << "";
    // A leading dash, a backslash and a colon are all legal in a Linux file name and must arrive
    // unchanged.
    std::ofstream(src + "/-lead\\back:colon") << "odd";
    // One absolute link to a folder and one relative link to a file. Following them would copy
    // /etc or a second alpha; they have to be made again as links.
    std::filesystem::create_symlink("/etc", src + "/link");
    std::filesystem::create_symlink("a.txt", src + "/d/rel");
    m_tree.Folder("ref");
    m_tree.Folder("out");
    // The reference copy is taken first, because the move removes the source it is compared with.
    ASSERT_EQ(RunCommand({"cp", "-a", src, m_tree.Path("ref")}), 0);

    Run({src}, m_tree.Path("out"), 0, false);
    std::string diff;
    // With --no-dereference diff compares where links point instead of what they lead to. It
    // answers 0 only if the trees agree, and its output becomes the failure text.
    EXPECT_EQ(RunCommand({"diff", "-r", "--no-dereference", m_tree.Path("ref/tree"),
                          m_tree.Path("out/tree")},
                         &diff),
              0)
        << diff;
    EXPECT_FALSE(std::filesystem::exists(src)) << "sources stay";
    EXPECT_TRUE(std::filesystem::is_symlink(m_tree.Path("out/tree/link")));
}

TEST_F(CopyJob, StoppedMoveLeavesEveryFileWholeInOnePlace)
{
    ShmFolder shm;
    if (shm.Root().empty())
        GTEST_SKIP() << "no /dev/shm";
    const std::string src = shm.Root() + "/s";
    std::filesystem::create_directories(src);
    std::map<std::string, std::string> contents;
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "f" + std::to_string(i);
        // Each file has its own length, so mixed-up files show even where the letter repeats: f0
        // and f26 are both filled with 'a' but hold 1000 and 26402 bytes.
        contents[name] = std::string(size_t(1000 + i * 977), char('a' + i % 26));
        std::ofstream(src + "/" + name) << contents[name];
    }
    // The progress stops the job after five files.
    FileOperationSeams seams;
    seams.createProgress = [](FileOperationKind, EnumProcessStoper* stop, HWND)
    {
        struct Progress : IFileOperationProgress
        {
            explicit Progress(EnumProcessStoper* s) : stop(s) {}
            void SetCurrentItems(const WString& source, const WString& target) override
            {
                IFileOperationProgress::SetCurrentItems(source, target);
                // The stop is a request, and the job may finish more files before it notices. So
                // the checks at the end take a range of moved files, not an exact five.
                if (GetDoneItems() >= 5)
                    stop->RequestStop();
            }
            EnumProcessStoper* stop;
        };
        return std::unique_ptr<IFileOperationProgress>(new Progress(stop));
    };
    ScopedSeams scoped(seams);
    m_tree.Folder("out");
    Run({src}, m_tree.Path("out"), 0, false);
    size_t moved = 0;
    for (const auto& [name, content] : contents)
    {
        const bool there = std::filesystem::exists(src + "/" + name);
        const bool here = std::filesystem::exists(m_tree.Path("out/s/" + name));
        // Exactly one copy may exist. Both would mean a source not removed after its copy, neither
        // would mean a lost file.
        EXPECT_NE(there, here) << name;
        // Compares whichever copy exists with the full content, so a file cut off by the stop
        // fails here.
        EXPECT_EQ(ReadAll(there ? src + "/" + name : m_tree.Path("out/s/" + name)), content)
            << name;
        moved += here;
    }
    // At least five shows that the move got going; fewer than all 40 shows that the stop took
    // effect.
    EXPECT_GE(moved, 5u);
    EXPECT_LT(moved, contents.size());
}

TEST_F(CopyJob, StopMidwayThroughALargeFileKeepsNoPartOfIt)
{
    // Several read blocks' worth, so the stop falls inside the file.
    const std::string src = m_tree.Path("big.bin");
    {
        // The stream lives in a block of its own, so all 24 MiB are written out before the job
        // reads the file.
        std::ofstream out(src, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 24; ++i)
            out << block;
    }
    FileOperationSeams seams;
    seams.createProgress = [](FileOperationKind, EnumProcessStoper* stop, HWND)
    {
        // Cancel as soon as the first bytes have arrived.
        struct Progress : IFileOperationProgress
        {
            explicit Progress(EnumProcessStoper* s) : stop(s) {}
            bool SetDone(uint64_t done) override
            {
                // The condition lets the first bytes through, so the stop comes with a target
                // already begun that has to be cleaned up.
                if (done > 0)
                    stop->RequestStop();
                return IFileOperationProgress::SetDone(done);
            }
            EnumProcessStoper* stop;
        };
        return std::unique_ptr<IFileOperationProgress>(new Progress(stop));
    };
    ScopedSeams scoped(seams);
    // Both passes use the same source, so the copy must leave it whole for the move.
    for (const bool copy : {true, false})
    {
        SCOPED_TRACE(copy ? "copy" : "move");
        m_tree.Folder(copy ? "copied" : "moved");
        const std::string out = m_tree.Path(copy ? "copied" : "moved");
        Run({src}, out, 0, copy);
        // An empty folder also rules out a leftover under a temporary name.
        EXPECT_TRUE(std::filesystem::is_empty(out)) << "a partial or finished target was kept";
        EXPECT_EQ(std::filesystem::file_size(src), 24u << 20);
    }
}

TEST_F(CopyJob, TheTotalsAreThoseOfTheChosenItems)
{
    m_jobs.CountFirst(true);
    // The count runs beside the copy and gives up when the copy ends first:
    // the copy's first bytes wait here until the totals are in.
    FileOperationSeams seams;
    seams.createProgress = [](FileOperationKind, EnumProcessStoper*, HWND)
    {
        struct Progress : IFileOperationProgress
        {
            bool SetDone(uint64_t done) override
            {
                // Holds the copy until the count has found some bytes. Each case therefore needs
                // at least one file that is not empty; a total of zero would wait until the time
                // limit.
                WaitUntil([this] { return GetTotalSize() > 0; }, 60000);
                return IFileOperationProgress::SetDone(done);
            }
        };
        return std::unique_ptr<IFileOperationProgress>(new Progress);
    };
    IFileOperationProgress* progress = nullptr;
    // Wraps the factory above to keep a pointer to the progress it makes. The old factory is
    // copied into make first; calling seams.createProgress from inside would call the wrapper
    // itself without end.
    seams.createProgress = [make = seams.createProgress, &progress](
                               FileOperationKind kind, EnumProcessStoper* stop, HWND owner)
    {
        auto made = make(kind, stop, owner);
        // A borrowed pointer: the progress goes to the job, and the checks read it after the job
        // has ended and before the next one is started.
        progress = made.get();
        return made;
    };
    ScopedSeams scoped(seams);
    m_tree.Folder("s/d/e");
    m_tree.File("s/one", "12345");
    m_tree.File("s/two", "678");
    m_tree.File("s/d/a", "abcd");
    m_tree.File("s/d/e/b", "ef");
    m_tree.Link("s/link", m_tree.Path("s/one"));
    const struct
    {
        const char* what;
        std::vector<std::string> chosen;
        // The chosen folder itself is not an item: d gives a, e and e/b, so 3 items and 4 + 2
        // bytes. Adding "two" makes it 4 items and 9 bytes.
        uint64_t items, bytes;
    } cases[] = {
        {"one file", {"one"}, 1, 5},
        {"two files", {"one", "two"}, 2, 8},
        // The files and the folders below the chosen one.
        {"a tree", {"d"}, 3, 6},
        {"a file and a tree", {"two", "d"}, 4, 9},
        // A link is copied as a link: its own size is none.
        {"a file and a link", {"one", "link"}, 2, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An empty target folder keeps files of the case before from raising the overwrite
        // question.
        std::filesystem::remove_all(m_tree.Path("t"));
        m_tree.Folder("t");
        std::vector<std::string> paths;
        for (const std::string& name : c.chosen)
            paths.push_back(m_tree.Path("s/" + name));
        CCopyInfo* info = Run(paths, m_tree.Path("t"));
        ASSERT_NE(info, nullptr);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->GetTotalItems(), c.items);
        EXPECT_EQ(progress->GetTotalSize(), c.bytes);
        // The range of a copy is counted in bytes, so its end equals the total size and not the
        // number of items.
        EXPECT_EQ(progress->GetEnd(), c.bytes);
        EXPECT_EQ(progress->GetCurrent(), c.bytes) << "bytes copied of the range";
        EXPECT_EQ(info->m_nCopiedBytes, c.bytes);
    }
}

TEST_F(CopyJob, PromptTimesFollowTheDateFormatWithAFallback)
{
    std::vector<OverwriteQuestion> asked;
    FileOperationSeams seams;
    seams.askOverwrite = [&](OverwriteQuestion& q)
    {
        asked.push_back(q);
        // Skipping leaves both files and their times untouched, so each format is shown for the
        // same pair.
        q.answer = 2;
    };
    ScopedSeams scoped(seams);
    // The format is shared beyond this test, so the value found here is put back at the end.
    const std::string saved = GetResultDateFormat();
    m_tree.Folder("s");
    m_tree.Folder("t");
    m_tree.File("s/a", "new");
    m_tree.File("t/a", "older");
    // 2021-03-04 05:06:07 local time, whatever the zone.
    tm when{};
    // tm counts years from 1900 and months from 0, so 121 and 2 stand for March 2021.
    when.tm_year = 121;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    // A negative value lets mktime find out whether daylight saving time applies. A fixed one
    // could move the hour in some zones.
    when.tm_isdst = -1;
    const time_t stamp = ::mktime(&when);
    SetWriteTime(m_tree.Path("s/a"), stamp);
    SetWriteTime(m_tree.Path("t/a"), stamp);
    const struct
    {
        std::string format;
        const char* shown;
    } cases[] = {
        {"%d.%m.%Y %H:%M", "04.03.2021 05:06"},
        {"%Y/%m/%d %H:%M:%S", "2021/03/04 05:06:07"},
        // Unusable: no text, or more than a time is shown in.
        {"", "2021/03/04 05:06:07"},
        {std::string(300, 'x') + "%Y", "2021/03/04 05:06:07"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        SetResultDateFormat(c.format);
        // Emptied for each format, so asked[0] is the question of this run.
        asked.clear();
        Run({m_tree.Path("s/a")}, m_tree.Path("t"));
        ASSERT_EQ(asked.size(), 1u);
        // Both files carry the same time, so the two texts differ only in the size in front: 3
        // bytes for "new", 5 for "older".
        EXPECT_EQ(WideToUtf8(asked[0].newText), std::string("3 ") + c.shown);
        EXPECT_EQ(WideToUtf8(asked[0].existingText), std::string("5 ") + c.shown);
    }
    SetResultDateFormat(saved);
}
} // namespace
