// Which paths a results document opens, which are results files and where
// "Up One Level" stops.
#include "jobs/core/ResultsPathRules.h"

#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

TEST(ResultsPathRules, OpenPathTestsRunInTheirOrder)
{
    TempTree tree;
    tree.File("a.zip", "PK");
    tree.Folder("dir");
    tree.File("dir/found.rslt", "\0");
    struct Case
    {
        std::string path;
        OpenPathKind kind;
    } cases[] = {
        {tree.Path("a.zip/sub/f.txt"), OpenPathKind::InsideFile},
        {tree.Path("dir"), OpenPathKind::Existing},
        {tree.Path("dir/"), OpenPathKind::Existing},
        {tree.Path("dir/found.rslt"), OpenPathKind::Existing},
        {"smb://host/share/folder", OpenPathKind::NetworkShare},
        {"ftp://host/pub/", OpenPathKind::Url},
        {"http://host/x", OpenPathKind::Url},
        {tree.Path("missing") + ";" + tree.Path("other"), OpenPathKind::PathList},
        {tree.Path("missing"), OpenPathKind::None},
        {"", OpenPathKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyOpenPath(Utf8ToWide(c.path)), c.kind) << c.path;
}

TEST(ResultsPathRules, ResultsFilesAreKnownByTheirExtensionInAnyCase)
{
    struct Case
    {
        const char16_t* path;
        bool results;
    } cases[] = {
        {u"/d/found.rslt", true},  {u"/d/found.RSLT", true},   {u"/d/found.RsLt", true},
        {u"found.rslt", true},     {u"/d/found.rslt2", false}, {u"/d/found.rsl", false},
        {u"/d.rslt/found", false}, {u"/d/rslt", false},        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsResultsFilePath(c.path), c.results) << WideToUtf8(c.path);
}

TEST(ResultsPathRules, UpOneLevelListsTheParentUntilTheRoot)
{
    EXPECT_EQ(GetListingTop(u"/home/user"), u"/");
    EXPECT_EQ(GetListingTop(u"/"), u"/");
    struct Case
    {
        const char16_t* title;
        const char16_t* oldPath;
        const char16_t* newPath;
        bool list;
    } cases[] = {
        {u"/data/a/b", u"/data/a/b", u"/data/a", true},
        {u"/data/", u"/data", u"/", true},
        // At the root the main window leaves the project as it was.
        {u"/", u"/", u"/", false},
        {u"//", u"/", u"/", false},
        // Nothing changed (the project was no single folder).
        {u"x;y;", u"", u"", false},
        {u"/Data", u"/Data/b", u"/Data", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldListParent(c.title, c.oldPath, c.newPath), c.list)
            << WideToUtf8(c.title) << " " << WideToUtf8(c.newPath);
}
