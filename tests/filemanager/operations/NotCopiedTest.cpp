// A copy counts what it did not copy: files removed after their folder was
// listed, a chosen file gone before the job came to it, a source cut short
// while it was copied. Each one is counted as a failure, named with the
// system's reason, and the job's end message names it too; what was copied
// is whole and nothing is left under a final name for what was not.
#include "tests/filemanager/operations/OperationsFixture.h"

#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"

#include <cctype>
#include <mutex>
#include <unistd.h>

namespace not_copied_test
{
namespace
{
struct Case
{
    const char* what;
    // Through the walk alone (a mask is set), else the copy on every core.
    bool walk;
    // The chosen items, below s/.
    std::vector<std::string> chosen;
    // Done to the disk before the job starts.
    std::function<void(TempTree&)> before;
    // Done to the disk once: at the first open of a path that begins with
    // s/ + opening, or with `reading` at the first read after it.
    const char* opening;
    bool reading;
    std::function<void(TempTree&)> meanwhile;
    // The names (below s/) the end message and the failures must hold, and
    // the files that must be copied (below t/).
    std::vector<std::string> notCopied;
    std::vector<std::string> copied;
    const char* reason;
};

void Twenty(TempTree& t)
{
    t.Folder("s/d");
    for (int i = 10; i < 30; ++i)
        t.File("s/d/f" + std::to_string(i), std::string(size_t(1000 + i), char('a' + i % 26)));
}

std::vector<std::string> Range(int from, int to)
{
    std::vector<std::string> names;
    for (int i = from; i < to; ++i)
        names.push_back("d/f" + std::to_string(i));
    return names;
}

// Half of a folder's twenty files removed at the copy's first open of one.
Case Vanishing(const char* what, bool walk)
{
    return {what,
            walk,
            {"d"},
            Twenty,
            "d/f",
            false,
            [](TempTree& t)
            {
                for (int i = 20; i < 30; ++i)
                    ::unlink(t.Path("s/d/f" + std::to_string(i)).c_str());
            },
            Range(20, 30),
            Range(10, 20),
            "No such file or directory"};
}

// A 24 MiB file cut to 1 MiB at the copy's first read of it. What the copy
// on every core finds cut short, the walk copies as it is now: nothing
// failed; the walk's own copy of it is incomplete.
Case CutShort(const char* what, bool walk)
{
    const std::vector<std::string> big = {"big.bin"};
    return {what,
            walk,
            big,
            [](TempTree& t) { t.File("s/big.bin", std::string(size_t(24) << 20, 'b')); },
            "big.bin",
            true,
            [](TempTree& t) { ASSERT_EQ(::truncate(t.Path("s/big.bin").c_str(), 1 << 20), 0); },
            walk ? big : std::vector<std::string>(),
            walk ? std::vector<std::string>() : big,
            walk ? "incomplete" : ""};
}

const Case kCases[] = {
    Vanishing("files removed after their folder was listed, copied on every core", false),
    Vanishing("files removed after their folder was listed, copied by the walk", true),
    {"a chosen file removed before the walk came to it",
     true,
     {"a.txt", "b.txt", "c.idx", "x;y.txt"},
     [](TempTree& t)
     {
         t.File("s/a.txt", "a");
         t.File("s/x;y.txt", "a name is no list of names");
         t.File("s/c.idx", "an index file is copied as any file");
     },
     "a.txt",
     false,
     [](TempTree&) {},
     {"b.txt"},
     {"a.txt", "c.idx", "x;y.txt"},
     "No such file or directory"},
    CutShort("a source cut short while the walk copied it", true),
    CutShort("a source cut short while copied on every core", false),
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class NotCopied : public ::testing::TestWithParam<Case>
{
};

TEST_P(NotCopied, IsCountedNamedAndSaidAtTheEnd)
{
    const Case& c = GetParam();
    TempTree t;
    t.Folder("s");
    t.Folder("t");
    c.before(t);
    std::vector<std::pair<WString, unsigned>> messages;
    FileOperationSeams seams;
    seams.messageBox = [&](const WString& text, const WString&, unsigned type)
    {
        messages.emplace_back(text, type);
        return IDOK;
    };
    ScopedSeams installedSeams(seams);
    ScriptedErrorPrompt prompt;
    for (int i = 0; i < 40; ++i)
        prompt.AddAnswer(IDOK);
    ScopedErrorPrompt installedPrompt(&prompt);
    OperationJobs jobs;
    jobs.CountFirst(false);

    // Another program acts once, when the copy first reads or opens a
    // source: after the chosen items were listed. Until it is done no other
    // read or open goes on.
    std::mutex lock;
    bool opened = false, acted = false;
    const std::string opening = t.Path(std::string("s/") + c.opening);
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            std::lock_guard guard(lock);
            if (op == FileOp::Open && name.starts_with(opening))
                opened = true;
            if (!acted && opened && (op == FileOp::Read) == c.reading)
            {
                c.meanwhile(t);
                acted = true;
            }
            return 0;
        });

    CopyJobRequest request;
    request.destination = Utf8ToWide(t.Path("t"));
    request.filterActive = c.walk;
    for (const std::string& item : c.chosen)
        request.plainPaths.push_back(Utf8ToWide(t.Path("s/" + item)));
    const uint64_t id = StartCopyPaths(jobs.jobs, request);
    ASSERT_TRUE(jobs.Wait(id));
    const CCopyInfo* info = jobs.StartInfo<CCopyInfo>(id);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(acted);

    EXPECT_EQ(info->m_nFailures, c.notCopied.size());
    EXPECT_EQ(info->m_nCopiedFiles, c.copied.size());
    for (const std::string& name : c.copied)
        EXPECT_EQ(ReadAll(t.Path("t/" + name)), ReadAll(t.Path("s/" + name))) << name;
    // No temporary file of what was not copied is left behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t.Path("t")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    if (c.notCopied.empty())
    {
        EXPECT_TRUE(messages.empty());
        return;
    }
    ASSERT_EQ(messages.size(), 1u) << "one end message";
    EXPECT_EQ(messages[0].second, unsigned(MB_OK | MB_ICONWARNING));
    const std::string message = WideToUtf8(messages[0].first);
    EXPECT_NE(message.find(std::to_string(c.notCopied.size()) + (c.notCopied.size() == 1
                                                                     ? " item was not copied:"
                                                                     : " items were not copied:")),
              std::string::npos)
        << message;
    for (const std::string& name : c.notCopied)
    {
        const std::string path = t.Path("s/" + name);
        const auto named = [&](const std::string& text)
        {
            return text.find(path + ":") != std::string::npos ||
                   text.find(path + "'") != std::string::npos ||
                   text.find(path + " ") != std::string::npos;
        };
        EXPECT_TRUE(named(message)) << name << " not named in: " << message;
        EXPECT_EQ(std::count_if(info->m_vecFailures.begin(), info->m_vecFailures.end(),
                                [&](const WString& f)
                                {
                                    const std::string text = WideToUtf8(f);
                                    return named(text) && text.find(c.reason) != std::string::npos;
                                }),
                  1)
            << name;
        EXPECT_FALSE(t.Exists("t/" + name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NotCopied, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return name;
                         });

// A copy that ran to its end without a failure says nothing more; one the
// user stopped neither (what it left undone is no failure).
TEST(NotCopiedMessage, OnlyFailuresAreSaid)
{
    TempTree t;
    t.Folder("s");
    t.Folder("t");
    t.File("s/a.txt", "a");
    int messages = 0;
    FileOperationSeams seams;
    seams.messageBox = [&](const WString&, const WString&, unsigned)
    {
        ++messages;
        return IDOK;
    };
    ScopedSeams installed(seams);
    OperationJobs jobs;
    CopyJobRequest request;
    request.destination = Utf8ToWide(t.Path("t"));
    request.plainPaths.push_back(Utf8ToWide(t.Path("s/a.txt")));
    const uint64_t id = StartCopyPaths(jobs.jobs, request);
    ASSERT_TRUE(jobs.Wait(id));
    EXPECT_EQ(jobs.StartInfo<CCopyInfo>(id)->m_nFailures, 0u);
    EXPECT_EQ(messages, 0);
}

// The message names at most its lines' worth and counts the rest, which
// the log names.
TEST(NotCopiedMessage, LongListsEndWithHowManyMore)
{
    std::vector<WString> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back(u"Not copied: /x/f" + Utf8ToWide(std::to_string(i)) + u": gone");
    const std::string text = WideToUtf8(FormatCopyFailures(true, 3, 120, texts, 30));
    EXPECT_EQ(text.rfind("3 files copied; 120 items were not copied:\n", 0), 0u) << text;
    EXPECT_NE(text.find("/x/f29: gone"), std::string::npos);
    EXPECT_EQ(text.find("/x/f30: gone"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n… and 90 more, each one named in the log")) << text;
    EXPECT_EQ(WideToUtf8(FormatCopyFailures(false, 1, 1, {u"/x/a stays"}, 30)),
              "1 file moved; 1 item was not moved:\n/x/a stays");
}
} // namespace
} // namespace not_copied_test
