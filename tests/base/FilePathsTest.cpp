/*
 * Checks functions that work on the text of paths: separators, folders and parents, mount points,
 * addresses, canonical form, folder lists, network names and attribute letters. The cases sit
 * mainly in tables of input and expected result that a loop runs through, and ExpectInPlace drives
 * the functions that change their argument. The forward slash is the separator, and a backslash
 * counts as part of a name apart from the bracketed address ranges. The tests share no state, but
 * the mount point cases ask the running system and need /proc to be mounted.
 */
#include "base/FilePaths.h"

#include <gtest/gtest.h>

namespace
{
struct TextCase
{
    const char16_t* in;
    const char16_t* out;
};

// Runs f on a fresh copy of each input, because f edits its argument and the table is const. The
// range is half open, as std::begin and std::end give it. The failure text narrows each UTF-16
// unit to a char, so it is readable for ASCII results only.
template <typename F>
void ExpectInPlace(const TextCase* begin, const TextCase* end, F f, const char* what)
{
    for (auto c = begin; c != end; ++c)
    {
        WString s = c->in;
        f(s);
        EXPECT_EQ(s, c->out) << what << ": " << std::string(s.begin(), s.end());
    }
}
} // namespace

TEST(FilePaths, LongFormsAreThePathItself)
{
    const WString paths[] = {u"/a/b", u"rel/f", u"", u"smb://srv/share", u"\\\\?\\C:\\a"};
    for (const auto& p : paths)
    {
        WString a = p, b = p;
        ToLongPath(a);
        StripLongPathPrefix(b);
        EXPECT_EQ(a, p);
        EXPECT_EQ(b, p);
    }
}

TEST(FilePaths, Separators)
{
    // A whole run of separators goes, even when it is all there is, so the root "/" ends up empty.
    const TextCase trailing[] = {{u"/a/b//", u"/a/b"}, {u"/", u""}, {u"a\\", u"a\\"}, {u"", u""}};
    ExpectInPlace(std::begin(trailing), std::end(trailing), RemoveTrailingSeparators, "remove");
    // The result ends in exactly one separator: "/a//" shrinks to "/a/" and an empty string grows
    // to "/".
    const TextCase add[] = {
        {u"/a//", u"/a/"}, {u"", u"/"}, {u"ftp://h", u"ftp://h/"}, {u"a\\", u"a\\/"}};
    ExpectInPlace(std::begin(add), std::end(add), AddTrailingSeparator, "add");
    const TextCase leading[] = {{u"//a/b", u"a/b"}, {u"\\a", u"\\a"}, {u"///", u""}};
    ExpectInPlace(std::begin(leading), std::end(leading), TrimLeadingSeparators, "leading");

    WString s = u"/a";
    EXPECT_TRUE(AddBackslashIfMissing(s));
    EXPECT_EQ(s, u"/a/");
    EXPECT_FALSE(AddBackslashIfMissing(s));
    s = u"a\\";
    EXPECT_TRUE(AddBackslashIfMissing(s)); // a backslash is a name character
    EXPECT_EQ(s, u"a\\/");
    // An empty string stays empty here and the result is false, whereas AddTrailingSeparator turns
    // it into "/".
    s.clear();
    EXPECT_FALSE(AddBackslashIfMissing(s));
    EXPECT_EQ(s, u"");
}

TEST(FilePaths, FoldersAndParents)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* parent;
    };
    // The folder is the path cut at its last separator, and the parent is cut once more:
    // "/a/b/c.txt" gives "/a/b", then "/a". Cutting at the root's separator keeps "/", and a path
    // with too few separators comes back unchanged.
    const Case cases[] = {
        {u"/a/b/c.txt", u"/a/b", u"/a"},
        {u"/a/b/", u"/a/b", u"/a"}, // the parent of a folder written with its separator
        {u"/a/b", u"/a", u"/"},
        {u"/a/", u"/a", u"/"}, // the root is the parent
        {u"/a", u"/", u"/"},   // the only separator is the root's
        {u"/", u"/", u"/"},
        {u"a/b", u"a", u"a/b"}, // fewer than two separators
        {u"name", u"name", u"name"},
        {u"dir\\f", u"dir\\f", u"dir\\f"},
        {u"", u"", u""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetPathFolder(c.path), c.folder) << std::string(c.path, c.path + 3);
        EXPECT_EQ(GetParentFolderPath(c.path), c.parent);
    }
}

TEST(FilePaths, DrivesAreMountPoints)
{
    EXPECT_EQ(GetDriveOfPath(u"/"), u"/");
    EXPECT_EQ(GetDriveName(u"/proc/self"), u"/proc"); // where the mount table itself lives
    EXPECT_EQ(GetDriveOfPath(u"relative/x"), u"");
    EXPECT_EQ(GetDriveOfPath(u"smb://srv/share"), u"");
    EXPECT_EQ(GetDriveOfPath(u"ftp://h/x"), u"");

    EXPECT_TRUE(IsDriveRootPath(u"/"));
    EXPECT_TRUE(IsDriveRootPath(u"//"));
    EXPECT_TRUE(IsDriveRootPath(u"/proc/"));
    EXPECT_FALSE(IsDriveRootPath(u"/proc/self"));
    EXPECT_FALSE(IsDriveRootPath(u"smb://srv/share"));

    struct Case
    {
        const char16_t* path;
        const char16_t* rest;
    };
    // The mount point is taken off and the rest keeps its leading separator. For "/etc/hosts" the
    // whole path remains, which holds only while "/" is its mount point. A relative path loses its
    // first part instead, so "vol/a/b" leaves "/a/b".
    const Case cases[] = {
        {u"/", u""},
        {u"/proc", u""},
        {u"/proc/", u""},
        {u"/proc/self", u"/self"},
        {u"/etc/hosts", u"/etc/hosts"},
        {u"vol", u""},
        {u"vol/a/b", u"/a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetVolumeRelativePath(c.path), c.rest);
}

TEST(FilePaths, ComponentsAndAddresses)
{
    // The prefix is matched without regard to case, the separators after it are skipped, and the
    // part up to the next separator is returned. A prefix that does not match, or has nothing
    // after it, gives an empty string.
    EXPECT_EQ(GetComponentAfter(u"FTP:", u"ftp://host/dir"), u"host");
    EXPECT_EQ(GetComponentAfter(u"network", u"Network/Server/x"), u"Server");
    EXPECT_EQ(GetComponentAfter(u"http:", u"ftp://host"), u"");
    EXPECT_EQ(GetComponentAfter(u"ftp:", u"ftp:"), u"");

    struct Case
    {
        const char16_t* path;
        bool ftp, http, smb;
    };
    // "ftp:" alone is enough to make an FTP path, while SMB needs both slashes after the colon.
    // The scheme must start the path, so "/ftp:" is a local name.
    const Case cases[] = {
        {u"FTP://h", true, false, false},  {u"ftp:x", true, false, false},
        {u"Http://h", false, true, false}, {u"smb://h/s", false, false, true},
        {u"SMB://H", false, false, true},  {u"/ftp:", false, false, false},
        {u"smb:/x", false, false, false},  {u"/smb://h/s", false, false, false},
        {u"", false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsFtpPath(c.path), c.ftp);
        EXPECT_EQ(IsHttpPath(c.path), c.http);
        // SMB addresses do not count as URLs, so a caller that wants them too must also ask
        // IsSmbPath.
        EXPECT_EQ(IsUrlPath(c.path), c.ftp || c.http);
        EXPECT_EQ(IsSmbPath(c.path), c.smb);
    }

    // A match lowers the scheme, rebuilds its two slashes, reduces runs of separators to one and
    // ends in a separator. "ftp:host" has no slash after the colon and is left alone, as are paths
    // of other schemes.
    const TextCase ftp[] = {
        {u"ftp://host/dir", u"ftp://host/dir/"},
        {u"FTP:/host//dir/", u"ftp://host/dir/"},
        {u"ftp:", u"ftp://"},
        {u"ftp:host", u"ftp:host"},
        {u"/local/dir", u"/local/dir"},
        {u"http://h", u"http://h"},
    };
    for (const auto& c : ftp)
        EXPECT_EQ(NormalizeFtpUrl(c.in), c.out);
    EXPECT_EQ(NormalizeHttpUrl(u"HTTP://h/a"), u"http://h/a/");
}

TEST(FilePaths, Canonicalize)
{
    // A ".." removes the part before it, but not the root, the server of an address or the first
    // part of a relative path. When it would, the text after it is dropped as well: "dir/../x"
    // gives "dir", not "x".
    const TextCase cases[] = {
        {u"/a/./b/../c", u"/a/c"},
        {u"/../x", u"/"}, // never above the root; the rest is dropped
        {u"/a/..", u"/"},
        {u"/a/b/", u"/a/b"},
        {u"//a///b", u"/a/b"},
        {u"/a/.", u"/a"},
        {u"smb://srv/share/x/..", u"smb://srv/share"},
        {u"smb://srv/..", u"smb://srv"},
        {u"ftp://h/x/../y", u"ftp://h/y"},
        {u"FTP://h/", u"FTP://h"},
        {u"dir/../x", u"dir"}, // a relative path keeps its first part
        {u"a/b/../c", u"a/c"},
        {u"../x", u""},
        {u"/a\\..\\b", u"/a\\..\\b"}, // backslashes are name characters
        {u"", u""},
    };
    ExpectInPlace(std::begin(cases), std::end(cases), CanonicalizePath, "canonical");
}

TEST(FilePaths, SplitFolderListEntries)
{
    // The first piece of an entry stays at the entry's index and the others are appended behind
    // the whole list, so "/b" and "/c" follow the SMB address. Empty later pieces vanish, but
    // ";/e" leaves an empty string in its place. A ';' before the '@' of an SMB address does not
    // split it.
    std::vector<WString> v = {u"/a;/b;;/c", u"/d", u";/e", u"/f;", u"smb://D;u@h/s;/g"};
    SplitFolderListEntries(v);
    const std::vector<WString> expected = {u"/a",  u"/d", u"", u"/f", u"smb://D;u@h/s",
                                           u"/b", u"/c", u"/e", u"/g"};
    EXPECT_EQ(v, expected);
}

TEST(FilePaths, NetworkNamesAndIpRanges)
{
    struct Case
    {
        const char16_t* path;
        bool network;
    };
    // The first part must match a network name as a whole, so "netx" fails, and letter case is
    // ignored for Cyrillic as well.
    const Case cases[] = {
        {u"NET", true},          {u"Network/Server", true},
        {u"smb://srv", true},    {u"СЕТЬ", true},
        {u"сеть/комп", true},    {u"Microsoft Windows Network/", true},
        {u"networks", false},    {u"netx", false},
        {u"//srv/share", false}, {u"\\\\srv\\share", false},
        {u"/net", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNetworkPathName(c.path), c.network);
    EXPECT_TRUE(IsNetworkPath(u"smb://srv/share"));
    EXPECT_FALSE(IsNetworkPath(u"/etc"));

    struct Range
    {
        const char16_t* path;
        bool ok;
        const char16_t* from;
        const char16_t* to;
    };
    const Range ranges[] = {
        {u"\\\\[ 10.0.0.1 - 10.0.0.9 ]\\", true, u"10.0.0.1", u"10.0.0.9"},
        {u"\\\\[10.0.0.7]", true, u"10.0.0.7", u"10.0.0.7"},
        {u"//[1.1.1.1-1.1.1.5]", true, u"1.1.1.1", u"1.1.1.5"},
        {u"\\\\[1-2", false, u"", u""},
        {u"\\\\[1]", false, u"", u""}, // shorter than six characters
        {u"/[1.2.3.4]", false, u"", u""},
    };
    for (const auto& r : ranges)
    {
        // The old text shows that a failed parse clears both ends, and a single address must fill
        // both.
        WString from = u"old", to = u"old";
        EXPECT_EQ(IsIpRangePath(r.path), r.ok);
        EXPECT_EQ(ParseIpRangePath(r.path, from, to), r.ok);
        EXPECT_EQ(from, r.from);
        EXPECT_EQ(to, r.to);
    }
}

TEST(FilePaths, AttributeLetters)
{
    struct Case
    {
        DWORD attributes;
        const char16_t* letters;
    };
    // Each letter has a fixed column, with '_' where its bit is clear: 0x21 sets two bits and
    // shows R and A. The F in the first column appears in the rows that have some bit set but
    // neither 0x10 nor 0x20000. Zero gives an empty string, not a row of '_'.
    const Case cases[] = {
        {0, u""},
        {0x21, u"F__RA____________"},
        {0x10, u"_D_______________"},
        {0x20000, u"__S______________"},
        {0x80, u"F____________N___"},
        {0x400, u"F_____________R__"},
        {0xFFFFFFFF, u"_DSRAHSCENSTDNROV"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileAttributes(c.attributes), c.letters);
}
