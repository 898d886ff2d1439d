/*
 * Checks the functions that ask the file system about paths and turn user input into usable
 * folders, working on real files in a temporary tree and on a local SMB server. TempTree builds
 * the items under byte names, W converts their paths to the WString that the queries take, and the
 * answers are compared with tables. Several functions are asked about the same path, because
 * existence, attributes, size and find data must agree. Tests of streams and SMB shares skip, or
 * leave out cases, where the system does not support them. The current folder and the stream
 * function pointers belong to the whole process, so a test that changes them has to put them back.
 */
#include "base/FileQueries.h"

#include "base/SystemProbes.h"
#include "platform/FileTimes.h"
#include "platform/SmbSession.h"
#include "platform/Utf8.h"
#include "tests/support/SmbServer.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

namespace
{
// Turns the byte paths of TempTree into the UTF-16 strings that the functions under test take.
WString W(const std::string& s)
{
    return Utf8ToWide(s);
}
} // namespace

TEST(FileQueries, ExistenceAndAttributes)
{
    TempTree t;
    // Streams are kept as user extended attributes, which not all file systems allow, so the
    // stream case joins the table only where they work. The case of the absent stream holds either
    // way.
    const bool streams = t.SupportsStreams();
    t.File("f.txt", "12345");
    t.File("ro.txt", "", 0444);
    t.Folder("dir");
    t.Link("link", "dir");
    t.Link("dangling", "nowhere");
    t.Link("loop1", "loop2");
    t.Link("loop2", "loop1");
    if (streams)
        t.Stream("f.txt", "s", "stream!");

    struct Case
    {
        std::string path;
        bool exists;
        DWORD attributes; // INVALID_FILE_ATTRIBUTES when missing
    };
    // The values are compared whole, so NORMAL must stand alone and a read-only file must not
    // carry it. A link is reported as itself, which is why a dangling or looping one exists, while
    // a path that leads through the loop does not.
    std::vector<Case> cases = {
        {t.Path("f.txt"), true, FILE_ATTRIBUTE_NORMAL},
        {t.Path("ro.txt"), true, FILE_ATTRIBUTE_READONLY},
        {t.Path("dir"), true, FILE_ATTRIBUTE_DIRECTORY},
        {t.Path("dir/"), true, FILE_ATTRIBUTE_DIRECTORY},
        {t.Path("link"), true, FILE_ATTRIBUTE_REPARSE_POINT},
        {t.Path("link/"), true, FILE_ATTRIBUTE_DIRECTORY}, // the separator looks through
        {t.Path("dangling"), true, FILE_ATTRIBUTE_REPARSE_POINT},
        {t.Path("loop1"), true, FILE_ATTRIBUTE_REPARSE_POINT},
        {t.Path("loop1/x"), false, INVALID_FILE_ATTRIBUTES},
        {t.Path("missing"), false, INVALID_FILE_ATTRIBUTES},
        {t.Path("f.txt:nostream"), false, INVALID_FILE_ATTRIBUTES},
        {"", false, INVALID_FILE_ATTRIBUTES},
        {"ftp://127.0.0.1/x", false, INVALID_FILE_ATTRIBUTES},
        // Nothing listens on port 1: the share's server cannot be reached.
        {"smb://127.0.0.1:1/share", false, INVALID_FILE_ATTRIBUTES},
    };
    if (streams)
        cases.push_back({t.Path("f.txt:s"), true, FILE_ATTRIBUTE_NORMAL});
    for (const auto& c : cases)
    {
        EXPECT_EQ(PathExists(W(c.path)), c.exists) << c.path;
        EXPECT_EQ(PathFileExistsLong(W(c.path)), c.exists) << c.path;
        EXPECT_EQ(GetFileAttributesLong(W(c.path)), c.attributes) << c.path;
        // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be
        // ruled out before that bit is tested.
        EXPECT_EQ(IsFolder(W(c.path)), c.attributes != INVALID_FILE_ATTRIBUTES &&
                                           (c.attributes & FILE_ATTRIBUTE_DIRECTORY))
            << c.path;
    }
}

TEST(FileQueries, ItemsOfSmbSharesAreAskedOfTheirServer)
{
    const std::string reason = SmbServer::Unavailable();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    ScopedSmbSession session;
    SmbServer server;
    server.Folder("pub/dir");
    server.File("pub/dir/f.txt", "12345");
    server.Folder("locked");
    ASSERT_TRUE(server.Start({{"pub", "pub"}, {"locked", "locked", SmbServer::TestUser()}}))
        << server.Log();
    // The cases append item names straight to this address, so it has to end in a separator.
    const std::string pub = server.Address("pub");

    struct Case
    {
        std::string path;
        DWORD attributes;
        uint64_t size;
    };
    const Case cases[] = {
        {pub + "dir/f.txt", FILE_ATTRIBUTE_NORMAL, 5},
        {pub + "dir", FILE_ATTRIBUTE_DIRECTORY, 0},
        {pub + "dir/", FILE_ATTRIBUTE_DIRECTORY, 0},
        {pub, FILE_ATTRIBUTE_DIRECTORY, 0},
        {pub + "missing", INVALID_FILE_ATTRIBUTES, 0},
        // A share the guest may not open, and a server (not an item of a share).
        {server.Address("locked"), INVALID_FILE_ATTRIBUTES, 0},
        {server.Address(), INVALID_FILE_ATTRIBUTES, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const bool exists = c.attributes != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(PathExists(W(c.path)), exists);
        EXPECT_EQ(GetFileAttributesLong(W(c.path)), c.attributes);
        // Folders and missing items both have size 0, so a size of 0 says nothing about existence.
        EXPECT_EQ(GetFileSize64(W(c.path)), c.size);
        WIN32_FIND_DATAW data;
        EXPECT_EQ(GetFindData(W(c.path), data), exists);
    }
    WIN32_FIND_DATAW data;
    ASSERT_TRUE(GetFindData(W(pub + "dir/f.txt"), data));
    EXPECT_EQ(WString(data.cFileName), u"f.txt");
    struct stat st;
    ASSERT_EQ(::stat(server.Path("pub/dir/f.txt").c_str(), &st), 0);
    // The time that came through the server must equal the one read straight from its disk, once
    // both are counted in FILETIME units.
    EXPECT_EQ(FileTimeToU64(data.ftLastWriteTime), TimespecToFileTime(st.st_mtim));
}

TEST(FileQueries, FindDataOfItemsRootAndStreams)
{
    TempTree t;
    t.File("f.txt", "12345");
    WIN32_FIND_DATAW data;
    ASSERT_TRUE(GetFindData(W(t.Path("f.txt")), data));
    EXPECT_EQ(WString(data.cFileName), u"f.txt");
    EXPECT_EQ(FindDataSize(data), 5u);

    // The root has no last name part to report, so its find data carries "." instead.
    ASSERT_TRUE(GetFindData(u"/", data));
    EXPECT_EQ(WString(data.cFileName), u".");
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_STREAM_ITEM, 0u);
    EXPECT_FALSE(GetFindData(W(t.Path("missing")), data));

    if (!t.SupportsStreams())
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    t.Stream("f.txt", "s", "stream!");
    // The structure is zeroed and then given a one-letter name, so that a query which wrote to
    // cFileName would show.
    WIN32_FIND_DATAW stream{};
    stream.cFileName[0] = u'k';
    ASSERT_TRUE(GetFindData(W(t.Path("f.txt:s")), stream));
    EXPECT_EQ(stream.dwFileAttributes, FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_STREAM_ITEM);
    EXPECT_EQ(FindDataSize(stream), 7u);
    EXPECT_EQ(WString(stream.cFileName), u"k"); // the name is left as it was
    WIN32_FIND_DATAW file;
    ASSERT_TRUE(GetFindData(W(t.Path("f.txt")), file));
    // A stream has no time of its own and reports that of the file that holds it.
    EXPECT_EQ(FileTimeToU64(stream.ftLastWriteTime), FileTimeToU64(file.ftLastWriteTime));

    // A real file of the full name wins over the stream.
    t.File("f.txt:s", "real file");
    // The stream "s" is still there with its 7 bytes, so a size of 9 can only come from the new
    // file.
    ASSERT_TRUE(GetFindData(W(t.Path("f.txt:s")), stream));
    EXPECT_EQ(stream.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(FindDataSize(stream), 9u);
    EXPECT_EQ(GetFileSize64(W(t.Path("f.txt:s"))), 9u);
}

TEST(FileQueries, SizesNeverCreateFiles)
{
    TempTree t;
    t.File("f", std::string(3000, 'x'));
    t.Folder("d");
    t.Link("l", "f");
    EXPECT_EQ(GetFileSize64(W(t.Path("f"))), 3000u);
    EXPECT_EQ(GetFileSize64(W(t.Path("d"))), 0u);
    // The link is not followed: its target has 3000 bytes, yet the answer is 0.
    EXPECT_EQ(GetFileSize64(W(t.Path("l"))), 0u);
    EXPECT_EQ(GetFileSize64(W(t.Path("missing"))), 0u);
    EXPECT_FALSE(t.Exists("missing"));
    // Asking for a stream of a missing file must not create that file as a side effect.
    EXPECT_EQ(GetFileSize64(W(t.Path("d/missing:s"))), 0u);
    EXPECT_FALSE(t.Exists("d/missing"));
    if (t.SupportsStreams())
    {
        t.Stream("f", "alt", std::string(70, 'a'));
        EXPECT_EQ(GetFileSize64(W(t.Path("f:alt"))), 70u);
    }
}

TEST(FileQueries, OddNamesRoundTrip)
{
    TempTree t;
    // The bytes FF and C0 never occur in valid UTF-8, so the first name shows that conversion to
    // UTF-16 and back loses nothing. The others hold characters that could be taken for a
    // separator, a stream mark or the end of a line.
    const std::string names[] = {"bad\xFF\xC0name", "new\nline", "back\\slash", "co:lon",
                                 "tab\tand space "};
    for (const auto& n : names)
        t.File(n, "abc");
    WString listed;
    ASSERT_TRUE(GetFolderItemNames(W(t.Root()), listed));
    for (const auto& n : names)
    {
        const WString path = W(t.Path(n));
        EXPECT_TRUE(PathExists(path)) << n;
        WIN32_FIND_DATAW data;
        ASSERT_TRUE(GetFindData(path, data));
        EXPECT_EQ(WideToUtf8(data.cFileName), n);
        EXPECT_EQ(GetFileSize64(path), 3u);
        // Each name in the list is followed by '*', so the search includes it and does not depend
        // on the order of the items.
        EXPECT_NE(listed.find(W(n) + u"*"), WString::npos) << n;
    }
    // A NUL inside a path is refused, not cut short to an existing prefix.
    EXPECT_FALSE(PathExists(W(t.Path("co:lon")) + WString(1, u'\0') + u"x"));
}

TEST(FileQueries, FolderItemNames)
{
    TempTree t;
    t.Folder("d/sub");
    t.File("d/a");
    // The old text must be replaced, not appended to.
    WString names = u"old";
    ASSERT_TRUE(GetFolderItemNames(W(t.Path("d")), names));
    // The file system may return the entries of a folder in either order.
    EXPECT_TRUE(names == u"a*sub*" || names == u"sub*a*");
    // An empty path succeeds with an empty list, whereas a file or a missing folder is a failure.
    EXPECT_TRUE(GetFolderItemNames(u"", names));
    EXPECT_EQ(names, u"");
    EXPECT_FALSE(GetFolderItemNames(W(t.Path("d/a")), names));
    EXPECT_FALSE(GetFolderItemNames(W(t.Path("none")), names));
}

TEST(FileQueries, ContainerFiles)
{
    TempTree t;
    t.File("a.zip", "PK");
    t.Folder("dir");
    t.Link("zl", "a.zip");
    t.Link("dl", "dir");
    t.Link("loop1", "loop2");
    t.Link("loop2", "loop1");
    struct Case
    {
        std::string path;
        bool found;
        std::string file;
        bool inside;
    };
    // The container is the existing file that the path names or leads through. "a.zip" alone finds
    // the file but is not inside it, while "a.zip/" already is. When nothing is found the output
    // is cleared, which the old text in the loop brings to light.
    const Case cases[] = {
        {t.Path("a.zip/docs/x.txt"), true, t.Path("a.zip"), true},
        {t.Path("a.zip/"), true, t.Path("a.zip"), true},
        {t.Path("a.zip"), true, t.Path("a.zip"), false},
        {t.Path("dir/missing.txt"), false, "", false},
        {t.Path("zl/inner/f"), true, t.Path("zl"), true}, // an archive named by a link
        {t.Path("dl/missing"), false, "", false},         // a link to a folder is no container
        {t.Path("loop1/x/y"), false, "", false},
        {"relative-missing/x", false, "", false},
        {"ftp://h/a.zip/x", false, "", false},
    };
    for (const auto& c : cases)
    {
        WString file = u"old";
        EXPECT_EQ(FindContainerFile(W(c.path), file), c.found) << c.path;
        EXPECT_EQ(file, W(c.file)) << c.path;
        EXPECT_EQ(IsPathInsideFile(W(c.path)), c.inside) << c.path;
    }
}

TEST(FileQueries, AlternateStreamsNeedTheBoundFunctions)
{
    TempTree t;
    if (!t.SupportsStreams())
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    t.File("with");
    t.Stream("with", "s", "v");
    t.File("without");
    t.Folder("dir");
    t.Stream("dir", "s", "v");

    // These pointers are shared by the whole process. They are cleared only after the skip above
    // and bound again below, and the check in between is an EXPECT, so a failure there cannot
    // return early and leave them null for later tests.
    FindFirstStreamW = nullptr;
    FindNextStreamW = nullptr;
    EXPECT_FALSE(HasAlternateStreams(W(t.Path("with"))));
    BindKernel32Functions();
    EXPECT_TRUE(HasAlternateStreams(W(t.Path("with"))));
    EXPECT_FALSE(HasAlternateStreams(W(t.Path("without"))));
    EXPECT_TRUE(HasAlternateStreams(W(t.Path("dir"))));
    EXPECT_FALSE(HasAlternateStreams(W(t.Path("missing"))));
}

TEST(FileQueries, LongPathsAreReached)
{
    TempTree t;
    // A path of more than PATH_MAX bytes is refused by a single system call, so the functions must
    // reach such items in another way.
    const std::string rel = t.DeepFolder("deep", PATH_MAX + 500);
    ASSERT_TRUE(t.DeepFile(rel, "leaf.txt", "1234"));
    const std::string deep = t.Path(rel);
    const WString leaf = W(deep + "/leaf.txt");
    // Without this length the checks below would pass on an ordinary path and prove nothing.
    ASSERT_GT(leaf.size(), size_t(PATH_MAX));
    EXPECT_TRUE(PathExists(leaf));
    EXPECT_TRUE(IsFolder(W(deep)));
    EXPECT_EQ(GetFileSize64(leaf), 4u);
    WIN32_FIND_DATAW data;
    ASSERT_TRUE(GetFindData(leaf, data));
    EXPECT_EQ(WString(data.cFileName), u"leaf.txt");
    WString names;
    ASSERT_TRUE(GetFolderItemNames(W(deep), names));
    EXPECT_EQ(names, u"leaf.txt*");
    WString file;
    EXPECT_TRUE(FindContainerFile(leaf + u"/inner", file));
    EXPECT_EQ(file, leaf);
}

TEST(FileQueries, NormalizeFolderPath)
{
    TempTree t;
    t.Folder("data");
    t.File("f.txt");
    t.File("a.zip");
    t.File("name:");
    struct Case
    {
        WString in;
        bool ok;
        WString out;
    };
    const WString root = W(t.Root());
    // Blanks around the path are trimmed and a folder gets one closing separator, while a file
    // keeps its name as it is. A path inside a file, such as "a.zip/docs", is treated as a folder
    // although the inner part is not looked up. Addresses and network names are accepted by their
    // text alone.
    const Case cases[] = {
        {root + u"/data", true, root + u"/data/"},
        {u"  " + root + u"/data/  ", true, root + u"/data/"},
        {root + u"/f.txt", true, root + u"/f.txt"},
        {root + u"/f.txt:", true, root + u"/f.txt:"}, // the streams of a file
        {root + u"/data:", true, root + u"/data:"},
        {root + u"/name:", true, root + u"/name:"}, // a real name ending in ':' wins
        {root + u"/a.zip/docs", true, root + u"/a.zip/docs/"},
        {u"ftp://host/dir", true, u"ftp://host/dir/"},
        {u"FTP://host", true, u"ftp://host/"},
        {u"http://host/a/", true, u"http://host/a/"},
        {u"smb://srv/share", true, u"smb://srv/share/"},
        {u"network", true, u"network/"},
        {root + u"/missing", false, root + u"/missing"},
        {u"   ", false, u"   "},
        {u"", false, u""},
    };
    for (const auto& c : cases)
    {
        // The string is compared after a failure too: it must come back untouched, so the three
        // blanks are not even trimmed.
        WString p = c.in;
        EXPECT_EQ(NormalizeFolderPath(p), c.ok) << WideToUtf8(c.in);
        EXPECT_EQ(p, c.out) << WideToUtf8(c.in);
    }
}

TEST(FileQueries, NormalizeStartFolders)
{
    TempTree t;
    // The tree holds both "a" and "A", so this test needs a file system that tells letter case
    // apart.
    for (const char* d : {"a/b", "A/x", "b/a", "a/foo", "x"})
        t.Folder(d);
    t.File("a/f");
    const WString r = W(t.Root());
    struct Case
    {
        std::vector<WString> in;
        bool keepNested;
        std::vector<WString> out;
    };
    // Entries are split at ';', normalised, sorted and freed of duplicates, and missing ones are
    // dropped. Unless nested folders are kept, a folder below another in the list goes too: "/a/"
    // covers "/a/b/". The closing separator makes that comparison exact, and a file has none, so
    // "/a/f" does not cover "/a/foo/" though its text is a prefix.
    const Case cases[] = {
        {{r + u"/a/b", r + u"/a;" + r + u"/x"}, false, {r + u"/a/", r + u"/x/"}},
        {{r + u"/a/b", r + u"/a;" + r + u"/x"}, true, {r + u"/a/", r + u"/a/b/", r + u"/x/"}},
        {{r + u"/b/a", r + u"/a"},
         false,
         {r + u"/a/", r + u"/b/a/"}}, // "/a/" is no prefix of "/b/a/"
        {{r + u"/A", r + u"/a/b"}, false, {r + u"/A/", r + u"/a/b/"}}, // case counts
        {{r + u"/a/f", r + u"/a/foo"},
         false,
         {r + u"/a/f", r + u"/a/foo/"}}, // a file covers nothing
        {{r + u"/x", r + u"/x/", r + u"/./x"}, false, {r + u"/x/"}},
        {{r + u"/a/b/../b", r + u"/missing", u"ftp://h/d"}, false, {r + u"/a/b/", u"ftp://h/d/"}},
        {{}, false, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<WString> v = c.in;
        NormalizeStartFolders(v, c.keepNested);
        EXPECT_EQ(v, c.out);
    }
}

// One rule makes a local path absolute, for the command line and for typed
// fields alike: by the text alone, the name taken exactly, whether or not it
// exists.
TEST(FileQueries, MakeAbsolutePathJoinsAndNormalisesByTheText)
{
    struct Case
    {
        WString path, folder, absolute;
    };
    // From "/home/u" two ".." reach the root and the next two stay there, so "../../../../etc"
    // gives "/etc", whereas CanonicalizePath drops what follows such a step. An absolute path
    // needs no folder, but a relative one without a folder gives an empty result. Blanks belong to
    // the name and are kept.
    const Case cases[] = {
        {u"a.txt", u"/home/u", u"/home/u/a.txt"},
        {u"a.txt", u"/home/u/", u"/home/u/a.txt"},
        {u"./sub//a.txt", u"/home/u", u"/home/u/sub/a.txt"},
        {u"../v/a.txt", u"/home/u", u"/home/v/a.txt"},
        {u"../../../../etc", u"/home/u", u"/etc"},
        {u"dir/", u"/home/u", u"/home/u/dir"},
        {u" spaced name ", u"/home/u", u"/home/u/ spaced name "},
        {u"/abs/./x/..", u"", u"/abs"},
        {u"/", u"/home/u", u"/"},
        {u"name:", u"/home/u", u"/home/u/name:"},
        {u"a.txt", u"", u""},
        {u"", u"/home/u", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeAbsolutePath(c.path, c.folder), c.absolute)
            << WideToUtf8(c.path) << " in " << WideToUtf8(c.folder);
}

// A start folder named relative to the current folder becomes the absolute
// path of what it names there, once, before anything else looks at it;
// addresses, network names and names of nothing here stay as they are.
TEST(FileQueries, RelativeStartFoldersAreMadeAbsolute)
{
    TempTree t;
    t.Folder("x/sub");
    t.File("x/f.txt");
    // The current folder belongs to the whole process, so it is saved here and restored in the
    // last line. The checks between are EXPECTs, which do not return early and skip that.
    const std::string before = WideToUtf8(GetCurrentFolder());
    ASSERT_EQ(::chdir(t.Root().c_str()), 0);
    const WString r = W(t.Root());
    struct Case
    {
        WString in;
        WString absolute;
    };
    // Unlike MakeAbsolutePath, this looks at the disk: blanks are trimmed to find "x/sub", and
    // "missing" stays relative because nothing has that name here.
    const Case cases[] = {
        {u"x", r + u"/x"},
        {u"./x/../x/sub", r + u"/x/sub"},
        {u" x/sub/ ", r + u"/x/sub"},
        {u"x/f.txt", r + u"/x/f.txt"},
        {u"x/f.txt:", r + u"/x/f.txt:"},
        {r + u"/x", r + u"/x"},
        {u"missing", u"missing"},
        {u"network", u"network"},
        {u"ftp://h/d", u"ftp://h/d"},
        {u"smb://srv/share", u"smb://srv/share"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsoluteLocalPath(c.in), c.absolute) << WideToUtf8(c.in);
    // The missing entry stays relative and is then dropped from the list, and the other two come
    // out absolute.
    std::vector<WString> v = {u"x", u"./x/sub", u"missing"};
    NormalizeStartFolders(v, true);
    EXPECT_EQ(v, (std::vector<WString>{r + u"/x/", r + u"/x/sub/"}));
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST(FileQueries, CreateFileLongPathDispositions)
{
    TempTree t;
    t.File("present", "abc");
    t.Folder("dir");
    struct Case
    {
        const char* name;
        DWORD access, disposition, flags;
        bool opens;
        int64_t sizeAfter; // -1: missing
    };
    // The rows run in order on the same files. "present" must keep its 3 bytes through the refused
    // CREATE_NEW until TRUNCATE_EXISTING empties it, so moving that row up would break the others.
    // The missing names differ because some rows create their file. A folder opens only with
    // FILE_FLAG_BACKUP_SEMANTICS.
    const Case cases[] = {
        {"present", GENERIC_READ, OPEN_EXISTING, 0, true, 3},
        {"missing1", GENERIC_READ, OPEN_EXISTING, 0, false, -1},
        {"present", GENERIC_WRITE, CREATE_NEW, 0, false, 3},
        {"missing2", GENERIC_WRITE, CREATE_NEW, 0, true, 0},
        {"present", GENERIC_WRITE, TRUNCATE_EXISTING, 0, true, 0},
        {"missing3", GENERIC_WRITE, TRUNCATE_EXISTING, 0, false, -1},
        {"missing4", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, 0, true, 0},
        {"dir", GENERIC_READ, OPEN_EXISTING, 0, false, 0},
        {"dir", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true, 0},
        {"dir", FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true, 0},
        {"missing5", FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, 0, false, -1},
    };
    for (const auto& c : cases)
    {
        const HANDLE h = CreateFileLongPath(W(t.Path(c.name)), c.access, FILE_SHARE_READ, nullptr,
                                            c.disposition, c.flags);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name << " " << c.disposition;
        // A HANDLE is a plain file descriptor here, so close releases it.
        if (h != INVALID_HANDLE_VALUE)
            ::close(h);
        if (c.sizeAfter < 0)
        {
            EXPECT_FALSE(t.Exists(c.name)) << c.name;
        }
        else if (std::string(c.name) != "dir")
        {
            EXPECT_EQ(GetFileSize64(W(t.Path(c.name))), uint64_t(c.sizeAfter)) << c.name;
        }
    }
}

TEST(FileQueries, SecurityDescriptorsCopyPermissionsOnly)
{
    TempTree t;
    t.File("src", "", 0640);
    t.File("dst", "", 0600);
    // The set-user-id bit is put on the target only. The copy must then take 0640 from the source
    // and keep the target's own 04000, which makes 04640.
    ASSERT_EQ(::chmod(t.Path("dst").c_str(), 04600), 0);
    std::vector<uint8_t> sd;
    ASSERT_TRUE(GetFileSecurityLong(W(t.Path("src")), sd));
    ASSERT_GE(sd.size(), 8u);
    ASSERT_TRUE(SetFileSecurityLong(W(t.Path("dst")), sd));
    EXPECT_EQ(t.Mode("dst") & 07777, 04640u); // set-id bits are the target's own

    // An empty buffer, one shorter than the eight bytes a good one has at least, and two longer
    // ones with wrong contents are all refused with EINVAL.
    const std::vector<std::vector<uint8_t>> corrupt = {
        {},
        {0x80, 0x01, 0, 0},
        {0xA0, 0x01, 0, 0, 5, 0, 0, 0},
        {0xA0, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1},
    };
    for (const auto& bad : corrupt)
    {
        EXPECT_FALSE(SetFileSecurityLong(W(t.Path("dst")), bad));
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_FALSE(GetFileSecurityLong(W(t.Path("missing")), sd));
}

TEST(FileQueries, FoldersOfTheProcessAndDrives)
{
    const WString cwd = GetCurrentFolder();
    ASSERT_FALSE(cwd.empty());
    // The closing separator lets callers append a name directly.
    EXPECT_EQ(cwd.back(), u'/');
    EXPECT_EQ(cwd.front(), u'/');
    const WString tmp = GetTempFolderPath();
    ASSERT_FALSE(tmp.empty());
    EXPECT_EQ(tmp.back(), u'/');

    struct Case
    {
        const char16_t* path;
        bool onDrive;
    };
    // Any absolute local path and both URL schemes count, but an SMB address does not.
    const Case cases[] = {
        {u"/home/x", true},      {u"ftp://h", true},   {u"HTTP://h", true},
        {u"smb://srv/s", false}, {u"relative", false}, {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPathOnDriveOrUrl(c.path), c.onDrive);
}
