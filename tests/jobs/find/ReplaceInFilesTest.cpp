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
#include "tests/support/SmallDisks.h"
#include "tests/support/TempTree.h"
#include "tests/support/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace replace_in_files_test
{
namespace
{
// Binary mode keeps CR and NUL bytes as they are on disk. A path that cannot be opened gives an
// empty string, so comparing before and after also works for a missing file.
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
    // Holds for U+0410 to U+044F, which map in one run to 0xC0 to 0xFF: U+041F gives 0xC0 + 0x0F =
    // 0xCF. Letters outside that run, such as U+0451, would come out as wrong bytes, so the test
    // texts must not use them.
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
    // Not reached for the five values above; it gives the function a result on the path after the
    // switch.
    return {};
}

// The text must come with bare LF: "a\nb" becomes "a\r\nb", but a text that already has CRLF would
// get a second CR.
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

// By default a request ignores case and matches inside words; tests that compare counts depend on
// this. The code page is set here so that the Cyrillic files and the refusal naming 1251 do not
// rest on a default.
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
    // Prepare has to succeed before the replacer is handed on. The check is EXPECT and not ASSERT
    // because ASSERT returns without a value, which a function with a result cannot do.
    TextReplacer r;
    EXPECT_TRUE(r.Prepare(o.request));
    return ReplaceInFile(path, r, o, undo);
}

TEST(ReplaceInFiles, KeepsEncodingLineEndsAndBytesAroundMatches)
{
    // Four matches with case ignored and whole words off: foo, Foo, FOO and the start of food,
    // which leaves its d behind as "мирd". The Cyrillic around them shows whether the untouched
    // text survives being decoded and written back.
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
            // The name carries both the encoding and the line ends, so the ten combinations do not
            // overwrite each other.
            const std::string file = tree.Path(std::string(e.name) + (crlf ? ".crlf" : ".lf"));
            tree.File(std::string(e.name) + (crlf ? ".crlf" : ".lf"),
                      Encode(e.enc, WithLineEnds(before, crlf)));
            const FileReplaceResult r = ReplaceOne(file, Options(u"foo", u"мир"));
            EXPECT_EQ(r.outcome, FileReplaceOutcome::Replaced) << WideToUtf8(r.reason);
            EXPECT_EQ(r.matches, 4u);
            // The whole file is compared as bytes, which also covers a lost byte order mark, a
            // swapped byte order or a changed line end.
            EXPECT_EQ(Read(file), Encode(e.enc, WithLineEnds(after, crlf)));
        }
}

TEST(ReplaceInFiles, SameAsSedOnPlainUtf8)
{
    // The sample mixes CRLF and LF, capitals, a word joined to another (betaalpha) and one next to
    // a hyphen (alpha-beta), so that case and whole-word handling each change the result.
    const std::string ascii = "alpha beta Alpha\r\nbetaalpha alpha-beta\nkey=42 other=7\n"
                              "baaac aa\n";
    // sed steps over the bytes of a character one by one after an empty
    // match: the empty-match case keeps to ASCII.
    const std::string text = ascii + "Ärger über alpha\n";
    const struct
    {
        // The two sides write the same rule in different dialects. Here braces make a group and \0
        // is the first one, where sed counts from \1: "key=42" becomes "42:key" on both sides.
        // With a* the piece "baaac" becomes "-b-c-", an empty match before b and one after c
        // included.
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
        // Each program edits its own copy of the same bytes. sed runs under C.UTF-8, so that it
        // sees characters and not single bytes, whatever locale the tests are started in.
        const std::string ours = tree.Path("ours" + std::to_string(n));
        const std::string theirs = tree.Path("sed" + std::to_string(n));
        ++n;
        // File takes a name relative to the root, so the root and the slash after it are cut off
        // the full path.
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

TEST(ReplaceInFiles, AMatchAcrossTheBorderOfTwoReadPiecesIsFound)
{
    // Files are looked through a piece at a time before they are read
    // whole: a match that begins in one piece and ends in the next, or
    // stands at either end of the file, must not be passed over.
    const size_t piece = kRewritePieceBytes;
    // The bytes in the file can be longer than the pattern: the Kelvin sign takes three bytes in
    // UTF-8 and U+0130 takes two. The literal is split before "elvin" because the e would
    // otherwise be read as part of the hex escape.
    const struct
    {
        std::u16string find;
        bool matchCase;
        std::string match; // the bytes of the match in the file
    } patterns[] = {{u"needle", true, "needle"},
                    {u"needle", false, "nEEdLe"},
                    {u"needle", false, "NeedlE"},
                    {u"x_1", false, "X_1"},
                    {u"kelvin", false, "\xE2\x84\xAA" "elvin"},
                    {u"i", false, "\xC4\xB0"},
                    {u"z", true, "z"}};
    TempTree tree;
    int n = 0;
    for (const auto& p : patterns)
        for (const size_t at : {size_t(0), piece - p.match.size() - 1, piece - p.match.size(),
                                piece - p.match.size() + 1, piece - 1, piece, 2 * piece - 2,
                                3 * piece - p.match.size()})
        {
            // For a match of 6 bytes the offsets around the first border are piece - 7 (ends one
            // byte short of it), piece - 6 (ends right at it), piece - 5 (one byte over), piece -
            // 1 (one byte before it) and piece (begins there). The last two offsets do the same
            // for later pieces.
            SCOPED_TRACE(WideToUtf8(p.find) + " at " + std::to_string(at));
            std::string bytes(at, '.');
            bytes += p.match;
            // Some files end with the match, others go on.
            if (n % 2)
                bytes.append(piece / 2 + size_t(n), '.');
            // The counter is raised here, after its parity has decided whether this file goes on
            // past the match.
            const std::string name = "f" + std::to_string(n++);
            tree.File(name, bytes);
            const FileReplaceResult r =
                ReplaceOne(tree.Path(name), Options(p.find, u"#", p.matchCase));
            EXPECT_EQ(r.outcome, FileReplaceOutcome::Replaced);
            EXPECT_EQ(r.matches, 1u);
            // The expected bytes are cut by the length of the match in the file and not of the
            // pattern, so the two bytes of U+0130 give way to a single "#".
            std::string expected = bytes;
            expected.replace(at, p.match.size(), "#");
            EXPECT_EQ(Read(tree.Path(name)), expected);
        }
    // Without a match a large file is left as it was.
    const std::string none = std::string(2 * piece + 5, '.') + "needl";
    // The file ends in five of the six letters of "needle". A part of the pattern kept from one
    // piece to the next must not count as a match when the file ends.
    tree.File("none", none);
    EXPECT_EQ(ReplaceOne(tree.Path("none"), Options(u"needle", u"#")).outcome,
              FileReplaceOutcome::NoMatch);
    EXPECT_EQ(Read(tree.Path("none")), none);
}

TEST(ReplaceInFiles, ReplacingUtf8BytesGivesWhatTheDecodedTextGives)
{
    // Words next to letters of other scripts (and beyond U+FFFF), digits,
    // marks and the two letters that fold to ASCII ones.
    const std::u16string texts[] = {
        u"foo Foo FOO food afoo foo_ foo1 (foo)",
        u"éfoo fooé жfoo foo ж 日foo foo日 \U0001D400foo foo\U0001D400 \U0001F600foo",
        u"\u212Afoo foo \u0130 foo",
        u"nothing to see",
        u"foofoofoo",
    };
    const struct
    {
        // The replacements differ in length in UTF-8: none, one byte, three ASCII letters,
        // Cyrillic, and a character beyond U+FFFF that takes four bytes. Together with the texts
        // they show whether the copied stretches between matches are cut at the right bytes.
        std::u16string find, with;
        bool matchCase, wholeWord;
    } requests[] = {{u"foo", u"bar", true, false},   {u"foo", u"мир", false, false},
                    {u"foo", u"", true, true},       {u"foo", u"\U0001F600", false, true},
                    {u"oo", u"0", false, false},     {u"foo", u"x\xDC80", true, false},
                    {u"ф", u"x", true, false}};
    for (const auto& r : requests)
        for (const std::u16string& t : texts)
        {
            SCOPED_TRACE(WideToUtf8(r.find + u" -> " + r.with) + (r.matchCase ? " case" : "") +
                         (r.wholeWord ? " word" : "") + " in " + WideToUtf8(t));
            // The decoded replace is the reference. ReplaceUtf8 may decline a request by returning
            // false, and then its output is not looked at.
            TextReplacer replacer;
            ASSERT_TRUE(replacer.Prepare(FindReplaceRequest(r.find, r.with, r.matchCase,
                                                            r.wholeWord, false, false,
                                                            FIND_PLAIN_TEXT, false, 0)));
            std::u16string decoded;
            const uint64_t expected = replacer.Replace(t, decoded);
            // The buffer starts filled because ReplaceUtf8 appends to it; a call that cleared it
            // would lose "kept".
            std::string bytes = "kept";
            uint64_t count = 0;
            const bool direct = replacer.ReplaceUtf8(Utf8(t), bytes, count);
            // Only a non-ASCII pattern, a replacement with a lone surrogate
            // and the letters that fold to ASCII ones need the decoded text.
            const bool folds =
                !r.matchCase && t.find_first_of(u"\u212A\u0130") != std::u16string::npos;
            // A lone surrogate has no valid UTF-8 form, so a replacement that holds one cannot be
            // put into the bytes directly.
            const bool surrogate = r.with.find(u'\xDC80') != std::u16string::npos;
            EXPECT_EQ(direct, r.find != u"ф" && !surrogate && !folds);
            if (!direct)
                continue;
            // With no match nothing is appended, not even the unchanged text, so the buffer is
            // still "kept". With matches it holds the whole replaced text: "foofoofoo" with foo to
            // bar counts 3 and gives "keptbarbarbar".
            EXPECT_EQ(count, expected);
            EXPECT_EQ(bytes, "kept" + (expected ? Utf8(decoded) : std::string()));
        }
}

TEST(ReplaceInFiles, EmptyMatchesEndOnALongText)
{
    // x* matches the empty text before each b and once more at the end. A search that did not step
    // on after an empty match would stay at the same place for good.
    TextReplacer r;
    ASSERT_TRUE(r.Prepare(FindReplaceRequest(u"x*", u"-", true, false, false, false,
                                             FIND_REGULAR_EXPRESSION, false, 0)));
    const std::u16string text(100000, u'b');
    std::u16string out;
    // 100000 letters give 100001 empty matches, and the output is the letters plus one dash for
    // each match: 100000 + 100001 = 200001.
    EXPECT_EQ(r.Replace(text, out), text.size() + 1);
    EXPECT_EQ(out.size(), 2 * text.size() + 1);
    // A result past the bound stops early and says so.
    EXPECT_GT(r.Replace(text, out, 1000), 0u);
    // The count is above zero even when the output was cut, so Overflowed has to be asked before
    // the text is used.
    EXPECT_TRUE(r.Overflowed());
}

TEST(ReplaceInFiles, FilesThatCannotBeChangedSafelyStayAsTheyWere)
{
    TempTree tree;
    tree.Folder("t");
    // The mark says UTF-8, but 0xC3 opens a sequence of two bytes and 0x28 cannot continue it.
    // Both matches are plain to see, and still the file has to be left alone.
    const std::string utf8Bad = "\xEF\xBB\xBF" "foo \xC3\x28 foo";
    // Two bytes of mark and seven of text: the last character has one byte of its two. The length
    // is passed because the text holds NUL bytes, at which a plain literal would end.
    const std::string oddUtf16 = std::string("\xFF\xFE" "f\0o\0o\0!", 9);
    const std::string binary = std::string("foo\0bar foo", 11);
    // These first four bytes mark UTF-32 LE, and the first two alone are the mark of UTF-16 LE.
    const std::string utf32 = std::string("\xFF\xFE\0\0f\0\0\0", 8);
    tree.File("t/bad-utf8", utf8Bad);
    tree.File("t/odd-utf16", oddUtf16);
    tree.File("t/binary", binary);
    tree.File("t/utf32", utf32);
    // The target of the link lies outside the folder and holds a match, so a replace that followed
    // the link would show up in it.
    tree.File("outside", "foo");
    tree.Link("t/link", tree.Path("outside"));
    tree.File("t/linked", "foo");
    // A file put in place by a rename takes over one name and leaves the other with the old text.
    // Such a file is therefore named and skipped.
    ASSERT_EQ(::link(tree.Path("t/linked").c_str(), tree.Path("t/second-name").c_str()), 0);
    tree.File("t/cyrillic", Cp1251(u"foo Привет"));
    tree.File("t/big", "foo");
    tree.File("t/read-only", "foo", 0444);
    tree.File("t/binary-without", std::string("bar\0", 4));
    // Named only when they hold a match (or cannot be read to tell).
    const struct
    {
        // The reason is looked for as a part of the message, so the wording around it may change.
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
        // The row's path may be a folder or a name that does not exist; the content is read first
        // so that the same comparison serves all the rows.
        const std::string path = tree.Path(c.file);
        const std::string before = Read(path);
        ReplaceInFilesOptions o = Options(u"foo", c.with);
        // The files here are below 50 bytes, so the limit is met by results alone: in t/big three
        // bytes would become 100.
        o.maxFileBytes = 50;
        const FileReplaceResult r = ReplaceOne(path, o);
        EXPECT_EQ(r.outcome, c.reason ? FileReplaceOutcome::Skipped : FileReplaceOutcome::NoMatch);
        if (c.reason)
        {
            EXPECT_NE(WideToUtf8(r.reason).find(c.reason), std::string::npos) << WideToUtf8(r.reason);
        }
        EXPECT_EQ(Read(path), before);
    }
    EXPECT_EQ(Read(tree.Path("outside")), "foo");
    // Asked for, a binary file is replaced like any other.
    ReplaceInFilesOptions o = Options(u"foo", u"x");
    // The same file was refused above. With the option set, the matches on both sides of the NUL
    // are replaced and the NUL stays, so 11 bytes become 7.
    o.includeBinary = true;
    EXPECT_EQ(ReplaceOne(tree.Path("t/binary"), o).outcome, FileReplaceOutcome::Replaced);
    EXPECT_EQ(Read(tree.Path("t/binary")), std::string("x\0bar x", 7));
}

TEST(ReplaceInFiles, AFailedWriteLeavesTheOriginalAndNoTemporaryFile)
{
    // The file has a folder to itself, so that the count at the end sees a temporary file left
    // beside it.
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
        // The callback gives the error a call shall fail with, and 0 lets it go through. The fault
        // ends with each round, so the rounds do not add up.
        ScopedFileFault fault([&](FileOp op, std::string_view) { return op == f.op ? f.error : 0; });
        const FileReplaceResult r = ReplaceOne(tree.Path("d/f.txt"), Options(u"foo", u"bar"));
        EXPECT_EQ(r.outcome, FileReplaceOutcome::Skipped);
        EXPECT_EQ(Read(tree.Path("d/f.txt")), "foo foo foo\n");
    }
    {
        // A real short write: the file may not grow past its size.
        FileSizeLimit limit(16);
        // The file has 12 bytes and the result would have 3 * 13 + 3 = 42, past the limit of 16,
        // so the write breaks off partway with some bytes already on disk.
        const FileReplaceResult r =
            ReplaceOne(tree.Path("d/f.txt"), Options(u"foo", u"a longer word"));
        EXPECT_EQ(r.outcome, FileReplaceOutcome::Skipped);
        EXPECT_NE(WideToUtf8(r.reason).find("unchanged"), std::string::npos);
    }
    EXPECT_EQ(Read(tree.Path("d/f.txt")), "foo foo foo\n");
    // One regular file is the original; a second would be a temporary one that a failed round did
    // not remove.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tree.Path("d")))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

// Real file systems that refuse the rewrite: each file is named with the
// system's reason in the summary, stays as it was, and no temporary file is
// left beside it.
TEST(ReplaceInFiles, RefusalsOfRealFileSystemsSayTheSystemsReason)
{
    TempTree tree;
    tree.Folder("full");
    tree.Folder("ro");
    tree.Folder("fixed");
    // Mounting needs rights that a machine may not grant, and the test is then skipped with the
    // reason.
    SmallDisks disks;
    if (!disks.Enter())
        GTEST_SKIP() << disks.Why();
    // The disk has 64 KB and the file takes a little over 40 KB. The original fits, but there is
    // no room for a second copy beside it, so the write of the new content runs out of space.
    ASSERT_TRUE(disks.Mount(tree.Path("full"), 64 << 10));
    ASSERT_TRUE(disks.Mount(tree.Path("ro"), 64 << 10));
    const std::string text = std::string(40 << 10, 'a') + " foo\n";
    tree.File("full/f.txt", text);
    tree.File("ro/a.txt", "foo\n");
    tree.File("ro/b.txt", "foo foo\n");
    // Comes after both files are written, since nothing can be created on the disk afterwards.
    ASSERT_TRUE(disks.MakeReadOnly(tree.Path("ro")));
    tree.File("fixed/i.txt", "foo\n");
    // Not each file system or user can set this flag. When it fails, the file is left out of the
    // list, for it would be replaced like any other.
    const bool immutable = SmallDisks::SetImmutable(tree.Path("fixed/i.txt"), true);

    std::vector<std::string> paths = {tree.Path("full/f.txt"), tree.Path("ro/a.txt"),
                                      tree.Path("ro/b.txt")};
    if (immutable)
        paths.push_back(tree.Path("fixed/i.txt"));
    std::atomic<bool> stop{false};
    const ReplaceAllSummary s =
        ReplaceInFiles(paths, Options(u"foo", u"bar"), nullptr, stop, nullptr);
    // The flag has to be cleared again, since an immutable file cannot be deleted when the tree is
    // cleaned up. It is done before the checks, so that an ASSERT that ends the test does not skip
    // it.
    if (immutable)
        SmallDisks::SetImmutable(tree.Path("fixed/i.txt"), false);
    EXPECT_TRUE(s.changed.empty());
    ASSERT_EQ(s.skipped.size(), paths.size());
    // In the order of the paths; the fourth is reached when the immutable file is in the list. The
    // ASSERT on the sizes above keeps the loop from reading past the skipped files.
    const char* reasons[] = {"No space left on device", "Read-only file system",
                             "Read-only file system", "Operation not permitted"};
    const std::string summary = WideToUtf8(FormatReplaceSummary(s));
    for (size_t i = 0; i < paths.size(); ++i)
    {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(s.skipped[i].path, paths[i]);
        EXPECT_NE(summary.find(paths[i] + ": "), std::string::npos) << summary;
        EXPECT_NE(WideToUtf8(s.skipped[i].reason).find(reasons[i]), std::string::npos)
            << WideToUtf8(s.skipped[i].reason);
    }
    EXPECT_EQ(Read(tree.Path("full/f.txt")), text);
    EXPECT_EQ(Read(tree.Path("ro/b.txt")), "foo foo\n");
    EXPECT_EQ(Read(tree.Path("fixed/i.txt")), "foo\n");
    // The folder on the read-only disk holds two files and the others one, so a leftover in any of
    // them raises its count.
    for (const char* folder : {"full", "ro", "fixed"})
    {
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(tree.Path(folder)))
            entries += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(entries, std::string(folder) == "ro" ? 2 : 1) << folder;
    }
}

TEST(ReplaceInFiles, KeepsModeOwnerAccessTimeAndStreams)
{
    TempTree tree;
    tree.File("f", "foo\n", 0640);
    const bool streams = tree.Stream("f", "note", "kept");
    // The first entry is the access time, the second the modification time. They differ so that a
    // mix-up of the two would be seen.
    const struct timespec times[2] = {{1000000000, 5}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("f").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const bool root = ::geteuid() == 0;
    if (root)
    {
        // The owner is made another one than the process, for a new file would get the right owner
        // by itself otherwise. This needs root; without it the check of the ids still runs but
        // proves less.
        ASSERT_EQ(::chown(tree.Path("f").c_str(), 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(tree.Path("f").c_str(), &before), 0);

    EXPECT_EQ(ReplaceOne(tree.Path("f"), Options(u"foo", u"bar")).outcome,
              FileReplaceOutcome::Replaced);
    struct stat after;
    // The times are taken before the content is read, because reading the file can move its access
    // time.
    ASSERT_EQ(::stat(tree.Path("f").c_str(), &after), 0);
    EXPECT_EQ(Read(tree.Path("f")), "bar\n");
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_atim.tv_sec, 1000000000);
    // The modification time is the one thing here that must not be kept: the content did change,
    // and programs that watch the time have to notice.
    EXPECT_NE(after.st_mtim.tv_sec, 1100000000);
    // Checked where the stream could be made at the start, since some file systems have none.
    if (streams)
    {
        EXPECT_TRUE(tree.HasStream("f", "note"));
    }
}

TEST(ReplaceInFiles, AnOwnerThatCannotBeKeptSkipsTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another owner";
    TempTree tree;
    // Anyone may create files in the folder, so a temporary file can be written there. What stops
    // the replace is the owner and not a missing right to write.
    tree.Folder("open", 0777);
    ::chmod(tree.Root().c_str(), 0755);
    tree.File("open/f", "foo\n", 0666); // root's, writable by everyone
    // From here on the file calls have the rights of an ordinary user, who may write to the file
    // but cannot give a new one to root. Replacing it would change its owner without a word, so it
    // is skipped.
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
    // Reading and writing are two calls joined by the snapshot, which says what the file was when
    // it was read. The write compares it with the file as it is now and refuses on a difference.
    RewriteSnapshot snapshot;
    RewriteFault fault;
    std::string bytes;
    ASSERT_TRUE(ReadForRewrite(tree.Path("f"), 1000, snapshot, bytes, fault));
    // Stands for another program that saves the file between the two calls.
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
    // The order is now a, bin, b, c, so the skipped file is among the three that are done when the
    // stop comes.
    paths.insert(paths.begin() + 1, tree.Path("bin"));
    std::atomic<bool> stop{false};
    ReplaceInFilesOptions one = Options(u"foo", u"bar");
    // With one worker the files are done strictly in turn, so the stop takes hold at an exact
    // place. Three files are looked at, a and b give 2 matches each, and c keeps its text.
    one.threads = 1;
    const ReplaceAllSummary s = ReplaceInFiles(
        paths, one, nullptr, stop,
        [&](size_t done, uint64_t, const std::string&) { stop = done == 3; });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.filesDone, 3u);
    EXPECT_EQ(s.matches, 4u);
    EXPECT_EQ(Read(tree.Path("c")), "foo foo\n");
    // The whole text is compared: the skipped file counts among the files looked at (3 of 4) but
    // not among those with replacements (2).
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
        // Indexes that divide by 3 have no match. That is 67 of the 200, which leaves 133 files
        // with two matches each, 266 in all.
        const std::string name = "f" + std::to_string(i);
        tree.File(name, i % 3 ? "foo " + name + " foo\n" : "nothing\n");
        paths.push_back(tree.Path(name));
    }
    std::atomic<bool> stop{false};
    size_t calls = 0;
    ReplaceInFilesOptions four = Options(u"foo", u"bar");
    four.threads = 4;
    // The largest number seen is kept, so the check asks that the progress reached the last file
    // and not in what order the calls came.
    const ReplaceAllSummary s =
        ReplaceInFiles(paths, four, nullptr, stop,
                       [&](size_t done, uint64_t, const std::string&) { calls = std::max(calls, done); });
    EXPECT_EQ(calls, paths.size());
    EXPECT_EQ(s.matches, 2u * 133);
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i)
        if (i % 3)
            expected.push_back(paths[size_t(i)]);
    // The changed files are listed in the order of the input, whichever worker ended first.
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
        // The block ends the life of the undo, so that the check after it can see its folder gone.
        ReplaceUndo undo(tree.Path("undo"), 1 << 20);
        const ReplaceAllSummary s =
            ReplaceInFiles({tree.Path("a"), tree.Path("b"), tree.Path("c")},
                           Options(u"foo", u"bar"), &undo, stop, nullptr);
        EXPECT_EQ(s.changed.size(), 3u);
        ASSERT_TRUE(undo.IsAvailable());
        // The kept copies hold the contents of the user's files. The folder is open to its owner
        // alone, and the copy of a has the mode 0600 of a, so nobody gains access through the
        // undo.
        EXPECT_EQ(tree.Mode("undo") & 07777, 0700u);
        EXPECT_EQ(tree.Mode("undo/0") & 07777, 0600u);
        // This edit comes after the replace, and putting the old text back would destroy it. The
        // undo therefore restores two files and names this one as not restored.
        tree.File("c", "edited afterwards\n");
        std::vector<FileReplaceResult> notRestored;
        EXPECT_EQ(undo.UndoAll(notRestored), 2u);
        ASSERT_EQ(notRestored.size(), 1u);
        EXPECT_EQ(notRestored[0].path, tree.Path("c"));
        EXPECT_EQ(Read(tree.Path("a")), "foo one\n");
        EXPECT_EQ(Read(tree.Path("b")), Utf16FileBytes(u"foo two\r\n", false));
        EXPECT_EQ(Read(tree.Path("c")), "edited afterwards\n");
        // An undo can be used once; afterwards there is nothing left to put back.
        EXPECT_FALSE(undo.IsAvailable());
    }
    // The kept copies go with the undo.
    EXPECT_FALSE(tree.Exists("undo"));
    {
        // Past the cap undo is not offered; the replace goes on.
        ReplaceUndo undo(tree.Path("undo"), 10);
        // The old contents take 8 and 18 bytes against a cap of 10. The first alone would fit, but
        // an undo of part of the files is not offered, so it is unavailable as a whole.
        const ReplaceAllSummary s = ReplaceInFiles({tree.Path("a"), tree.Path("c")},
                                                   Options(u"e", u"3"), &undo, stop, nullptr);
        EXPECT_EQ(s.changed.size(), 2u);
        EXPECT_FALSE(undo.IsAvailable());
    }
}
TEST(ReplaceInFiles, UndoPutsBackModificationTimes)
{
    TempTree tree;
    tree.File("old", "foo in an old file\n");
    tree.File("new", "foo in a new one\n");
    // Times of whole seconds and of nanoseconds, far from now.
    const struct timespec oldTimes[2] = {{1000000000, 123456789}, {900000000, 987654321}};
    // The second entry of each pair is the modification time; the checks below compare that one.
    const struct timespec newTimes[2] = {{1600000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("old").c_str(), oldTimes, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("new").c_str(), newTimes, 0), 0);
    // Seconds and nanoseconds are returned together, so a time restored to the second alone would
    // not pass for the file "old".
    const auto modified = [&](const char* name)
    {
        struct stat st
        {
        };
        EXPECT_EQ(::stat(tree.Path(name).c_str(), &st), 0);
        return std::pair<int64_t, int64_t>(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    std::atomic<bool> stop{false};
    ReplaceUndo undo(tree.Path("undo"), 1 << 20);
    const ReplaceAllSummary s = ReplaceInFiles({tree.Path("old"), tree.Path("new")},
                                               Options(u"foo", u"bar"), &undo, stop, nullptr);
    ASSERT_EQ(s.changed.size(), 2u);
    // The replace itself gives the files the time of the change.
    EXPECT_NE(modified("old").first, 900000000);
    // Without this check an undo that restored nothing would pass too, had the replace left the
    // old times in place.
    EXPECT_NE(modified("new").first, 1500000000);
    std::vector<FileReplaceResult> notRestored;
    EXPECT_EQ(undo.UndoAll(notRestored), 2u);
    EXPECT_TRUE(notRestored.empty());
    EXPECT_EQ(Read(tree.Path("old")), "foo in an old file\n");
    EXPECT_EQ(modified("old"), std::make_pair(int64_t(900000000), int64_t(987654321)));
    EXPECT_EQ(modified("new"), std::make_pair(int64_t(1500000000), int64_t(0)));
}

// The files of a tree of every kind, each twice (under "one" and "many").
struct ReplaceTreeFixture
{
    std::vector<std::string> one, many; // the same files in both halves
    // Runs in step with one and many: the same index is the same file, with these bytes before any
    // replace.
    std::vector<std::string> originals;
    // For one half of the tree. Each round of eight kinds adds 2 + 1 + 1 + 2 + 1 = 7, and 120
    // files make 15 rounds, so 105.
    uint64_t matches = 0; // to be replaced
};

ReplaceTreeFixture MakeReplaceTree(const TempTree& tree)
{
    ReplaceTreeFixture f;
    // Two bytes short of a piece, so that a "foo" after it has two letters in the first piece and
    // one in the next.
    const std::string big = std::string(kRewritePieceBytes - 2, '-');
    for (int i = 0; i < 120; ++i)
    {
        // Seven folders and eight kinds have no common divisor, so the kinds do not settle in
        // fixed folders: within 56 files each folder gets each kind once.
        const std::string rel = "d" + std::to_string(i % 7) + "/f" + std::to_string(i);
        // The number makes the contents differ from file to file, so a result written to the wrong
        // file is noticed.
        const std::u16string id = u" " + Utf8ToWide(std::to_string(i)) + u" ";
        std::string bytes;
        mode_t mode = 0644;
        switch (i % 8)
        {
        case 0: // UTF-8, two matches
            bytes = Utf8(u"foo" + id + u"Привет foo\n");
            f.matches += 2;
            break;
        case 1: // CRLF, one match
            bytes = Utf8(WithLineEnds(u"a" + id + u"\nFOO\n", true));
            f.matches += 1;
            break;
        case 2: // UTF-16 LE, one match
            bytes = Utf16FileBytes(u"x" + id + u"foo\r\n", false);
            f.matches += 1;
            break;
        case 3: // no match
            bytes = Utf8(u"nothing" + id + u"here\n");
            break;
        case 4: // binary: skipped
            bytes = std::string("foo\0", 4) + std::to_string(i);
            break;
        case 5: // read-only: skipped
            bytes = "foo" + std::to_string(i);
            mode = 0444;
            break;
        case 6: // matches on both sides of the first piece's end
            bytes = big + "foo" + std::to_string(i) + big + "foo";
            f.matches += 2;
            break;
        case 7: // code page 1251
            bytes = Cp1251(u"Привет foo" + id);
            f.matches += 1;
            break;
        }
        // Both halves get the same bytes and mode, which lets one run be checked against the
        // other.
        for (const char* half : {"one/", "many/"})
        {
            tree.Folder(half + rel.substr(0, rel.find('/')));
            tree.File(half + rel, bytes, mode);
        }
        f.one.push_back(tree.Path("one/" + rel));
        f.many.push_back(tree.Path("many/" + rel));
        f.originals.push_back(bytes);
    }
    return f;
}

// The loop ends because "<root>" does not contain the root that is looked for; the root must not
// be empty, for an empty text is found again and again. Paths of the two halves become equal this
// way: both ".../one/d0/f0" and ".../many/d0/f0" turn into "<root>/d0/f0".
std::string WithoutRoot(std::string text, const std::string& root)
{
    for (size_t at; (at = text.find(root)) != std::string::npos;)
        text.replace(at, root.size(), "<root>");
    return text;
}

TEST(ReplaceInFiles, ConcurrentReplaceGivesWhatOneWorkerGives)
{
    TempTree tree;
    const ReplaceTreeFixture f = MakeReplaceTree(tree);
    // Shared by the three runs. It stays false through the first two and is set in the last, which
    // therefore has to come at the end.
    std::atomic<bool> stop{false};
    ReplaceInFilesOptions o = Options(u"foo", u"bar");

    o.threads = 1;
    // The run with one worker is the reference for both others; its half of the tree is not
    // touched again.
    const ReplaceAllSummary one = ReplaceInFiles(f.one, o, nullptr, stop, nullptr);
    EXPECT_EQ(one.matches, f.matches);

    // Several workers, with undo, the progress and the current file taken
    // as the dialog takes them.
    o.threads = 6;
    // Guards the list of started files, since workers may report a start at the same moment. The
    // progress callback takes no lock and changes plain variables, so the test relies on those
    // calls coming one at a time.
    std::mutex lock;
    std::vector<std::string> started;
    size_t lastDone = 0;
    bool doneGrew = true;
    {
        ReplaceUndo undo(tree.Path("undo"), 1 << 24);
        const ReplaceAllSummary many = ReplaceInFiles(
            f.many, o, &undo, stop,
            [&](size_t done, uint64_t, const std::string&)
            {
                // Each call has to bring exactly one more file than the last, so a number reported
                // twice, left out or out of order clears the flag for good.
                doneGrew = doneGrew && done == lastDone + 1;
                lastDone = done;
            },
            [&](const std::string& path)
            {
                std::lock_guard guard(lock);
                started.push_back(path);
            });
        EXPECT_TRUE(doneGrew);
        EXPECT_EQ(lastDone, f.many.size());
        // Workers start the files in no fixed order, so both lists are sorted. Equal lists then
        // mean that each file was started once and none was missed.
        std::sort(started.begin(), started.end());
        std::vector<std::string> all = f.many;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(started, all);

        EXPECT_EQ(many.matches, one.matches);
        EXPECT_EQ(many.filesDone, one.filesDone);
        EXPECT_FALSE(many.stopped);
        const std::string oneRoot = tree.Path("one"), manyRoot = tree.Path("many");
        // The order of the skipped files is part of the text, so this also shows that the result
        // does not depend on which worker was faster.
        EXPECT_EQ(WithoutRoot(WideToUtf8(FormatReplaceSummary(many, 1000)), manyRoot),
                  WithoutRoot(WideToUtf8(FormatReplaceSummary(one, 1000)), oneRoot));
        ASSERT_EQ(many.changed.size(), one.changed.size());
        for (size_t i = 0; i < one.changed.size(); ++i)
            EXPECT_EQ(WithoutRoot(many.changed[i], manyRoot), WithoutRoot(one.changed[i], oneRoot));
        for (size_t i = 0; i < f.one.size(); ++i)
            ASSERT_EQ(Read(f.many[i]), Read(f.one[i])) << f.many[i];

        // Undo all puts every file back.
        std::vector<FileReplaceResult> notRestored;
        // Puts the half back to its first state, which the run that is stopped below needs as its
        // start.
        EXPECT_EQ(undo.UndoAll(notRestored), many.changed.size());
        EXPECT_TRUE(notRestored.empty());
        for (size_t i = 0; i < f.many.size(); ++i)
            ASSERT_EQ(Read(f.many[i]), f.originals[i]) << f.many[i];
    }

    // Stopped midway: the files looked at are done, in the order given,
    // and the others are as they were.
    std::atomic<size_t> progressed{0};
    // The stop is asked for when 30 files are done, but workers that are in the middle of a file
    // finish it. The number done is thus at least 30 and not known exactly, and it is compared
    // with the last progress reported.
    const ReplaceAllSummary stopped = ReplaceInFiles(
        f.many, o, nullptr, stop,
        [&](size_t done, uint64_t, const std::string&)
        {
            progressed = done;
            if (done == 30)
                stop = true;
        });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.filesDone, progressed.load());
    EXPECT_GE(stopped.filesDone, 30u);
    EXPECT_LT(stopped.filesDone, f.many.size());
    size_t changedAt = 0;
    // Walks the input and the changed list side by side. The index moves on when the next changed
    // path is the current file; a path out of order would never be met, the index would stay
    // behind, and the check after the loop would fail.
    for (size_t i = 0; i < f.many.size(); ++i)
    {
        const bool changed =
            changedAt < stopped.changed.size() && stopped.changed[changedAt] == f.many[i];
        changedAt += changed ? 1 : 0;
        // A changed file must equal the result of the single worker, and any other its first
        // bytes. A file written but not listed, or listed but not written, fails here.
        EXPECT_EQ(Read(f.many[i]), changed ? Read(f.one[i]) : f.originals[i]) << f.many[i];
    }
    EXPECT_EQ(changedAt, stopped.changed.size());
    EXPECT_NE(WideToUtf8(FormatReplaceSummary(stopped))
                  .find("Stopped: " + std::to_string(stopped.filesDone) + " of 120 files"),
              std::string::npos);
}
} // namespace
} // namespace replace_in_files_test
