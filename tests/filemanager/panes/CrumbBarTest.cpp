// The breadcrumb's rules: how paths are cut and shown, which parts fit in a
// width and what points and clicks report; completion where the user may
// not read.
#include "filemanager/panes/CrumbBar.h"
#include "platform/FolderListing.h"
#include "base/FtpUrl.h"
#include "filemanager/panes/ItemInfoLines.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::vector<std::string> Shown(const std::vector<Crumb>& crumbs)
{
    std::vector<std::string> out;
    for (const Crumb& c : crumbs)
        out.push_back(WideToUtf8(c.shown));
    return out;
}

CrumbBarModel NavigationBar(const WString& path)
{
    CrumbBarModel bar;
    bar.separator = u"/";
    bar.separatorMode = 2;
    bar.flags = crumbs::NavigationBarFlags;
    bar.margin = 4;
    bar.gap = 0;
    bar.markerText = u"../";
    bar.SetPath(path);
    return bar;
}

// Ten pixels per character.
int TenPerChar(const WString& text)
{
    return int(text.size()) * 10;
}
}  // namespace

TEST(CrumbBar, PathsAreCutIntoPartsWhosePathsAreAbsolute)
{
    struct Case
    {
        const char* path;
        uint32_t flags;
        std::vector<std::string> shown;
        std::string lastPath;
    };
    const Case cases[] = {
        {"", crumbs::NavigationBarFlags, {}, ""},
        {"/", crumbs::NavigationBarFlags, {"/"}, "/"},
        {"/a/b", crumbs::NavigationBarFlags, {"/", "a/", "b"}, "/a/b/"},
        {"/a/b", 0, {"/", "a/", "b/"}, "/a/b/"},
        {"/a//b", crumbs::NavigationBarFlags, {"/", "a/", "b"}, "/a/b/"},
        {"/a//b", crumbs::NavigationBarFlags | crumbs::KeepDoubledSeparators, {"/", "a//b"}, "/a//b/"},
        {"smb://h/s/d", crumbs::NavigationBarFlags, {"smb://h/", "s/", "d"}, "smb://h/s/d/"},
        {"ftp://u@h:21/x/", crumbs::NavigationBarFlags, {"ftp://u@h:21/", "x"}, "ftp://u@h:21/x/"},
        // The password of an address is in the path, never in what is drawn.
        {"ftp://u:secret@h/x", crumbs::NavigationBarFlags, {"ftp://u@h/", "x"}, "ftp://u:secret@h/x/"},
        // A '/' in the password does not cut the address.
        {"ftp://carol:pa/ss@h/x", crumbs::NavigationBarFlags, {"ftp://carol@h/", "x"},
         "ftp://carol:pa/ss@h/x/"},
        {"smb://DOM;bob:pw@[::1]:445/s/d", crumbs::NavigationBarFlags,
         {"smb://DOM;bob@[::1]:445/", "s/", "d"}, "smb://DOM;bob:pw@[::1]:445/s/d/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        CrumbBarModel bar = NavigationBar(Utf8ToWide(c.path));
        bar.flags = c.flags;
        bar.SetPath(Utf8ToWide(c.path));
        EXPECT_EQ(Shown(bar.GetCrumbs()), c.shown);
        EXPECT_EQ(WideToUtf8(bar.GetCrumbPath(int(bar.GetCrumbs().size()) - 1)), c.lastPath);
    }
}

TEST(CrumbBar, NamesWithAnyBytesComeBackExactly)
{
    for (const std::string& name : {std::string("back\\slash"), std::string("co:lon"),
                                   std::string("bad\xff\xfe" "utf8"), std::string("new\nline")})
    {
        const std::string path = "/top/" + name + "/end";
        CrumbBarModel bar = NavigationBar(Utf8ToWide(path));
        ASSERT_EQ(bar.GetCrumbs().size(), 4u);
        EXPECT_EQ(WideToUtf8(bar.GetCrumbPath(2)), "/top/" + name + "/");
        EXPECT_EQ(WideToUtf8(bar.GetCrumbPath(3)), path + "/");
    }
}

TEST(CrumbBar, LongPathsOverflowBehindTheMarker)
{
    WString path;
    for (int i = 0; i < 500; ++i)
        path += u"/d" + Utf8ToWide(std::to_string(i % 10));  // 4,096-ish characters of parts
    path += u"/last";
    CrumbBarModel bar = NavigationBar(path);
    ASSERT_EQ(bar.GetCrumbs().size(), 502u);
    // Width 110: margin 4, marker "../" 30, then "d9/" 30 and "last" 40 fit.
    bar.Layout(110, TenPerChar);
    ASSERT_TRUE(bar.IsOverflow());
    ASSERT_TRUE(bar.ShowsMarker());
    EXPECT_EQ(bar.FirstVisible(), 500);
    EXPECT_EQ(bar.HitTest(2), -1);                   // the margin
    EXPECT_EQ(bar.HitTest(10), 499);                 // the marker: the part before the first shown
    EXPECT_EQ(bar.HitTest(40), 500);
    EXPECT_EQ(bar.HitTest(80), 501);
    EXPECT_EQ(bar.HitTest(105), -1);                 // past the end

    const CrumbClick marker = bar.Click(crumbs::Button::Left, false, 10);
    EXPECT_TRUE(marker.notify);
    EXPECT_EQ(marker.code, crumbs::CodeLeftClick);
    EXPECT_EQ(marker.path, bar.GetCrumbPath(499));

    // Wide enough: no marker, every part from the first.
    CrumbBarModel shortBar = NavigationBar(u"/a/b");
    shortBar.Layout(1000, TenPerChar);
    EXPECT_FALSE(shortBar.ShowsMarker());
    EXPECT_EQ(shortBar.FirstVisible(), 0);
    EXPECT_EQ(shortBar.HitTest(5), 0);
}

TEST(CrumbBar, TheLastPartOpensTheEditOnADoubleClickOnly)
{
    CrumbBarModel bar = NavigationBar(u"/a/b");
    bar.Layout(1000, TenPerChar);  // "/" 4..14, "a/" 14..34, "b" 34..44
    EXPECT_FALSE(bar.Click(crumbs::Button::Left, false, 40).notify);

    const CrumbClick dbl = bar.Click(crumbs::Button::Left, true, 40);
    EXPECT_TRUE(dbl.startEdit);
    EXPECT_EQ(dbl.code, crumbs::CodeLeftDoubleClick);
    EXPECT_EQ(dbl.crumb, 2);

    const CrumbClick middle = bar.Click(crumbs::Button::Left, false, 20);
    EXPECT_FALSE(middle.startEdit);
    EXPECT_EQ(middle.path, u"/a/");

    EXPECT_FALSE(bar.SetHotAt(40));  // the last part is never highlighted
    EXPECT_TRUE(bar.SetHotAt(20));
    EXPECT_EQ(bar.Hot(), 1);
}

TEST(CrumbBar, ATypedPathReportsOnlyWhenItChanges)
{
    CrumbBarModel bar = NavigationBar(u"/a/b");
    EXPECT_FALSE(bar.PathEdited(u"/a/b").has_value());
    const auto typed = bar.PathEdited(u"/srv/x\nsecond line");
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->code, crumbs::CodePathTyped);
    EXPECT_EQ(typed->path, u"/srv/x");
    EXPECT_EQ(bar.GetPath(), u"/srv/x");
    EXPECT_EQ(bar.GetCrumbs().size(), 3u);
}

// The in-place edit shows the path without its password; what is typed
// back gets it again, and the unchanged text is no new path.
TEST(CrumbBar, TheEditShowsNoPasswordAndATypedAddressKeepsIt)
{
    ForgetUrlPasswords();
    CrumbBarModel bar = NavigationBar(u"ftp://alice:S3cret@h:2121/pub");
    EXPECT_EQ(bar.GetShownPath(), u"ftp://alice@h:2121/pub");
    EXPECT_EQ(bar.StartEditText(), u"ftp://alice@h:2121/pub");
    EXPECT_FALSE(bar.PathEdited(u"ftp://alice@h:2121/pub").has_value());
    const auto typed = bar.PathEdited(u"ftp://alice@h:2121/pub/sub");
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->path, u"ftp://alice:S3cret@h:2121/pub/sub");
    EXPECT_EQ(bar.GetShownPath(), u"ftp://alice@h:2121/pub/sub");
    ForgetUrlPasswords();
}

// A folder the user may not read (as "nobody" when the tests run as root,
// who reads everything): completion lists nothing there and the pane reads
// no figures through it, while a readable folder beside it still works.
TEST(CrumbBar, FoldersTheUserCannotReadGiveNothingAndNeverFail)
{
    TempTree tree;
    tree.Folder("open/x");
    tree.Folder("locked/inner/deeper");
    tree.File("locked/inner/a.jpg");
    ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(tree.Path("locked").c_str(), 0700), 0);
    const bool root = ::geteuid() == 0;
    if (!root)
    {
        ASSERT_EQ(::chmod(tree.Path("locked").c_str(), 0), 0);
    }

    struct Check
    {
        const char* what;
        std::function<bool()> holds;
    };
    const std::vector<Check> checks = {
        {"open lists its folder",
         [&] { return ListNamesStartingWith(tree.Path("open"), "", true, 100).names == std::vector<std::string>{"x"}; }},
        {"locked lists nothing", [&] { return ListNamesStartingWith(tree.Path("locked"), "", true, 100).names.empty(); }},
        {"under locked lists nothing",
         [&] { return ListNamesStartingWith(tree.Path("locked/inner"), "", true, 100).names.empty(); }},
        {"open has figures", [&] { return ReadVolumeFigures(tree.Path("open/x")).has_value(); }},
        {"under locked has none",
         [&] { return !ReadVolumeFigures(tree.Path("locked/inner/a.jpg")).has_value(); }},
    };
    // Bit i set: check i failed; 255: "nobody" cannot reach the tree.
    const auto run = [&]() -> int {
        if (::access(tree.Root().c_str(), X_OK) != 0)
            return 255;
        int failed = 0;
        for (size_t i = 0; i < checks.size(); ++i)
            if (!checks[i].holds())
                failed |= 1 << i;
        return failed;
    };
    int failed = 0;
    if (root)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(254);
            ::_exit(run());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        failed = WEXITSTATUS(status);
        ASSERT_NE(failed, 254) << "cannot become nobody";
        if (failed == 255)
            GTEST_SKIP() << "nobody cannot reach the test's folder";
    }
    else
    {
        failed = run();
        ::chmod(tree.Path("locked").c_str(), 0700);
    }
    for (size_t i = 0; i < checks.size(); ++i)
        EXPECT_FALSE(failed & (1 << i)) << checks[i].what;
}
