// Copies made by the kernel (the bytes never pass through the walk): the
// same trees as a copy that reads along, refusals and errors falling back
// to reads and writes, and the safety rules of a copy kept on the way.
#include "tests/kestrin/CopyFixture.h"

#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <unistd.h>

namespace
{
// Counts what went through the kernel's copy.
class CountingCopy : public ScriptedCopy
{
public:
    int64_t CopyFromFile(int sourceFd, uint64_t offset, uint64_t length) override
    {
        const int64_t n = ScriptedCopy::CopyFromFile(sourceFd, offset, length);
        if (n > 0)
            m_direct += uint64_t(n);
        return n;
    }
    void AddBytes(uint64_t count) override
    {
        ScriptedCopy::AddBytes(count);
        m_progress += count;
        if (m_onBytes)
            m_onBytes();
    }

    uint64_t m_direct = 0;
    uint64_t m_progress = 0;
    std::function<void()> m_onBytes;
};

// Bytes that show a block written at the wrong offset.
std::string Pattern(size_t size, int seed)
{
    std::string s(size, '\0');
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 24);
    }
    return s;
}

class CopyDirect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.Folder("src");
        t.Folder("dst");
    }
    void Setup(CopyDataI& copy, const char* to = "dst")
    {
        copy.SetFolderFrom(Utf8ToWide(t.Path("src")));
        copy.SetFolderTo(Utf8ToWide(t.Path(to)));
        copy.m_pStopEnum = &stop;
    }

    TempTree t;
    StopFlag stop;
};

struct TreeCase
{
    const char* what;
    std::function<void(TempTree&)> make;
    uint64_t bytes; // of the files' contents
};

void PrintTo(const TreeCase& c, std::ostream* os)
{
    *os << c.what;
}

const TreeCase kTrees[] = {
    {"nested folders, empty files and files of several blocks",
     [](TempTree& t)
     {
         t.Folder("src/a/b/c");
         t.Folder("src/empty");
         t.File("src/a/zero", "");
         t.File("src/a/one", "1");
         t.File("src/a/b/mid", Pattern(100000, 1));
         t.File("src/a/b/c/big", Pattern(9u << 20, 2));
     },
     1 + 100000 + (9u << 20)},
    {"hostile names and links",
     [](TempTree& t)
     {
         t.File("src/-dash", "d");
         t.File("src/new\nline", "n");
         t.File("src/sp ace ", "s");
         t.File("src/\xc3\xa9t\xc3\xa9", Pattern(70000, 3));
         t.Link("src/link", "-dash");
         t.Link("src/dangling", "nowhere");
     },
     3 + 70000},
    {"a file with streams",
     [](TempTree& t)
     {
         t.File("src/s.txt", Pattern(5000, 4));
         t.Stream("src/s.txt", "meta", "value");
     },
     5000},
};

class CopyDirectTrees : public CopyDirect, public ::testing::WithParamInterface<TreeCase>
{
};

TEST_P(CopyDirectTrees, SameTreeAsACopyThatReadsAlong)
{
    const TreeCase& c = GetParam();
    c.make(t);
    t.Folder("read");
    ScriptedCopy reading;
    Setup(reading, "read");
    WalkAndCopy(reading, {t.Path("src")}, &stop, true);
    reading.CompleteFolders();
    CountingCopy direct;
    Setup(direct);
    WalkAndCopy(direct, {t.Path("src")}, &stop, false);
    direct.CompleteFolders();
    const auto expected = Listing(t.Path("read"));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Listing(t.Path("dst")), expected);
    EXPECT_EQ(direct.m_direct, c.bytes);
    EXPECT_EQ(direct.m_progress, c.bytes);
    EXPECT_EQ(direct.m_nCopiedBytes, reading.m_nCopiedBytes);
}

INSTANTIATE_TEST_SUITE_P(Trees, CopyDirectTrees, ::testing::ValuesIn(kTrees));

// Replacing goes through a temporary file and a rename, appending writes
// after the old bytes, and a move removes the source after the copy.
TEST_F(CopyDirect, OverwriteAppendAndMoveKeepTheirRules)
{
    const std::string a = Pattern(300000, 5), b = Pattern(200000, 6);
    t.File("src/a", a);
    t.File("src/b", b);
    t.File("dst/a", "old a");
    t.File("dst/b", "old b");
    CountingCopy copy;
    Setup(copy);
    copy.m_bKeepSource = false;
    copy.m_answers = {{CopyDataI::ToDoOverwrite, false}, {CopyDataI::ToDoAppend, false}};
    WalkAndCopy(copy, {t.Path("src/a"), t.Path("src/b")}, &stop, false);
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("dst")), (std::vector<std::string>{"a=" + a, "b=old b" + b}));
    EXPECT_EQ(copy.m_direct, a.size() + b.size());
    EXPECT_FALSE(t.Exists("src/a"));
    EXPECT_FALSE(t.Exists("src/b"));
}

// A refusal of the kernel's copy, at the start or partway, sends the rest
// through reads and writes: the copy is whole and nobody is asked.
TEST_F(CopyDirect, RefusalFallsBackToReadsAndWrites)
{
    const std::string big = Pattern(10u << 20, 7);
    for (int refuseAt : {1, 2})
    {
        SCOPED_TRACE(refuseAt);
        const std::string dst = "dst" + std::to_string(refuseAt);
        t.File("src/big", big);
        t.Folder(dst);
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt installed(&prompt);
        int writes = 0;
        ScopedFileFault fault([&](FileOp op, std::string_view)
                              { return op == FileOp::Write && ++writes == refuseAt ? EXDEV : 0; });
        CountingCopy copy;
        Setup(copy, dst.c_str());
        WalkAndCopy(copy, {t.Path("src/big")}, &stop, false);
        copy.CompleteFolders();
        EXPECT_TRUE(ReadAll(t.Path(dst + "/big")) == big);
        EXPECT_EQ(prompt.GetRequestCount(), 0u);
        EXPECT_LT(copy.m_direct, big.size());
        EXPECT_EQ(copy.m_progress, big.size());
    }
}

// A write error that stays is asked about once, as a copy through memory
// asks it, and the old target is kept.
TEST_F(CopyDirect, LastingWriteErrorIsAskedOnceAndKeepsTheOldTarget)
{
    t.File("src/f", Pattern(600000, 8));
    t.File("dst/f", "old");
    ScriptedErrorPrompt prompt{IDIGNORE};
    ScopedErrorPrompt installed(&prompt);
    ScopedFileFault fault([&](FileOp op, std::string_view)
                          { return op == FileOp::Write ? ENOSPC : 0; });
    CountingCopy copy;
    Setup(copy);
    copy.m_answers = {{CopyDataI::ToDoOverwrite, false}};
    WalkAndCopy(copy, {t.Path("src/f")}, &stop, false);
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("dst")), std::vector<std::string>{"f=old"});
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].operation, u"WriteFile");
    EXPECT_EQ(prompt.GetRequests()[0].code, ENOSPC);
}

// A source that shrinks under the copy is not kept as a whole copy, and a
// stop partway leaves no target; the sources stay.
TEST_F(CopyDirect, ShrunkSourceOrStopLeavesNoTarget)
{
    const std::string big = Pattern(12u << 20, 9);
    t.File("src/big", big);
    {
        bool cut = false;
        ScopedFileFault fault(
            [&](FileOp op, std::string_view)
            {
                if (op == FileOp::Read && !cut)
                {
                    cut = true;
                    (void)!::truncate(t.Path("src/big").c_str(), 1000);
                }
                return 0;
            });
        CountingCopy copy;
        Setup(copy);
        WalkAndCopy(copy, {t.Path("src/big")}, &stop, false);
        copy.CompleteFolders();
        EXPECT_TRUE(cut);
        EXPECT_TRUE(Listing(t.Path("dst")).empty());
    }
    t.File("src/big", big);
    CountingCopy copy;
    Setup(copy);
    copy.m_bKeepSource = false;
    copy.m_onBytes = [&] { stop.RequestStop(); };
    WalkAndCopy(copy, {t.Path("src/big")}, &stop, false);
    copy.CompleteFolders();
    EXPECT_LT(copy.m_direct, big.size());
    EXPECT_TRUE(Listing(t.Path("dst")).empty());
    EXPECT_TRUE(ReadAll(t.Path("src/big")) == big);
}
} // namespace
