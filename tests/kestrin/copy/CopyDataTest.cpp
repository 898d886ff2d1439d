// The copy hook's answers and guarantees: overwrite questions, moves,
// times, rights and streams carried over, error boxes, and the refusals
// that keep data safe.
#include "tests/kestrin/CopyFixture.h"

#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <tuple>
#include <sys/stat.h>

namespace
{
class CopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.Folder("src");
        t.Folder("dst");
    }
    void Setup(CopyDataI& copy, const char* from = "src", const char* to = "dst")
    {
        copy.SetFolderFrom(Utf8ToWide(t.Path(from)));
        copy.SetFolderTo(Utf8ToWide(t.Path(to)));
        copy.m_pStopEnum = &stop;
    }
    std::vector<std::string> Starts(std::initializer_list<const char*> rels)
    {
        std::vector<std::string> out;
        for (const char* r : rels)
            out.push_back(t.Path(r));
        return out;
    }

    TempTree t;
    StopFlag stop;
};

struct OverwriteCase
{
    const char* what;
    std::vector<std::pair<int32_t, bool>> answers;
    std::vector<std::string> expected; // listing of dst
    size_t asked;
    bool stopped;
    // When copied on several threads first, where that differs: new files
    // are in place before the first question.
    std::vector<std::string> expectedTrees = {};
};

void PrintTo(const OverwriteCase& c, std::ostream* os)
{
    *os << c.what;
}

const OverwriteCase kOverwriteCases[] = {
    {"yes, no, append",
     {{CopyDataI::ToDoOverwrite, false},
      {CopyDataI::ToDoSkip, false},
      {CopyDataI::ToDoAppend, false}},
     {"1.txt=new1", "2.txt=old2", "3.txt=old3new3", "4.txt=new4"},
     3,
     false},
    {"yes for all",
     {{CopyDataI::ToDoOverwrite, true}},
     {"1.txt=new1", "2.txt=new2", "3.txt=new3", "4.txt=new4"},
     1,
     false},
    {"no for all still copies a file whose target is missing",
     {{CopyDataI::ToDoSkip, true}},
     {"1.txt=old1", "2.txt=old2", "3.txt=old3", "4.txt=new4"},
     1,
     false},
    {"cancel ends the job",
     {{CopyDataI::ToDoOverwrite, false}, {CopyDataI::ToDoCancel, false}},
     {"1.txt=new1", "2.txt=old2", "3.txt=old3"},
     2,
     true,
     {"1.txt=new1", "2.txt=old2", "3.txt=old3", "4.txt=new4"}},
};

class CopyOverwrite : public CopyTest,
                      public ::testing::WithParamInterface<std::tuple<OverwriteCase, CopyDriver>>
{
};

TEST_P(CopyOverwrite, AnswersDecideEachTarget)
{
    const OverwriteCase& c = std::get<0>(GetParam());
    for (int i = 1; i <= 4; ++i)
        t.File("src/" + std::to_string(i) + ".txt", "new" + std::to_string(i));
    for (int i = 1; i <= 3; ++i)
        t.File("dst/" + std::to_string(i) + ".txt", "old" + std::to_string(i));
    ScriptedCopy copy;
    Setup(copy);
    copy.m_answers.assign(c.answers.begin(), c.answers.end());
    CopyWith(std::get<1>(GetParam()), copy,
             Starts({"src/1.txt", "src/2.txt", "src/3.txt", "src/4.txt"}), &stop);
    copy.CompleteFolders();
    // No temporary file is left behind either.
    const bool trees = std::get<1>(GetParam()) == CopyDriver::Trees;
    EXPECT_EQ(Listing(t.Path("dst")),
              trees && !c.expectedTrees.empty() ? c.expectedTrees : c.expected)
        << c.what;
    EXPECT_EQ(copy.m_asked.size(), c.asked) << c.what;
    EXPECT_EQ(stop.IsStopRequested(), c.stopped) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Answers, CopyOverwrite,
                         ::testing::Combine(::testing::ValuesIn(kOverwriteCases),
                                            ::testing::Values(CopyDriver::Walk,
                                                              CopyDriver::Trees)));

class CopyBothWays : public CopyTest, public ::testing::WithParamInterface<CopyDriver>
{
};

// A move removes each source only once its copy is complete at the target,
// read-only sources included, and leaves no emptied folder behind.
TEST_P(CopyBothWays, MoveRemovesEachSourceOnlyAfterItsCopyIsComplete)
{
    t.Folder("src/a/sub");
    t.File("src/a/x.txt", std::string(100000, 'x'));
    t.File("src/a/sub/ro.txt", "read-only", 0444);
    t.File("src/b.txt", "B");
    t.File("src/a/empty", "");
    const std::map<std::string, std::string> moved = {{"a/x.txt", std::string(100000, 'x')},
                                                      {"a/sub/ro.txt", "read-only"},
                                                      {"a/empty", ""},
                                                      {"b.txt", "B"}};
    std::vector<std::string> violations;
    std::vector<std::string> removed;
    const std::string srcRoot = t.Path("src") + "/";
    ScopedFileFault watch(
        [&](FileOp op, std::string_view name)
        {
            if (op != FileOp::RemoveFile || name.substr(0, srcRoot.size()) != srcRoot)
                return 0;
            const std::string rel(name.substr(srcRoot.size()));
            removed.push_back(rel);
            auto it = moved.find(rel);
            if (it == moved.end() || ReadAll(t.Path("dst/" + rel)) != it->second)
                violations.push_back(rel);
            return 0;
        });
    ScriptedCopy copy;
    Setup(copy);
    copy.m_bKeepSource = false;
    CopyWith(GetParam(), copy, Starts({"src/a", "src/b.txt"}), &stop);
    copy.CompleteFolders();
    EXPECT_TRUE(violations.empty()) << violations.front();
    EXPECT_EQ(removed.size(), moved.size());
    EXPECT_EQ(Listing(t.Path("src")), std::vector<std::string>{}) << "emptied folders go too";
    EXPECT_EQ(Listing(t.Path("dst")),
              (std::vector<std::string>{"a/", "a/empty=", "a/sub/", "a/sub/ro.txt=read-only",
                                        "a/x.txt=" + std::string(100000, 'x'), "b.txt=B"}));
    EXPECT_EQ(t.Mode("dst/a/sub/ro.txt") & 0777, 0444u);
    EXPECT_EQ(copy.m_nCopiedFiles, 4u);
    EXPECT_EQ(copy.m_nCopiedBytes, 100000u + 9 + 1);
}

// Permission bits, times and (for root) the owner of files and folders.
TEST_P(CopyBothWays, TimesModesAndOwnerAreCarriedOver)
{
    struct Item
    {
        const char* rel;
        mode_t mode;
        bool folder;
    };
    const Item items[] = {
        {"src/d", 0750, true},          {"src/d/plain.txt", 0640, false},
        {"src/d/tool", 0755, false},    {"src/d/ro.txt", 0444, false},
        {"src/d/setid", 04755, false},  {"src/d/inner", 0555, true},
        {"src/d/inner/f", 0600, false},
    };
    for (const Item& i : items)
        i.folder ? t.Folder(i.rel, 0755) : t.File(i.rel, i.rel, 0644);
    const bool root = ::geteuid() == 0;
    if (root)
    {
        ASSERT_EQ(::lchown(t.Path("src/d/plain.txt").c_str(), 1234, 5678), 0);
    }
    // Modes and times last, deepest first, so the folders keep theirs.
    const timespec when[2] = {{981158400, 0}, {981172800, 500}}; // 2001-02-03
    for (auto it = std::rbegin(items); it != std::rend(items); ++it)
    {
        ASSERT_EQ(::chmod(t.Path(it->rel).c_str(), it->mode), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, t.Path(it->rel).c_str(), when, AT_SYMLINK_NOFOLLOW), 0);
    }
    ScriptedCopy copy;
    Setup(copy);
    CopyWith(GetParam(), copy, Starts({"src/d"}), &stop);
    copy.CompleteFolders();
    for (const Item& i : items)
    {
        const std::string target = t.Path("dst/" + std::string(i.rel + 4));
        struct stat st;
        ASSERT_EQ(::lstat(target.c_str(), &st), 0) << target;
        EXPECT_EQ(st.st_mode & 07777, i.mode) << target;
        EXPECT_EQ(st.st_mtim.tv_sec, when[1].tv_sec) << target;
        EXPECT_EQ(st.st_mtim.tv_nsec, 500) << target;
        EXPECT_EQ(st.st_atim.tv_sec, when[0].tv_sec) << target;
    }
    if (root)
    {
        struct stat st;
        ASSERT_EQ(::lstat(t.Path("dst/d/plain.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, CopyBothWays,
                         ::testing::Values(CopyDriver::Walk, CopyDriver::Trees));

// Access lists go with the security mode: none of the source's in the
// default mode, the source's own in mode 1, folderTo's in mode 2.
TEST_F(CopyTest, AccessListsFollowTheSecurityMode)
{
    // A POSIX access list in its stored form: version 2, then (tag, perm, id)
    // entries: owner rw, user 1234 r, group r, mask r, other none.
    auto acl = [](uint32_t user)
    {
        std::string a("\x02\x00\x00\x00", 4);
        const struct
        {
            uint16_t tag, perm;
            uint32_t id;
        } entries[] = {{0x01, 6, 0xFFFFFFFF},
                       {0x02, 4, user},
                       {0x04, 4, 0xFFFFFFFF},
                       {0x10, 4, 0xFFFFFFFF},
                       {0x20, 0, 0xFFFFFFFF}};
        for (const auto& e : entries)
            a.append(reinterpret_cast<const char*>(&e), sizeof e);
        return a;
    };
    auto aclOf = [](const std::string& path)
    {
        std::string value(256, '\0');
        const ssize_t n =
            ::lgetxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size());
        value.resize(n < 0 ? 0 : size_t(n));
        return value;
    };
    t.File("src/f.txt", "F", 0640);
    if (::lsetxattr(t.Path("src/f.txt").c_str(), "system.posix_acl_access", acl(1234).data(),
                    acl(1234).size(), 0) != 0)
        GTEST_SKIP() << "no access lists here";
    ASSERT_EQ(::lsetxattr(t.Path("dst").c_str(), "system.posix_acl_access", acl(4321).data(),
                          acl(4321).size(), 0),
              0);
    struct Case
    {
        int32_t mode;
        std::string expected;
    };
    const Case cases[] = {{CopyDataI::SecurityDefault, ""},
                          {CopyDataI::SecuritySource, acl(1234)},
                          {CopyDataI::SecurityBaseTarget, acl(4321)}};
    for (const Case& c : cases)
    {
        ::unlink(t.Path("dst/f.txt").c_str());
        ScriptedCopy copy;
        Setup(copy);
        copy.m_nSecurityMode = c.mode;
        WalkAndCopy(copy, Starts({"src/f.txt"}), &stop);
        copy.CompleteFolders();
        EXPECT_EQ(ReadAll(t.Path("dst/f.txt")), "F") << c.mode;
        EXPECT_TRUE(aclOf(t.Path("dst/f.txt")) == c.expected) << c.mode;
    }
}

// An FTP target goes through the owner's four FTP operations; a move keeps
// a source whose upload failed.
TEST_F(CopyTest, FtpTargetsGoThroughTheOwner)
{
    class FtpCopy : public ScriptedCopy
    {
    public:
        bool ConnectFtp() override
        {
            m_calls.push_back("connect");
            return true;
        }
        bool CreateFtpFolders(const WString&, const WString& target) override
        {
            m_calls.push_back("folders " + WideToUtf8(target));
            return true;
        }
        bool OpenFtpFile() override
        {
            m_calls.push_back("open " + WideToUtf8(m_strFilePathTo));
            return true;
        }
        bool WriteFtp(uint32_t& size, const BYTE* bytes) override
        {
            if (WideToUtf8(m_strFilePathTo).find("bad") != std::string::npos)
                return false;
            m_uploaded[WideToUtf8(m_strFilePathTo)].append(reinterpret_cast<const char*>(bytes),
                                                           size);
            return true;
        }
        std::vector<std::string> m_calls;
        std::map<std::string, std::string> m_uploaded;
    };
    t.Folder("src/sub");
    t.File("src/sub/good.txt", "good");
    t.File("src/sub/bad.txt", "bad");
    FtpCopy copy;
    copy.SetFolderFrom(Utf8ToWide(t.Path("src")));
    copy.SetFolderTo(u"ftp://user@host/up");
    copy.m_pStopEnum = &stop;
    copy.m_bKeepSource = false;
    WalkAndCopy(copy, Starts({"src/sub/good.txt", "src/sub/bad.txt"}), &stop);
    copy.CompleteFolders();
    EXPECT_EQ(copy.m_uploaded,
              (std::map<std::string, std::string>{{"ftp://user@host/up/sub/good.txt", "good"}}));
    EXPECT_EQ(copy.m_calls, (std::vector<std::string>{"connect", "folders ftp://user@host/up/sub",
                                                      "open ftp://user@host/up/sub/good.txt",
                                                      "connect", "folders ftp://user@host/up/sub",
                                                      "open ftp://user@host/up/sub/bad.txt"}));
    EXPECT_EQ(Listing(t.Path("src")), (std::vector<std::string>{"sub/", "sub/bad.txt=bad"}));
    EXPECT_EQ(copy.m_nCopiedFiles, 1u);
}

// The error boxes: which call failed, with which box type, and what each
// answer does.
struct ErrorCase
{
    const char* what;
    FileOp op;       // the call made to fail
    const char* api; // the name the box shows
    UINT type;
    std::vector<int> answers;
    std::vector<std::string> expected; // listing of dst
    bool stopped;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.what;
}

const ErrorCase kErrorCases[] = {
    {"create, ignored: that file stays uncopied, the next is copied",
     FileOp::Open,
     "CreateFile",
     18,
     {IDIGNORE},
     {"2.txt=two"},
     false},
    {"create, aborted: the job stops", FileOp::Open, "CreateFile", 18, {IDABORT}, {}, true},
    {"create, retried: copied",
     FileOp::Open,
     "CreateFile",
     18,
     {IDRETRY},
     {"1.txt=one", "2.txt=two"},
     false},
    {"write, ignored: the file is given up, nothing half-written stays",
     FileOp::Write,
     "WriteFile",
     18,
     {IDIGNORE},
     {"2.txt=two"},
     false},
    {"times, retried: Retry/Cancel box",
     FileOp::SetTimes,
     "SetFileTime",
     21,
     {IDRETRY},
     {"1.txt=one", "2.txt=two"},
     false},
    {"times, cancelled: the copy stays",
     FileOp::SetTimes,
     "SetFileTime",
     21,
     {IDCANCEL},
     {"1.txt=one", "2.txt=two"},
     false},
    {"rights, ignored: the copy stays",
     FileOp::SetAttributes,
     "SetFileAttributes",
     18,
     {IDIGNORE},
     {"1.txt=one", "2.txt=two"},
     false},
};

class CopyErrors : public CopyTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(CopyErrors, EachAnswerDoesWhatItSays)
{
    const ErrorCase& c = GetParam();
    t.File("src/1.txt", "one");
    t.File("src/2.txt", "two");
    ScriptedErrorPrompt prompt;
    for (int a : c.answers)
        prompt.AddAnswer(a);
    ScopedErrorPrompt installed(&prompt);
    std::atomic<int> failures{1}; // the first such call fails once
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            // Opens: only the target's, which is made in its folder without
            // a name (the seam is asked with the name it is to take), or
            // under a temporary name beside it (".1.txt.XXXXXX.tmp").
            if (op != c.op ||
                (op == FileOp::Open && name != "1.txt" && !name.starts_with(".1.txt.")))
                return 0;
            return failures-- > 0 ? EIO : 0;
        });
    // A new copy is made with its source's rights where the umask lets it;
    // one that takes the others' bits leaves them to be set afterwards.
    const mode_t umask = ::umask(c.op == FileOp::SetAttributes ? 077 : 022);
    ScriptedCopy copy;
    Setup(copy);
    WalkAndCopy(copy, Starts({"src/1.txt", "src/2.txt"}), &stop);
    copy.CompleteFolders();
    ::umask(umask);
    EXPECT_EQ(Listing(t.Path("dst")), c.expected) << c.what;
    EXPECT_EQ(stop.IsStopRequested(), c.stopped) << c.what;
    const auto requests = prompt.GetRequests();
    ASSERT_EQ(requests.size(), 1u) << c.what;
    EXPECT_EQ(requests[0].operation, Utf8ToWide(c.api)) << c.what;
    EXPECT_EQ(requests[0].type, c.type) << c.what;
    EXPECT_EQ(requests[0].code, EIO) << c.what;
    EXPECT_EQ(WideToUtf8(requests[0].path), t.Path("dst/1.txt")) << c.what;
    EXPECT_EQ(Listing(t.Path("src")), (std::vector<std::string>{"1.txt=one", "2.txt=two"}));
}

INSTANTIATE_TEST_SUITE_P(Boxes, CopyErrors, ::testing::ValuesIn(kErrorCases));

// A failed overwrite leaves the old target as it was; in a move the source
// stays as well.
TEST_F(CopyTest, FailedOverwriteKeepsOldTargetAndSource)
{
    // Three writes of 256 KiB; the third fails.
    const std::string content(600000, 'n');
    t.File("src/big.txt", content);
    t.File("dst/big.txt", "old content");
    ScriptedErrorPrompt prompt{IDIGNORE};
    ScopedErrorPrompt installed(&prompt);
    int writes = 0;
    ScopedFileFault fault([&](FileOp op, std::string_view)
                          { return op == FileOp::Write && ++writes == 3 ? ENOSPC : 0; });
    ScriptedCopy copy;
    Setup(copy);
    copy.m_bKeepSource = false;
    copy.m_answers = {{CopyDataI::ToDoOverwrite, false}};
    WalkAndCopy(copy, Starts({"src/big.txt"}), &stop);
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("dst")), std::vector<std::string>{"big.txt=old content"});
    EXPECT_TRUE(ReadAll(t.Path("src/big.txt")) == content);
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].code, ENOSPC);
}

// Refusals that keep data safe: a file onto itself, a folder into its own
// subtree, two sources onto one target.
TEST_F(CopyTest, FileOntoItselfIsRefused)
{
    t.File("src/b.txt", "B");
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    ScriptedCopy copy;
    Setup(copy, "src", "src");
    copy.m_bKeepSource = false;
    copy.m_answers = {{CopyDataI::ToDoOverwrite, true}};
    WalkAndCopy(copy, Starts({"src/b.txt"}), &stop);
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("src")), std::vector<std::string>{"b.txt=B"});
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].code, EINVAL);
}

TEST_F(CopyTest, FolderIntoItsOwnSubtreeIsRefused)
{
    t.Folder("src/a/inner");
    t.File("src/a/x.txt", "X");
    t.Folder("src/b");
    t.File("src/b/y.txt", "Y");
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    ScriptedCopy copy;
    Setup(copy, "src", "src/a/inner");
    copy.m_bKeepSource = false;
    WalkAndCopy(copy, Starts({"src/a", "src/b"}), &stop);
    copy.CompleteFolders();
    // The refused folder is left whole; the other one is moved.
    EXPECT_EQ(Listing(t.Path("src")), (std::vector<std::string>{"a/", "a/inner/", "a/inner/b/",
                                                                "a/inner/b/y.txt=Y", "a/x.txt=X"}));
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].operation, u"CreateDirectoryEx");
}

TEST_F(CopyTest, TwoSourcesNeverLandOnOneTarget)
{
    t.Folder("src/p");
    t.Folder("src/q");
    t.File("src/p/same.txt", "from p");
    t.File("src/q/same.txt", "from q");
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    ScriptedCopy copy;
    Setup(copy);
    copy.m_nLayout = CopyDataI::LayoutMirrorContents;
    copy.m_bKeepSource = false;
    copy.m_nToDoTask = CopyDataI::ToDoOverwrite;
    copy.m_bForAll = true;
    WalkAndCopy(copy, Starts({"src/p", "src/q"}), &stop);
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("dst")), std::vector<std::string>{"same.txt=from p"});
    // A first-level folder of this layout is folderTo itself: it stays.
    EXPECT_EQ(Listing(t.Path("src")), (std::vector<std::string>{"p/", "q/", "q/same.txt=from q"}));
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].code, EEXIST);
}

// Names from a source (an archive item, an FTP listing) can never send a
// write outside the target folder.
TEST_F(CopyTest, HostileNamesStayInsideTheTarget)
{
    struct NameCase
    {
        int32_t layout;
        const char* full; // below the temporary folder
        const char* name;
    };
    const NameCase cases[] = {
        {CopyDataI::LayoutMirror, "src/arch.zip/../../../escape.txt", "escape.txt"},
        {CopyDataI::LayoutMirror, "elsewhere/arch.zip/x", "../escape.txt"},
        {CopyDataI::LayoutMirror, "elsewhere/arch.zip/x", "sub/../../escape.txt"},
        {CopyDataI::LayoutMirror, "elsewhere/arch.zip/x", ".."},
        {CopyDataI::LayoutMirrorContents, "src/arch.zip/../../escape.txt", "escape.txt"},
        {CopyDataI::LayoutMirrorContents, "src/x/./../../escape.txt", "escape.txt"},
    };
    for (const NameCase& c : cases)
    {
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt installed(&prompt);
        ScriptedCopy copy;
        Setup(copy);
        copy.m_nLayout = c.layout;
        WIN32_FIND_DATAW data;
        SetFindDataSize(data, 4);
        copy.CreateTargetFile(Utf8ToWide(t.Path(c.full)), Utf8ToWide(c.name), data, -1);
        uint32_t n = 4;
        copy.WriteData(n, reinterpret_cast<const BYTE*>("evil"));
        copy.CloseTargetFile();
        copy.CompleteFolders();
        EXPECT_EQ(Listing(t.Root()), (std::vector<std::string>{"dst/", "src/"}))
            << c.full << " " << c.name;
        ASSERT_EQ(prompt.GetRequestCount(), 1u) << c.full << " " << c.name;
        EXPECT_EQ(prompt.GetRequests()[0].code, EINVAL);
    }
    // A folder of such a name is refused with everything in it.
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    ScriptedCopy copy;
    Setup(copy);
    EXPECT_FALSE(copy.BeginFolder(Utf8ToWide(t.Path("src/arch.zip/../../escape"))));
    WIN32_FIND_DATAW data;
    copy.CreateTargetFile(Utf8ToWide(t.Path("src/arch.zip/../../escape/f")), u"f", data, -1);
    copy.CloseTargetFile();
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Root()), (std::vector<std::string>{"dst/", "src/"}));
    EXPECT_EQ(prompt.GetRequestCount(), 1u);
}

// A link in the target folder is never followed: one at the target name is
// replaced by the copy, one in place of a folder refuses the folder.
TEST_F(CopyTest, LinksInTheTargetAreNeverFollowed)
{
    t.Folder("elsewhere");
    t.File("elsewhere/victim.txt", "precious");
    t.Folder("src/a");
    t.File("src/a/x.txt", "X");
    t.File("src/b.txt", "B");
    t.Link("dst/b.txt", t.Path("elsewhere/victim.txt"));
    t.Link("dst/a", t.Path("elsewhere"));
    ScriptedErrorPrompt prompt{IDIGNORE, IDIGNORE};
    ScopedErrorPrompt installed(&prompt);
    ScriptedCopy copy;
    Setup(copy);
    copy.m_answers = {{CopyDataI::ToDoOverwrite, true}};
    WalkAndCopy(copy, Starts({"src/a", "src/b.txt"}), &stop);
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("elsewhere")), std::vector<std::string>{"victim.txt=precious"});
    EXPECT_EQ(Listing(t.Path("dst")),
              (std::vector<std::string>{"a->" + t.Path("elsewhere"), "b.txt=B"}));
    // Given up once, the folder is skipped with what is in it.
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].operation, u"CreateDirectoryEx");
    EXPECT_NE(prompt.GetRequests()[0].code, 0);
}
} // namespace

// What the volume reader uses: a target folder made on demand with the
// rights of its source folders, and blocks written at once.
TEST_F(CopyTest, TargetFoldersOnDemandAndImmediateBlocks)
{
    t.Folder("src/a/b", 0750);
    t.File("src/a/b/f.txt", "sector data");
    CopyDataI copy;
    Setup(copy);
    EXPECT_TRUE(
        copy.EnsureTargetFolder(Utf8ToWide(t.Path("src/a/b")), Utf8ToWide(t.Path("dst/a/b"))));
    EXPECT_TRUE(
        copy.EnsureTargetFolder(Utf8ToWide(t.Path("src/a/b")), Utf8ToWide(t.Path("dst/a/b"))))
        << "an existing folder is fine";
    WIN32_FIND_DATAW data;
    ASSERT_TRUE(GetFindData(Utf8ToWide(t.Path("src/a/b/f.txt")), data));
    copy.CreateTargetFile(Utf8ToWide(t.Path("src/a/b/f.txt")), u"f.txt", data, -1);
    uint32_t n = 11;
    EXPECT_EQ(copy.WriteSectorsAsync(n, reinterpret_cast<const BYTE*>("sector data")), nullptr);
    EXPECT_EQ(n, 11u);
    EXPECT_TRUE(copy.CloseTargetFile());
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("dst")),
              (std::vector<std::string>{"a/", "a/b/", "a/b/f.txt=sector data"}));
    struct stat st;
    ASSERT_EQ(::stat(t.Path("dst/a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}
