/*
 * Runs the path-splitting functions over tables of paths and expected parts. One table gives the
 * same path to three functions, so it shows where their ideas of a name, a title and an extension
 * differ; the other takes the host out of URL-like paths.
 */
#include "base/PathNames.h"

#include <gtest/gtest.h>

TEST(PathNames, NamesTitlesExtensions)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* name;
        const char16_t* title;
        const char16_t* ext;
    };
    const Case cases[] = {
        {u"/home/u/report.txt", u"report.txt", u"report", u"txt"},
        {u"report", u"report", u"report", u""},
        {u"/home/u/", u"", u"", u""},
        {u"/a.b/c", u"c", u"c", u"b/c"}, // the dot need not be in the last part
        {u"archive.tar.gz", u"archive.tar.gz", u"archive.tar", u"gz"},
        {u"/x/a.zip/dir/f.", u"f.", u"f", u""},
        {u"/d/a\\b:c.doc", u"a\\b:c.doc", u"a\\b:c", u"doc"}, // '\\' and ':' are name characters
        {u".bashrc", u".bashrc", u"", u"bashrc"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFileTitle(c.path), c.title);
        EXPECT_EQ(GetFileExtension(c.path), c.ext);
    }
}

TEST(PathNames, HostFromPath)
{
    // The user part ends at the last '@' before the path, so the '@' in p@ss stays out of the
    // host, and one after the slash does not count.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/home/u/file", u""},
        {u"smb://server/share/dir", u"server"},
        {u"SMB://Server", u"Server"},
        {u"ftp://user:p@ss@host.example:2121/pub", u"host.example"},
        {u"ftp://host/a@b", u"host"},
        {u"http://[::1]:8080/x", u"[::1]"},
        {u"https://example.org", u"example.org"},
    };
    for (const auto& [path, host] : cases)
        EXPECT_EQ(GetHostFromPath(path), host);
}
