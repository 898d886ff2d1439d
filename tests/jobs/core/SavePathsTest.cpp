// The paths export job over folders listed by the real listing job: the
// file it writes (mark, header, one path a line in shown order), stops,
// failed writes, targets that are no regular files, names that would break
// the one-path-a-line form, and the message that ends the job.
#include "base/OperationProgress.h"
#include "jobs/model/SavePathsJob.h"
#include "tests/jobs/core/ListedFolder.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace save_paths_test
{
namespace
{
using S = CDataDisplay4Shell;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's text after its mark; empty when the mark is missing.
std::u16string Utf16Text(const std::string& bytes)
{
    if (bytes.size() < 2 || bytes[0] != '\xff' || bytes[1] != '\xfe' || bytes.size() % 2)
        return std::u16string();
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return text;
}

std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text does not end with CR LF";
    return lines;
}

void Filter(CDataDisplay4Base& model, const ColumnFilterMap& filters)
{
    if (model.SetFilter(filters))
        model.ApplyFilter(false, -1, nullptr, nullptr, nullptr, 0);
}

// A window that records 1031.
class DoneWindow : public IMessageTarget
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_SAVE_PATHS_DONE)
            results.push_back(int(wParam));
        return 0;
    }
    std::vector<int> results;
};
} // namespace

TEST(SavePaths, WritesTheShownRowsInShownOrder)
{
    TempTree tree;
    tree.Folder("d/sub");
    for (const char* name : {"b.txt", "a.txt", "c.log", "d.txt"})
        tree.File(std::string("d/") + name);
    ListedModel listed(tree.Path("d"), false);
    CDataDisplay4Shell& model = listed.Model();
    model.Sort(false, S::COLUMN_NAME);
    Filter(model, {{S::COLUMN_NAME, u"*.txt"}});
    ASSERT_EQ(model.GetItemCount(), 4u);

    const std::string out = tree.Path("paths.txt");
    ProgressCounter progress;
    ASSERT_TRUE(model.SavePaths(Utf8ToWide(out), nullptr, &progress));
    const std::string bytes = ReadBytes(out);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe");
    const std::u16string d = Utf8ToWide(tree.Path("d/"));
    EXPECT_EQ(Lines(Utf16Text(bytes)), (std::vector<std::u16string>{u"Item(s): 3", d + u"d.txt",
                                                                    d + u"b.txt", d + u"a.txt"}));
    EXPECT_EQ(progress.GetEnd(), 4u);

    // Only the parent row shown: no item, no path.
    Filter(model, {{S::COLUMN_NAME, u"nothing;"}});
    ASSERT_EQ(model.GetItemCount(), 1u);
    ASSERT_TRUE(model.SavePaths(Utf8ToWide(out), nullptr, nullptr));
    EXPECT_EQ(Lines(Utf16Text(ReadBytes(out))), (std::vector<std::u16string>{u"Item(s): 0"}));
}

TEST(SavePaths, AStopAfterTheLastRowIsSuccessMidwayIsNot)
{
    TempTree tree;
    tree.Folder("d");
    for (const char* name : {"a", "b", "c"})
        tree.File(std::string("d/") + name);
    ListedModel listed(tree.Path("d"), false);
    CDataDisplay4Shell& model = listed.Model();
    const std::string out = tree.Path("paths.txt");
    StopFlag stop;

    // The stop is seen after each row: with one row to write it comes after
    // the last.
    Filter(model, {{S::COLUMN_NAME, u"a;"}});
    stop.RequestStop();
    EXPECT_TRUE(model.SavePaths(Utf8ToWide(out), &stop, nullptr));
    EXPECT_FALSE(stop.IsStopRequested());
    EXPECT_EQ(Lines(Utf16Text(ReadBytes(out))).size(), 2u);

    // With three it ends after the first: the file keeps what was written.
    Filter(model, {});
    stop.RequestStop();
    EXPECT_FALSE(model.SavePaths(Utf8ToWide(out), &stop, nullptr));
    const std::vector<std::u16string> lines = Lines(Utf16Text(ReadBytes(out)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"Item(s): 3");
}

TEST(SavePaths, FailedWritesAndTargetsThatAreNoFilesGiveFailureAtOnce)
{
    TempTree tree;
    tree.Folder("d");
    ListedModel listed(SyntheticResults(200000));
    CDataDisplay4Shell& model = listed.Model();

    // A full disk: the file may not grow past 4 KB.
    {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        ProgressCounter progress;
        const bool ok = model.SavePaths(Utf8ToWide(tree.Path("full.txt")), nullptr, &progress);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ok);
        // It ended at the first failed write, long before the last row.
        EXPECT_LT(progress.GetCurrent(), 20000u);
    }

    // A FIFO nobody reads: refused without waiting for a reader.
    const std::string fifo = tree.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(model.SavePaths(Utf8ToWide(fifo), nullptr, nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // A folder, a device, a path through a missing folder.
    EXPECT_FALSE(model.SavePaths(Utf8ToWide(tree.Path("d")), nullptr, nullptr));
    EXPECT_FALSE(model.SavePaths(u"/dev/null", nullptr, nullptr));
    EXPECT_FALSE(model.SavePaths(Utf8ToWide(tree.Path("missing/x.txt")), nullptr, nullptr));
}

TEST(SavePaths, NamesWithLineBreaksAreLeftOutAndStrayBytesAreWrittenAsEscapes)
{
    TempTree tree;
    tree.Folder("d");
    tree.File("d/n\nl");
    tree.File("d/\xff.bin");
    tree.File("d/plain");
    // Outside the basic plane: a surrogate pair, which is valid text.
    tree.File("d/\xF0\x9F\x98\x80.txt");
    ListedModel listed(tree.Path("d"), false);
    CDataDisplay4Shell& model = listed.Model();
    model.Sort(true, S::COLUMN_NAME);
    ASSERT_EQ(model.GetItemCount(), 5u);
    LogLines log;
    const std::string out = tree.Path("paths.txt");
    EXPECT_FALSE(model.SavePaths(Utf8ToWide(out), nullptr, nullptr));
    const std::u16string d = Utf8ToWide(tree.Path("d/"));
    std::vector<std::u16string> lines = Lines(Utf16Text(ReadBytes(out)));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], u"Item(s): 4");
    std::sort(lines.begin() + 1, lines.end());
    // The byte that is no UTF-8 is written as an escape any reader takes.
    EXPECT_EQ(lines[1], d + u"\\xFF.bin");
    EXPECT_EQ(lines[2], d + u"plain");
    EXPECT_EQ(lines[3], d + u"\U0001F600.txt");
    for (const std::u16string& line : lines)
        for (const char16_t c : line)
            EXPECT_FALSE(c >= 0xDC80 && c <= 0xDCFF) << "a lone surrogate was written";
    EXPECT_TRUE(log.Contains(u"n\\nl"));
}

TEST(SavePaths, TheThreadTellsItsWindowHowItEnded)
{
    TempTree tree;
    tree.Folder("d");
    tree.File("d/a");
    ListedModel listed(tree.Path("d"), false);
    AttachGuiThread([] {});
    DoneWindow window;
    const HWND hWnd = RegisterWindowHandle(&window);
    std::atomic<bool> done{false};
    SavePathsJob job;
    job.strPath = Utf8ToWide(tree.Path("paths.txt"));
    job.pModel = &listed.Model();
    job.pDone = &done;
    job.hOwner = hWnd;
    std::thread(SavePathsThreadProc, &job).join();
    EXPECT_TRUE(done.load());
    // A model that shows no results is not written.
    CDataDisplay4Base other({}, {});
    job.pModel = &other;
    job.strPath = Utf8ToWide(tree.Path("other.txt"));
    std::thread(SavePathsThreadProc, &job).join();
    // Into a folder: cannot be written.
    job.pModel = &listed.Model();
    job.strPath = Utf8ToWide(tree.Path("d"));
    std::thread(SavePathsThreadProc, &job).join();
    ServeGuiThreadQueue();
    EXPECT_EQ(window.results, (std::vector<int>{1, 0, 0}));
    EXPECT_FALSE(tree.Exists("other.txt"));
    UnregisterWindowHandle(hWnd);
    DetachGuiThread();
}
} // namespace save_paths_test
