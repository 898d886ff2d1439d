#include "base/ByteStream.h"
#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"
#include "tests/support/HeldTemporary.h"
#include "tests/support/SmallDisks.h"
#include "tests/viewers/textview/TextFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace
{
constexpr uint64_t kWindow = FileBufferControl::kWindowSize;

struct Identity
{
    uint64_t inode = 0;
    int64_t mtime = 0;
    mode_t mode = 0;
    bool link = false;
};

Identity Look(const std::string& path)
{
    struct stat st;
    Identity id;
    if (::lstat(path.c_str(), &st) != 0)
        return id;
    id.link = S_ISLNK(st.st_mode);
    if (::stat(path.c_str(), &st) == 0)
    {
        id.inode = st.st_ino;
        id.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        id.mode = st.st_mode & 07777;
    }
    return id;
}

// Three edits over a document, applied to the model as well.
void EditThreePlaces(EditSequence& seq, std::string& model)
{
    const uint64_t size = model.size();
    ASSERT_TRUE(seq.Insert(10, "first", 5));
    model.insert(10, "first");
    ASSERT_TRUE(seq.Erase(size / 2, 7));
    model.erase(size_t(size / 2), 7);
    ASSERT_TRUE(seq.Replace(model.size() - 3, 2, "last!", 5));
    model.replace(model.size() - 3, 2, "last!");
}
} // namespace

// A file held whole is written anew beside itself and put in place: bytes
// exact, the mode kept with the owner's write bit, a symlink still a link,
// and the temporary names other saves still write left alone.
TEST(EditSequenceSave, OntoAFileHeldWhole)
{
    TempTree t;
    const std::string path = t.Path("doc.txt");
    const std::string original = PatternBytes(0, 5000);
    ASSERT_TRUE(WriteFileBytes(path, original, 0440));
    ASSERT_TRUE(WriteFileBytes(t.Path(".doc.txt.held01.tmp"), "keep1"));
    ASSERT_TRUE(WriteFileBytes(t.Path(".doc.txt.held02.tmp"), "keep2"));
    auto held1 = std::make_unique<HeldTemporary>(t.Path(".doc.txt.held01.tmp"));
    const HeldTemporary held2(t.Path(".doc.txt.held02.tmp"));
    t.Link("link.txt", "doc.txt");
    for (const char* name : {"doc.txt", "link.txt"})
    {
        SCOPED_TRACE(name);
        EditSequence seq;
        ASSERT_TRUE(seq.OpenFile(W(t.Path(name)), false));
        std::string model = ReadFileBytes(path);
        EditThreePlaces(seq, model);
        ASSERT_TRUE(seq.Save(W(t.Path(name))));
        EXPECT_EQ(ReadFileBytes(path), model);
        EXPECT_EQ(Look(path).mode, 0640u);
        EXPECT_TRUE(Look(t.Path("link.txt")).link);
        EXPECT_FALSE(seq.IsModified());
        EXPECT_TRUE(seq.CanUndo()); // the document still reads its own copy
        EXPECT_EQ(ReadFileBytes(t.Path(".doc.txt.held01.tmp")), "keep1");
        EXPECT_EQ(ReadFileBytes(t.Path(".doc.txt.held02.tmp")), "keep2");
        EXPECT_EQ(TemporariesIn(t.Root()).size(), 2u) << "another temporary stayed";
        EXPECT_TRUE(seq.Undo());
        EXPECT_TRUE(seq.IsModified());
        EXPECT_TRUE(Contents(seq) != model);
    }
    // One whose save died (nobody holds it) is taken over and gone after.
    held1.reset();
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    std::string model = ReadFileBytes(path);
    EditThreePlaces(seq, model);
    ASSERT_TRUE(seq.Save(W(path)));
    EXPECT_EQ(ReadFileBytes(path), model);
    EXPECT_FALSE(t.Exists(".doc.txt.held01.tmp"));
    EXPECT_EQ(ReadFileBytes(t.Path(".doc.txt.held02.tmp")), "keep2");
}

// A file the document still reads (larger than the window) is replaced
// through a temporary file; the undo history, which held spans of the old
// file, is emptied.
TEST(EditSequenceSave, OntoTheLargeFileItStillReads)
{
    TempTree t;
    const std::string path = t.Path("big.bin");
    ASSERT_TRUE(WritePatternFile(path, kWindow + 3 * 1024 * 1024));
    ::chmod(path.c_str(), 0604);
    const Identity before = Look(path);
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    std::string model = ReadFileBytes(path);
    EditThreePlaces(seq, model);
    ASSERT_TRUE(seq.Save(W(path)));
    EXPECT_TRUE(ReadFileBytes(path) == model);
    EXPECT_NE(Look(path).inode, before.inode);
    EXPECT_EQ(Look(path).mode, 0604u);
    EXPECT_TRUE(TemporariesIn(t.Root()).empty());
    EXPECT_FALSE(seq.CanUndo());
    EXPECT_FALSE(seq.CanRedo());
    EXPECT_FALSE(seq.IsModified());
}

// Thousands of short spans between long untouched runs: the short ones are
// gathered into large writes, the long ones copied, all in order.
TEST(EditSequenceSave, ManySmallEditsBetweenLongRuns)
{
    TempTree t;
    const std::string path = t.Path("big.bin");
    ASSERT_TRUE(WritePatternFile(path, kWindow + 3 * 1024 * 1024));
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    std::string model = ReadFileBytes(path);
    // Dense edits first, then a few far apart, each a short and a long run.
    for (uint64_t at = 100; at < 4 * 1024 * 1024; at += at < 2 * 1024 * 1024 ? 997 : 300000)
    {
        ASSERT_TRUE(seq.Replace(at, 3, "#####", 5));
        model.replace(size_t(at), 3, "#####");
    }
    const std::string copy = t.Path("copy.bin");
    ASSERT_TRUE(seq.Save(W(copy)));
    EXPECT_TRUE(ReadFileBytes(copy) == model);
}

// An unchanged document saved onto the file it reads, by any name of that
// file, writes nothing.
TEST(EditSequenceSave, UnchangedDocumentOntoItsOwnFileWritesNothing)
{
    TempTree t;
    t.Folder("sub");
    const std::string path = t.Path("big.bin");
    ASSERT_TRUE(WritePatternFile(path, kWindow + 1));
    t.Link("link.bin", "big.bin");
    ASSERT_EQ(::link(path.c_str(), t.Path("hard.bin").c_str()), 0);
    const Identity before = Look(path);
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    for (const std::string& name :
         {path, t.Path("link.bin"), t.Path("hard.bin"), t.Path("sub/../big.bin")})
    {
        EXPECT_TRUE(seq.Save(W(name))) << name;
        EXPECT_EQ(Look(path).inode, before.inode) << name;
        EXPECT_EQ(Look(path).mtime, before.mtime) << name;
    }
    EXPECT_TRUE(TemporariesIn(t.Root()).empty());
    // An edit undone again: nothing to undo, nothing written.
    ASSERT_TRUE(seq.Insert(0, "x", 1));
    ASSERT_TRUE(seq.Undo());
    EXPECT_TRUE(seq.Save(W(path)));
    EXPECT_EQ(Look(path).inode, before.inode);
}

// Every way a save can fail after the temporary file was made leaves the
// target as it was, no temporary file behind, and the document modified.
TEST(EditSequenceSave, FailuresKeepTheTarget)
{
    struct Case
    {
        const char* name;
        FileOp op;
        int error;
        int answer;
        uint64_t size;
    } cases[] = {
        {"write fails, file held whole", FileOp::Write, ENOSPC, IDCANCEL, 4000},
        {"write fails, file still read", FileOp::Write, ENOSPC, IDCANCEL, kWindow + 4000},
        {"attributes refused", FileOp::SetAttributes, EPERM, IDABORT, 4000},
        {"rename refused", FileOp::Rename, EACCES, IDCANCEL, kWindow + 4000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree t;
        const std::string path = t.Path("doc.bin");
        ASSERT_TRUE(WritePatternFile(path, c.size));
        const Identity before = Look(path);
        EditSequence seq;
        ASSERT_TRUE(seq.OpenFile(W(path), false));
        std::string model = ReadFileBytes(path);
        EditThreePlaces(seq, model);
        ScriptedErrorPrompt prompt{c.answer};
        ScopedErrorPrompt installed(&prompt);
        {
            ScopedFileFault fault([&](FileOp op, std::string_view)
                                  { return op == c.op ? c.error : 0; });
            EXPECT_FALSE(seq.Save(W(path)));
        }
        EXPECT_TRUE(ReadFileBytes(path) == PatternBytes(0, c.size));
        EXPECT_EQ(Look(path).inode, before.inode);
        EXPECT_TRUE(TemporariesIn(t.Root()).empty());
        EXPECT_TRUE(seq.IsModified());
        EXPECT_TRUE(Contents(seq) == model);
        ASSERT_GE(prompt.GetRequestCount(), 1u);
        EXPECT_EQ(prompt.GetRequests()[0].code, c.error);
        // Once the disk takes it, the same document saves.
        EXPECT_TRUE(seq.Save(W(path)));
        EXPECT_TRUE(ReadFileBytes(path) == model);
    }
}

// Real file systems that refuse the save (a full one, one mounted
// read-only, an immutable file): the box says the system's reason, the file
// keeps its bytes and no temporary file is left beside it.
TEST(EditSequenceSave, RefusalsOfRealFileSystemsSayTheSystemsReason)
{
    TempTree t;
    for (const char* folder : {"full", "ro", "fixed"})
        t.Folder(folder);
    SmallDisks disks;
    if (!disks.Enter())
        GTEST_SKIP() << disks.Why();
    ASSERT_TRUE(disks.Mount(t.Path("full"), 64 << 10));
    ASSERT_TRUE(disks.Mount(t.Path("ro"), 64 << 10));
    for (const char* folder : {"full", "ro", "fixed"})
        ASSERT_TRUE(WritePatternFile(t.Path(std::string(folder) + "/doc.bin"), 40000));
    ASSERT_TRUE(disks.MakeReadOnly(t.Path("ro")));
    const struct
    {
        const char* folder;
        int error;
        const char* reason;
    } cases[] = {{"full", ENOSPC, "No space left on device"},
                 {"ro", EROFS, "Read-only file system"},
                 {"fixed", EPERM, "Operation not permitted"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const std::string path = t.Path(std::string(c.folder) + "/doc.bin");
        const bool immutable = c.error == EPERM;
        if (immutable && !SmallDisks::SetImmutable(path, true))
        {
            std::printf("no immutable files here: that case is skipped\n");
            continue;
        }
        EditSequence seq;
        ASSERT_TRUE(seq.OpenFile(W(path), false));
        std::string model = ReadFileBytes(path);
        EditThreePlaces(seq, model);
        ScriptedErrorPrompt prompt{IDABORT, IDCANCEL, IDCANCEL};
        bool saved = true;
        {
            ScopedErrorPrompt installed(&prompt);
            saved = seq.Save(W(path));
        }
        if (immutable)
            SmallDisks::SetImmutable(path, false);
        EXPECT_FALSE(saved);
        ASSERT_GE(prompt.GetRequestCount(), 1u);
        const ErrorPromptRequest asked = prompt.GetRequests()[0];
        EXPECT_EQ(asked.code, c.error);
        EXPECT_NE(WideToUtf8(asked.text).find(c.reason), std::string::npos)
            << WideToUtf8(asked.text);
        EXPECT_NE(WideToUtf8(asked.text).find(path), std::string::npos) << WideToUtf8(asked.text);
        EXPECT_TRUE(ReadFileBytes(path) == PatternBytes(0, 40000));
        EXPECT_TRUE(TemporariesIn(t.Path(c.folder)).empty());
        EXPECT_TRUE(seq.IsModified());
    }
}

// A disk that fills midway (a file size limit on this process): the target
// keeps its bytes, no temporary file is left, the save fails and the
// document stays modified.
TEST(EditSequenceSave, FullDiskMidwayKeepsTheTarget)
{
    for (uint64_t size : {uint64_t(300000), kWindow + 300000})
    {
        SCOPED_TRACE(size);
        TempTree t;
        const std::string path = t.Path("doc.bin");
        ASSERT_TRUE(WritePatternFile(path, size));
        EditSequence seq;
        ASSERT_TRUE(seq.OpenFile(W(path), false));
        std::string model = ReadFileBytes(path);
        EditThreePlaces(seq, model);
        ScriptedErrorPrompt prompt{IDRETRY, IDCANCEL};
        ScopedErrorPrompt installed(&prompt);
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = size / 2;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = seq.Save(W(path));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(ReadFileBytes(path) == PatternBytes(0, size));
        EXPECT_TRUE(TemporariesIn(t.Root()).empty());
        EXPECT_TRUE(seq.IsModified());
        ASSERT_EQ(prompt.GetRequestCount(), 2u);
        EXPECT_EQ(prompt.GetRequests()[0].operation, u"WriteFile");
        EXPECT_EQ(prompt.GetRequests()[0].code, EFBIG);
    }
}

// The user frees space and answers Retry: the write that failed midway is
// made again from where it began, and the saved file is exact.
TEST(EditSequenceSave, RetryAfterAFullDiskWritesTheSameBytesAgain)
{
    TempTree t;
    const std::string path = t.Path("doc.bin");
    ASSERT_TRUE(WritePatternFile(path, 300000));
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    std::string model = ReadFileBytes(path);
    EditThreePlaces(seq, model);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    class FreeSpace : public IErrorPrompt
    {
    public:
        explicit FreeSpace(const rlimit& limit) : m_limit(limit) {}
        int Ask(const ErrorPromptRequest& request) override
        {
            m_asked.push_back(request.operation);
            ::setrlimit(RLIMIT_FSIZE, &m_limit);
            return IDRETRY;
        }
        std::vector<WString> m_asked;

    private:
        rlimit m_limit;
    } prompt(old);
    ScopedErrorPrompt installed(&prompt);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = seq.Save(W(path));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(ReadFileBytes(path) == model);
    ASSERT_EQ(prompt.m_asked.size(), 1u);
    EXPECT_EQ(prompt.m_asked[0], u"WriteFile");
}

TEST(EditSequenceSave, FolderOrDeviceTargetIsRefused)
{
    TempTree t;
    t.Folder("dir");
    EditSequence seq;
    ASSERT_TRUE(seq.OpenBytes("abc", 3, false));
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    EXPECT_FALSE(seq.Save(W(t.Path("dir"))));
    EXPECT_FALSE(seq.Save(u"/dev/null"));
    ASSERT_EQ(prompt.GetRequestCount(), 2u);
    EXPECT_EQ(prompt.GetRequests()[0].code, EISDIR);
    EXPECT_EQ(prompt.GetRequests()[1].code, EINVAL);
    EXPECT_FALSE(t.Exists("dir.~tmp"));
    // A new file is simply made.
    EXPECT_TRUE(seq.Save(W(t.Path("dir/new.txt"))));
    EXPECT_EQ(ReadFileBytes(t.Path("dir/new.txt")), "abc");
}

// Writing to a byte stream takes spans longer than a file window whole.
TEST(EditSequenceSave, WriteToAStreamTakesEverySpanWhole)
{
    TempTree t;
    const std::string path = t.Path("big.bin");
    ASSERT_TRUE(WritePatternFile(path, 2 * kWindow + 999));
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    std::string model = ReadFileBytes(path);
    EditThreePlaces(seq, model);
    MemoryOutStream out;
    EXPECT_TRUE(seq.WriteTo(&out));
    EXPECT_TRUE(std::string(out.GetData().begin(), out.GetData().end()) == model);
    EXPECT_FALSE(seq.WriteTo(nullptr));
}

// The file changes under an open document: what cannot be read any more
// reads as zeros, and a save then fails without leaving anything behind.
TEST(EditSequenceBadInput, FileChangedUnderAnOpenDocument)
{
    struct Case
    {
        const char* name;
        void (*change)(const std::string& path);
    } cases[] = {
        {"truncated", [](const std::string& p) { (void)!::truncate(p.c_str(), 1 << 20); }},
        {"deleted", [](const std::string& p) { ::unlink(p.c_str()); }},
        {"replaced by a smaller file",
         [](const std::string& p)
         {
             WriteFileBytes(p + ".new", std::string(3000, 'n'));
             ::rename((p + ".new").c_str(), p.c_str());
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree t;
        const std::string path = t.Path("big.bin");
        const uint64_t size = 2 * kWindow + 5000;
        ASSERT_TRUE(WritePatternFile(path, size));
        EditSequence seq;
        ASSERT_TRUE(seq.OpenFile(W(path), false));
        ASSERT_TRUE(seq.Insert(5, "x", 1));
        EXPECT_EQ(Contents(seq, 0, 4), PatternBytes(0, 4));
        c.change(path);
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt installed(&prompt);
        EXPECT_EQ(Contents(seq, kWindow + 100, 10), std::string(10, '\0'));
        EXPECT_EQ(Contents(seq, size - 10, 11), std::string(11, '\0'));
        EXPECT_EQ(seq.GetLength(), size + 1);
        EXPECT_FALSE(seq.Save(W(t.Path("copy.bin"))));
        EXPECT_FALSE(t.Exists("copy.bin"));
        EXPECT_FALSE(t.Exists("copy.bin.~tmp"));
    }
}

// Folders, FIFOs and character devices are refused at once (a FIFO without
// a writer would otherwise hold the open forever); an empty file is a
// document like any other.
TEST(EditSequenceBadInput, NonFilesAreRefusedAndAnEmptyFileOpens)
{
    TempTree t;
    t.Folder("dir");
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0644), 0);
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    for (const std::string& item :
         {t.Path("dir"), t.Path("fifo"), std::string("/dev/zero"), t.Path("missing")})
    {
        EditSequence seq;
        EXPECT_FALSE(seq.OpenFile(W(item), false)) << item;
        EXPECT_EQ(seq.GetLength(), 0u);
    }

    t.File("empty", "");
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(t.Path("empty")), false));
    EXPECT_EQ(seq.GetLength(), 0u);
    EXPECT_EQ(Contents(seq), "");
    ASSERT_TRUE(seq.Insert(0, "new", 3));
    ASSERT_TRUE(seq.Save(W(t.Path("empty"))));
    EXPECT_EQ(ReadFileBytes(t.Path("empty")), "new");
}

// As a user who may not read the file, or write in its folder: the open
// and the save are refused with the system's reason in the box. Run as
// "nobody" in a child process (root reads everything).
TEST(EditSequenceBadInput, PermissionDenied)
{
    TempTree t;
    ::chmod(t.Root().c_str(), 0755);
    t.Folder("locked", 0755);
    const std::string small = t.Path("locked/small.txt");
    const std::string large = t.Path("locked/large.bin");
    ASSERT_TRUE(WriteFileBytes(small, "secret", 0600));
    ASSERT_TRUE(WritePatternFile(large, kWindow + 10));
    ::chmod(large.c_str(), 0600);
    const passwd* nobody = ::getpwnam("nobody");
    const bool root = ::geteuid() == 0;
    if (root && !nobody)
        GTEST_SKIP() << "no user nobody";
    // Each check answers one bit; the child hands them back in its status.
    auto checks = [&]() -> int
    {
        int failed = 0;
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt installed(&prompt);
        for (const std::string& file : {small, large})
        {
            EditSequence seq;
            if (seq.OpenFile(W(file), false))
                failed |= 1;
        }
        if (prompt.GetRequestCount() != 2 || prompt.GetRequests()[0].code != EACCES ||
            prompt.GetRequests()[1].operation != u"CreateFile")
            failed |= 2;
        EditSequence seq;
        seq.OpenBytes("abc", 3, false);
        if (seq.Save(W(t.Path("locked/new.txt"))))
            failed |= 4;
        if (prompt.GetRequestCount() != 3 || prompt.GetRequests()[2].code != EACCES)
            failed |= 8;
        return failed;
    };
    if (!root)
    {
        ::chmod(small.c_str(), 0);
        ::chmod(large.c_str(), 0);
        ::chmod(t.Path("locked").c_str(), 0555);
        EXPECT_EQ(checks(), 0);
        ::chmod(t.Path("locked").c_str(), 0755);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(64);
        ::_exit(checks());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(t.Exists("locked/new.txt.~tmp"));
}
