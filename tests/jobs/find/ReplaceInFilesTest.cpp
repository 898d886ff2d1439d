// Replace in Files over real files: the rewrite keeps each file's encoding,
// line ends and everything around the matches byte for byte; a file that
// cannot be changed safely stays as it was and is named; plain UTF-8 files
// come out as sed makes them; undo puts back what is unchanged since.
#include "jobs/find/ReplaceInFiles.h"

#include "jobs/find/FileText.h"
#include "jobs/find/TextReplacer.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempTree.h"
#include "tests/support/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace replace_in_files_test
{
namespace
{
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Encoders of the test's own, so the expected bytes do not come from the
// code under test.
std::string Utf8(const std::u16string& t)
{
    return WideToUtf8(t);
}
// Windows-1251 for ASCII and the basic Cyrillic letters.
std::string Cp1251(const std::u16string& t)
{
    std::string out;
    for (char16_t c : t)
        out += c < 0x80 ? char(c) : char(0xC0 + (c - 0x410));
    return out;
}

enum class Enc
{
    Utf8,
    Utf8Bom,
    Utf16Le,
    Utf16Be,
    Cp1251
};

std::string Encode(Enc e, const std::u16string& t)
{
    switch (e)
    {
    case Enc::Utf8:
        return Utf8(t);
    case Enc::Utf8Bom:
        return "\xEF\xBB\xBF" + Utf8(t);
    case Enc::Utf16Le:
        return Utf16FileBytes(t, false);
    case Enc::Utf16Be:
        return Utf16FileBytes(t, true);
    case Enc::Cp1251:
        return Cp1251(t);
    }
    return {};
}

std::u16string WithLineEnds(std::u16string t, bool crlf)
{
    if (!crlf)
        return t;
    std::u16string out;
    for (char16_t c : t)
    {
        if (c == u'\n')
            out += u'\r';
        out += c;
    }
    return out;
}

ReplaceInFilesOptions Options(const std::u16string& find, const std::u16string& with,
                              bool matchCase = false, bool wholeWord = false,
                              uint32_t kind = FIND_PLAIN_TEXT)
{
    ReplaceInFilesOptions o;
    o.request = FindReplaceRequest(find, with, matchCase, wholeWord, false, false, kind, false, 0);
    o.codePage = 1251;
    return o;
}

FileReplaceResult ReplaceOne(const std::string& path, const ReplaceInFilesOptions& o,
                             ReplaceUndo* undo = nullptr)
{
    TextReplacer r;
    EXPECT_TRUE(r.Prepare(o.request));
    return ReplaceInFile(path, r, o, undo);
}

TEST(ReplaceInFiles, KeepsEncodingLineEndsAndBytesAroundMatches)
{
    const std::u16string before = u"Первая строка: foo и Foo\nвторая FOO, food\nконец";
    const std::u16string after = u"Первая строка: мир и мир\nвторая мир, мирd\nконец";
    const struct
    {
        Enc enc;
        const char* name;
    } encodings[] = {{Enc::Utf8, "utf8"},       {Enc::Utf8Bom, "utf8bom"}, {Enc::Utf16Le, "utf16le"},
                     {Enc::Utf16Be, "utf16be"}, {Enc::Cp1251, "cp1251"}};
    TempTree tree;
    for (const auto& e : encodings)
        for (const bool crlf : {false, true})
        {
            SCOPED_TRACE(std::string(e.name) + (crlf ? " CRLF" : " LF"));
            const std::string file = tree.Path(std::string(e.name) + (crlf ? ".crlf" : ".lf"));
            tree.File(std::string(e.name) + (crlf ? ".crlf" : ".lf"),
                      Encode(e.enc, WithLineEnds(before, crlf)));
            const FileReplaceResult r = ReplaceOne(file, Options(u"foo", u"мир"));
            EXPECT_EQ(r.outcome, FileReplaceOutcome::Replaced) << WideToUtf8(r.reason);
            EXPECT_EQ(r.matches, 4u);
            EXPECT_EQ(Read(file), Encode(e.enc, WithLineEnds(after, crlf)));
        }
}

TEST(ReplaceInFiles, SameAsSedOnPlainUtf8)
{
    const std::string ascii = "alpha beta Alpha\r\nbetaalpha alpha-beta\nkey=42 other=7\n"
                              "baaac aa\n";
    // sed steps over the bytes of a character one by one after an empty
    // match: the empty-match case keeps to ASCII.
    const std::string text = ascii + "Ärger über alpha\n";
    const struct
    {
        std::u16string find, with;
        bool matchCase, wholeWord;
        uint32_t kind;
        const char* sed;
        bool ascii = false;
    } cases[] = {
        {u"alpha", u"omega", true, false, FIND_PLAIN_TEXT, "s/alpha/omega/g"},
        {u"alpha", u"omega", false, false, FIND_PLAIN_TEXT, "s/alpha/omega/gI"},
        {u"alpha", u"ω", true, true, FIND_PLAIN_TEXT, "s/\\balpha\\b/ω/g"},
        {u"über", u"unter", true, false, FIND_PLAIN_TEXT, "s/über/unter/g"},
        {u"{[a-z]+}={[0-9]+}", u"\\1:\\0", true, false, FIND_REGULAR_EXPRESSION,
         "s/\\([a-z]\\+\\)=\\([0-9]\\+\\)/\\2:\\1/g"},
        {u"a*", u"-", true, false, FIND_REGULAR_EXPRESSION, "s/a*/-/g", true},
        {u"be.a", u"[\\\\]", true, false, FIND_REGULAR_EXPRESSION, "s/be.a/[\\\\]/g"},
    };
    TempTree tree;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sed);
        const std::string ours = tree.Path("ours" + std::to_string(n));
        const std::string theirs = tree.Path("sed" + std::to_string(n));
        ++n;
        tree.File(ours.substr(tree.Root().size() + 1), c.ascii ? ascii : text);
        tree.File(theirs.substr(tree.Root().size() + 1), c.ascii ? ascii : text);
        // -z: the whole file is one line, as it is for the replace.
        ASSERT_EQ(RunCommand({"env", "LC_ALL=C.UTF-8", "sed", "-z", "-i", c.sed, theirs}), 0);
        ReplaceOne(ours, Options(c.find, c.with, c.matchCase, c.wholeWord, c.kind));
        EXPECT_EQ(Read(ours), Read(theirs));
    }
}

TEST(ReplaceInFiles, PassingOverBytesAgreesWithTheDecodedText)
{
    // Files are passed over when their bytes cannot hold the pattern; the
    // letters outside ASCII that fold to ASCII ones must not be missed.
    const std::u16string texts[] = {u"a Kelvin here", u"\u212Aelvin", u"\u0130nk ink",
                                    u"nothing", u"KELVIN"};
    TempTree tree;
    int n = 0;
    for (const std::u16string& t : texts)
        for (const std::u16string find : {u"kelvin", u"ink"})
        {
            SCOPED_TRACE(WideToUtf8(t) + " / " + WideToUtf8(find));
            const std::string name = "f" + std::to_string(n++);
            tree.File(name, Utf8(t));
            TextReplacer decoded;
            ASSERT_TRUE(decoded.Prepare(Options(find, u"x").request));
            std::u16string out;
            const uint64_t expected = decoded.Replace(t, out);
            EXPECT_EQ(ReplaceOne(tree.Path(name), Options(find, u"x")).matches, expected);
        }
}

TEST(ReplaceInFiles, EmptyMatchesEndOnALongText)
{
    TextReplacer r;
    ASSERT_TRUE(r.Prepare(FindReplaceRequest(u"x*", u"-", true, false, false, false,
                                             FIND_REGULAR_EXPRESSION, false, 0)));
    const std::u16string text(100000, u'b');
    std::u16string out;
    EXPECT_EQ(r.Replace(text, out), text.size() + 1);
    EXPECT_EQ(out.size(), 2 * text.size() + 1);
    // A result past the bound stops early and says so.
    EXPECT_GT(r.Replace(text, out, 1000), 0u);
    EXPECT_TRUE(r.Overflowed());
}

TEST(ReplaceInFiles, FilesThatCannotBeChangedSafelyStayAsTheyWere)
{
    TempTree tree;
    tree.Folder("t");
    const std::string utf8Bad = "\xEF\xBB\xBF" "foo \xC3\x28 foo";
    const std::string oddUtf16 = std::string("\xFF\xFE" "f\0o\0o\0!", 9);
    const std::string binary = std::string("foo\0bar foo", 11);
    const std::string utf32 = std::string("\xFF\xFE\0\0f\0\0\0", 8);
    tree.File("t/bad-utf8", utf8Bad);
    tree.File("t/odd-utf16", oddUtf16);
    tree.File("t/binary", binary);
    tree.File("t/utf32", utf32);
    tree.File("outside", "foo");
    tree.Link("t/link", tree.Path("outside"));
    tree.File("t/linked", "foo");
    ASSERT_EQ(::link(tree.Path("t/linked").c_str(), tree.Path("t/second-name").c_str()), 0);
    tree.File("t/cyrillic", Cp1251(u"foo Привет"));
    tree.File("t/big", "foo");
    tree.File("t/read-only", "foo", 0444);
    tree.File("t/binary-without", std::string("bar\0", 4));
    // Named only when they hold a match (or cannot be read to tell).
    const struct
    {
        const char* file;
        std::u16string with;
        const char* reason; // null: passed over without a word
    } cases[] = {
        {"t/bad-utf8", u"x", "not valid UTF-8"},
        {"t/odd-utf16", u"x", "not valid UTF-16 LE"},
        {"t/binary", u"x", "binary"},
        {"t/binary-without", u"x", nullptr},
        {"t/utf32", u"x", nullptr},
        {"t/link", u"x", nullptr},
        {"t", u"x", nullptr},
        {"t/linked", u"x", "hard links"},
        {"t/cyrillic", u"日本", "cannot be written in code page 1251"},
        {"t/missing", u"x", "no longer exists"},
        {"t/binary/inner.txt", u"x", "inside an archive"},
        {"t/big", std::u16string(100, u'x'), "would be larger"},
        {"t/read-only", u"x", "read-only file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = tree.Path(c.file);
        const std::string before = Read(path);
        ReplaceInFilesOptions o = Options(u"foo", c.with);
        o.maxFileBytes = 50;
        const FileReplaceResult r = ReplaceOne(path, o);
        EXPECT_EQ(r.outcome, c.reason ? FileReplaceOutcome::Skipped : FileReplaceOutcome::NoMatch);
        if (c.reason)
            EXPECT_NE(WideToUtf8(r.reason).find(c.reason), std::string::npos) << WideToUtf8(r.reason);
        EXPECT_EQ(Read(path), before);
    }
    EXPECT_EQ(Read(tree.Path("outside")), "foo");
    // Asked for, a binary file is replaced like any other.
    ReplaceInFilesOptions o = Options(u"foo", u"x");
    o.includeBinary = true;
    EXPECT_EQ(ReplaceOne(tree.Path("t/binary"), o).outcome, FileReplaceOutcome::Replaced);
    EXPECT_EQ(Read(tree.Path("t/binary")), std::string("x\0bar x", 7));
}

TEST(ReplaceInFiles, AFailedWriteLeavesTheOriginalAndNoTemporaryFile)
{
    TempTree tree;
    tree.Folder("d");
    tree.File("d/f.txt", "foo foo foo\n");
    const struct
    {
        const char* name;
        FileOp op;
        int error;
    } faults[] = {{"full disk", FileOp::Write, ENOSPC},
                  {"rename", FileOp::Rename, EIO},
                  {"read", FileOp::Read, EIO}};
    for (const auto& f : faults)
    {
        SCOPED_TRACE(f.name);
        ScopedFileFault fault([&](FileOp op, std::string_view) { return op == f.op ? f.error : 0; });
        const FileReplaceResult r = ReplaceOne(tree.Path("d/f.txt"), Options(u"foo", u"bar"));
        EXPECT_EQ(r.outcome, FileReplaceOutcome::Skipped);
        EXPECT_EQ(Read(tree.Path("d/f.txt")), "foo foo foo\n");
    }
    {
        // A real short write: the file may not grow past its size.
        FileSizeLimit limit(16);
        const FileReplaceResult r =
            ReplaceOne(tree.Path("d/f.txt"), Options(u"foo", u"a longer word"));
        EXPECT_EQ(r.outcome, FileReplaceOutcome::Skipped);
        EXPECT_NE(WideToUtf8(r.reason).find("unchanged"), std::string::npos);
    }
    EXPECT_EQ(Read(tree.Path("d/f.txt")), "foo foo foo\n");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tree.Path("d")))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST(ReplaceInFiles, KeepsModeOwnerAccessTimeAndStreams)
{
    TempTree tree;
    tree.File("f", "foo\n", 0640);
    const bool streams = tree.Stream("f", "note", "kept");
    const struct timespec times[2] = {{1000000000, 5}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("f").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(tree.Path("f").c_str(), 65534, 65534), 0);
    struct stat before;
    ASSERT_EQ(::stat(tree.Path("f").c_str(), &before), 0);

    EXPECT_EQ(ReplaceOne(tree.Path("f"), Options(u"foo", u"bar")).outcome,
              FileReplaceOutcome::Replaced);
    struct stat after;
    ASSERT_EQ(::stat(tree.Path("f").c_str(), &after), 0);
    EXPECT_EQ(Read(tree.Path("f")), "bar\n");
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_atim.tv_sec, 1000000000);
    EXPECT_NE(after.st_mtim.tv_sec, 1100000000);
    if (streams)
        EXPECT_TRUE(tree.HasStream("f", "note"));
}

TEST(ReplaceInFiles, AnOwnerThatCannotBeKeptSkipsTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another owner";
    TempTree tree;
    tree.Folder("open", 0777);
    ::chmod(tree.Root().c_str(), 0755);
    tree.File("open/f", "foo\n", 0666); // root's, writable by everyone
    FileCallsAsNobody nobody;
    const FileReplaceResult r = ReplaceOne(tree.Path("open/f"), Options(u"foo", u"bar"));
    EXPECT_EQ(r.outcome, FileReplaceOutcome::Skipped);
    EXPECT_NE(WideToUtf8(r.reason).find("owner"), std::string::npos) << WideToUtf8(r.reason);
    EXPECT_EQ(Read(tree.Path("open/f")), "foo\n");
}

TEST(ReplaceInFiles, AFileChangedAfterItWasReadIsNotOverwritten)
{
    TempTree tree;
    tree.File("f", "foo\n");
    RewriteSnapshot snapshot;
    RewriteFault fault;
    std::string bytes;
    ASSERT_TRUE(ReadForRewrite(tree.Path("f"), 1000, snapshot, bytes, fault));
    tree.File("f", "changed by someone else\n");
    EXPECT_FALSE(WriteRewrite(tree.Path("f"), snapshot, "bar\n", fault));
    EXPECT_EQ(fault.kind, RewriteFaultKind::Changed);
    EXPECT_EQ(Read(tree.Path("f")), "changed by someone else\n");
}

TEST(ReplaceInFiles, StopEndsAfterTheCurrentFileAndTheSummarySaysSo)
{
    TempTree tree;
    std::vector<std::string> paths;
    for (const char* name : {"a", "b", "c"})
    {
        tree.File(name, "foo foo\n");
        paths.push_back(tree.Path(name));
    }
    tree.File("bin", std::string("foo\0", 4));
    paths.insert(paths.begin() + 1, tree.Path("bin"));
    std::atomic<bool> stop{false};
    ReplaceInFilesOptions one = Options(u"foo", u"bar");
    one.threads = 1;
    const ReplaceAllSummary s = ReplaceInFiles(
        paths, one, nullptr, stop,
        [&](size_t done, uint64_t, const std::string&) { stop = done == 3; });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.filesDone, 3u);
    EXPECT_EQ(s.matches, 4u);
    EXPECT_EQ(Read(tree.Path("c")), "foo foo\n");
    EXPECT_EQ(WideToUtf8(FormatReplaceSummary(s)),
              "4 matches replaced in 2 files; 1 file skipped:\n" + tree.Path("bin") +
                  ": a binary file\nStopped: 3 of 4 files were looked at; the others are as they were.");
}

TEST(ReplaceInFiles, ManyFilesOnSeveralThreadsKeepTheirOrder)
{
    TempTree tree;
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i)
    {
        const std::string name = "f" + std::to_string(i);
        tree.File(name, i % 3 ? "foo " + name + " foo\n" : "nothing\n");
        paths.push_back(tree.Path(name));
    }
    std::atomic<bool> stop{false};
    size_t calls = 0;
    ReplaceInFilesOptions four = Options(u"foo", u"bar");
    four.threads = 4;
    const ReplaceAllSummary s =
        ReplaceInFiles(paths, four, nullptr, stop,
                       [&](size_t done, uint64_t, const std::string&) { calls = std::max(calls, done); });
    EXPECT_EQ(calls, paths.size());
    EXPECT_EQ(s.matches, 2u * 133);
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i)
        if (i % 3)
            expected.push_back(paths[size_t(i)]);
    EXPECT_EQ(s.changed, expected);
    EXPECT_EQ(Read(paths[1]), "bar f1 bar\n");
}

TEST(ReplaceInFiles, UndoPutsBackWhatIsUnchangedSince)
{
    TempTree tree;
    tree.File("a", "foo one\n", 0600);
    tree.File("b", Utf16FileBytes(u"foo two\r\n", false));
    tree.File("c", "foo three\n");
    std::atomic<bool> stop{false};
    {
        ReplaceUndo undo(tree.Path("undo"), 1 << 20);
        const ReplaceAllSummary s =
            ReplaceInFiles({tree.Path("a"), tree.Path("b"), tree.Path("c")},
                           Options(u"foo", u"bar"), &undo, stop, nullptr);
        EXPECT_EQ(s.changed.size(), 3u);
        ASSERT_TRUE(undo.IsAvailable());
        EXPECT_EQ(tree.Mode("undo") & 07777, 0700u);
        EXPECT_EQ(tree.Mode("undo/0") & 07777, 0600u);
        tree.File("c", "edited afterwards\n");
        std::vector<FileReplaceResult> notRestored;
        EXPECT_EQ(undo.UndoAll(notRestored), 2u);
        ASSERT_EQ(notRestored.size(), 1u);
        EXPECT_EQ(notRestored[0].path, tree.Path("c"));
        EXPECT_EQ(Read(tree.Path("a")), "foo one\n");
        EXPECT_EQ(Read(tree.Path("b")), Utf16FileBytes(u"foo two\r\n", false));
        EXPECT_EQ(Read(tree.Path("c")), "edited afterwards\n");
        EXPECT_FALSE(undo.IsAvailable());
    }
    // The kept copies go with the undo.
    EXPECT_FALSE(tree.Exists("undo"));
    {
        // Past the cap undo is not offered; the replace goes on.
        ReplaceUndo undo(tree.Path("undo"), 10);
        const ReplaceAllSummary s = ReplaceInFiles({tree.Path("a"), tree.Path("c")},
                                                   Options(u"e", u"3"), &undo, stop, nullptr);
        EXPECT_EQ(s.changed.size(), 2u);
        EXPECT_FALSE(undo.IsAvailable());
    }
}
} // namespace
} // namespace replace_in_files_test
