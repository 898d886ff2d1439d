// List files: what a file's bytes read as, what a list writes, and files
// that are no list files at all.
#include "jobs/setup/ListFile.h"

#include "platform/Utf8.h"
#include "tests/jobs/setup/SetupTestData.h"
#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// Each text ends at its first NUL, so an entry that contains one has to be built with an explicit
// length instead.
std::vector<WString> W(std::initializer_list<const char16_t*> texts)
{
    std::vector<WString> out;
    for (const char16_t* t : texts)
        out.emplace_back(t);
    return out;
}

TEST(ListFile, BytesReadAsEntries)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<WString> entries;
    };
    // The mark at the start decides the decoding. Without it each byte is the character of the
    // same value, so D0 94 gives two characters; behind the mark the same bytes give the single
    // U+0414. A byte that is invalid there is kept as a lone surrogate, 0xDC00 plus the byte: FF
    // becomes DCFF.
    const Case cases[] = {
        {"empty file", "", {}},
        {"LF ends", "/a\n/b\n", W({u"/a", u"/b"})},
        {"CR LF ends", "/a\r\n/b\r\n", W({u"/a", u"/b"})},
        {"CR-only ends", "/a\r/b\r/c", W({u"/a", u"/b", u"/c"})},
        {"no end on the last line", "/a\n/b", W({u"/a", u"/b"})},
        {"comments and blank lines",
         "# hot paths\n\n   \n\t\n/a\n  # indented comment\n#\n/b\n",
         W({u"/a", u"/b"})},
        {"a # inside stays", "/a#b\n", W({u"/a#b"})},
        {"surrounding blanks", "  /my docs/x  \r\n\t/y\t\n", W({u"/my docs/x", u"/y"})},
        {"bytes 0x80-0xFF are one character each", "/caf\xE9\n/\x80\xFF\n",
         W({u"/caf\u00E9", u"/\u0080\u00FF"})},
        {"UTF-8 with its mark", "\xEF\xBB\xBF/\xD0\x94\xD0\xBE\xD0\xBA\r\n/b\r\n",
         W({u"/\u0414\u043E\u043A", u"/b"})},
        {"a mark alone", "\xEF\xBB\xBF", {}},
        {"without the mark UTF-8 is bytes", "/\xD0\x94\n", W({u"/\u00D0\u0094"})},
        {"invalid UTF-8 behind the mark", "\xEF\xBB\xBF/a\xFF\xFE\n",
         W({u"/a\xDCFF\xDCFE"})},
        {"a NUL is a character", std::string("/a\0b\n", 5), {WString(u"/a\0b", 4)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseListFile(c.bytes), c.entries) << c.what;
}

TEST(ListFile, WrittenListReadsBackEqual)
{
    struct Case
    {
        const char* what;
        std::vector<WString> entries;
        bool utf8;
    };
    // UTF-8 is chosen when the one-byte form could not be read back. That covers characters above
    // 0xFF and also a first entry starting with U+00EF U+00BB U+00BF: as single bytes these would
    // be EF BB BF, and the next load would take them for the mark and drop them.
    const Case cases[] = {
        {"plain paths", W({u"/home/a", u"/srv/b c"}), false},
        {"Latin-1 stays one byte each", W({u"/caf\u00E9", u"/\u00FF"}), false},
        {"Cyrillic needs UTF-8", W({u"/\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B",
                                    u"/plain"}),
         true},
        // A Linux name that is not valid UTF-8 comes as lone surrogates.
        {"a name that is not UTF-8", {Utf8ToWide("/data/\xE9t\xE9")}, true},
        {"a first entry that begins like the mark", W({u"\u00EF\u00BB\u00BFx", u"/b"}), true},
        {"nothing", {}, false},
    };
    for (const Case& c : cases)
    {
        TempTree t;
        const WString path = Utf8ToWide(t.Path("list.txt"));
        // Starts at a value that is not success, so the check for 0 proves that the call sets it.
        int error = -1;
        ASSERT_TRUE(WriteListFile(path, c.entries, error)) << c.what;
        EXPECT_EQ(error, 0);
        const std::string bytes = ReadBytes(t.Path("list.txt"));
        // rfind with position 0 can match only at the very start, so this asks whether the file
        // begins with the mark.
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0) == 0, c.utf8) << c.what;
        // The old entry must disappear: a read replaces the list and does not append to it.
        std::vector<WString> back{u"stale"};
        ASSERT_TRUE(ReadListFile(path, back)) << c.what;
        EXPECT_EQ(back, c.entries) << c.what;
    }
    // The one-byte form is exactly what older programs wrote.
    EXPECT_EQ(EncodeListFile(W({u"/a", u"/\u00E9"})), "/a\r\n/\xE9\r\n");
    // The name that is not UTF-8 is written as its own bytes.
    EXPECT_EQ(EncodeListFile({Utf8ToWide("/\xE9"), u"/\u0414"}),
              "\xEF\xBB\xBF/\xE9\r\n/\xD0\x94\r\n");
}

TEST(ListFile, LargeAndHostileFilesReadWithoutHarm)
{
    TempTree t;
    // One line of a megabyte, then a hundred thousand lines.
    std::string big(1 << 20, 'x');
    big.insert(0, "/");
    big += "\n";
    for (int i = 0; i < 100000; ++i)
        big += "/f" + std::to_string(i) + "\r\n";
    t.File("big.txt", big);
    std::vector<WString> entries;
    ASSERT_TRUE(ReadListFile(Utf8ToWide(t.Path("big.txt")), entries));
    ASSERT_EQ(entries.size(), 100001u);
    EXPECT_EQ(entries[0].size(), size_t(1 << 20) + 1);
    EXPECT_EQ(entries.back(), u"/f99999");

    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(66);
    std::string garbage(200000, '\0');
    for (char& c : garbage)
        c = char(random());
    // Random bytes: read as some lines, none holding a line end, which a
    // save writes and a load reads back the same.
    for (const std::string& bytes : {garbage, "\xEF\xBB\xBF" + garbage})
    {
        const std::vector<WString> entries = ParseListFile(bytes);
        for (const WString& entry : entries)
        {
            ASSERT_FALSE(entry.empty());
            EXPECT_EQ(entry.find_first_of(u"\r\n"), WString::npos);
        }
        EXPECT_EQ(ParseListFile(EncodeListFile(entries)), entries);
    }
}

TEST(ListFile, WhatIsNoListFileIsRefusedAndEmptiesTheList)
{
    // The folder is opened to other users, so that the refusal of secret.txt comes from the file's
    // own mode and not from the folder above it.
    TempTree t;
    ::chmod(t.Root().c_str(), 0755);
    t.Folder("dir");
    // Opening a FIFO for reading normally waits for a writer. None exists here, so the read must
    // refuse it without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0644), 0);
    t.File("secret.txt", "/a\n", 0600);
    // Sparse: larger than any list, and nothing written to the disk.
    t.File("huge.txt", "");
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_EQ(::truncate(t.Path("huge.txt").c_str(), off_t(kMaxListFileSize) + 1), 0);
    struct Case
    {
        const char* name;
        int error;
        bool asNobody;
    };
    const Case cases[] = {
        {"missing.txt", ENOENT, false}, {"dir", EISDIR, false},   {"fifo", EINVAL, false},
        {"huge.txt", EFBIG, false},     {"secret.txt", EACCES, true},
    };
    for (const Case& c : cases)
    {
        // An ordinary user owns the file and could read it with mode 0600, so all rights are taken
        // away. Root is not held back by mode bits, so there the refusal has to come from making
        // the call as nobody.
        if (c.asNobody && ::geteuid() != 0)
            ::chmod(t.Path(c.name).c_str(), 0);
        // All three start at the opposite of what is expected, so a call that left any of them
        // alone would fail the checks.
        std::vector<WString> entries{u"/kept?"};
        int error = 0;
        bool read = true;
        {
            // A pointer, because only some cases need it. The block ends its life right after the
            // read, before the results are checked.
            std::unique_ptr<FileCallsAsNobody> nobody;
            if (c.asNobody)
                nobody = std::make_unique<FileCallsAsNobody>();
            read = ReadListFile(Utf8ToWide(t.Path(c.name)), entries, error);
        }
        EXPECT_FALSE(read) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(entries.empty()) << c.name;
    }
}

TEST(ListFile, AFailedSaveKeepsTheOldFile)
{
    TempTree t;
    ::chmod(t.Root().c_str(), 0755);
    t.File("list.txt", "/old\r\n");
    const WString path = Utf8ToWide(t.Path("list.txt"));
    std::vector<WString> entries;
    // Each entry takes at least 12 characters and a line end, so the list comes to more than 60000
    // bytes, far above the 4096 allowed below.
    for (int i = 0; i < 5000; ++i)
        entries.push_back(u"/new/entry/" + Utf8ToWide(std::to_string(i)));

    // A disk that fills up midway.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with EFBIG instead, and WriteListFile has an error to report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int error = 0;
    // The result is kept and checked only after the limit and the handler are restored; both apply
    // to the whole process, including anything the test framework writes.
    const bool written = WriteListFile(path, entries, error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadBytes(t.Path("list.txt")), "/old\r\n");

    // A folder the user may not write in.
    if (::geteuid() != 0)
        ::chmod(t.Root().c_str(), 0555);
    {
        // Lives only for this one call, so that the folder's mode is set back under the test's own
        // user.
        FileCallsAsNobody nobody;
        EXPECT_FALSE(WriteListFile(path, entries, error));
    }
    ::chmod(t.Root().c_str(), 0755);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(ReadBytes(t.Path("list.txt")), "/old\r\n");

    // Nothing half-written is left beside it.
    int files = 0;
    // Only list.txt may remain. A temporary file left by either failed save would make the count
    // 2.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(t.Root()))
        ++files;
    EXPECT_EQ(files, 1);
}
} // namespace
