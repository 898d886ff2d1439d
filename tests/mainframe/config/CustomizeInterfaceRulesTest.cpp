/*
 * Checks the rules behind the interface settings: which style files a folder offers and which row
 * is selected, which Qt styles are listed, and what is read from a chosen style sheet or colour
 * scheme. Most tests build a temporary folder, call one rule and compare the full result, often
 * through a table of cases. The two readers share one contract: Cleared when there is nothing to
 * apply, Loaded with the content, or Refused with a reason, and the output never keeps what it
 * held before.
 */
#include "mainframe/config/CustomizeInterfaceRules.h"

#include "platform/Utf8.h"
#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
WString W(const std::string& text)
{
    return Utf8ToWide(text);
}

std::vector<WString> Ws(std::initializer_list<const char*> items)
{
    std::vector<WString> out;
    for (const char* item : items)
        out.push_back(W(item));
    return out;
}

TEST(CustomizeInterfaceRules, ListsStyleFilesByKindWhateverTheCase)
{
    TempTree tree;
    // The kind comes from the last extension in any case. "ini" has no extension and "z.ini.bak"
    // ends in another one, so neither is listed.
    for (const char* name : {"a.ini", "B.INI", "x.CjStyles", "y.msstyles", "dark.QSS", "notes.txt",
                             "ini", "z.ini.bak"})
        tree.File(name);
    tree.Folder("sub.ini");
    StyleFileLists lists;
    ASSERT_TRUE(ListStyleFiles(W(tree.Root()), lists));
    // A folder is read in no fixed order, so the one list with several names is sorted before
    // comparing. The order is by code unit, which puts "B.INI" before "a.ini".
    std::sort(lists.ini.begin(), lists.ini.end());
    // A folder of a style's name is listed as the name it has.
    EXPECT_EQ(lists.ini, Ws({"B.INI", "a.ini", "sub.ini"}));
    EXPECT_EQ(lists.cjstyles, Ws({"x.CjStyles"}));
    EXPECT_EQ(lists.msstyles, Ws({"y.msstyles"}));
    EXPECT_EQ(lists.qss, Ws({"dark.QSS"}));
    // The same lists object still holds the names found above, so this also shows that a failed
    // listing empties it.
    EXPECT_FALSE(ListStyleFiles(W(tree.Path("missing")), lists));
    EXPECT_TRUE(lists.ini.empty() && lists.qss.empty());
}

TEST(CustomizeInterfaceRules, FillsTheSkinBoxesFromTheFolder)
{
    TempTree tree;
    tree.Folder("skins");
    for (const char* name : {"skins/b.qss", "skins/a.cjstyles", "skins/c.msstyles", "skins/Blue.ini",
                             "skins/aqua.ini"})
        tree.File(name);
    tree.Folder("plain");
    tree.File("plain/readme.txt");
    const std::string skins = tree.Path("skins");
    // Row 0 is the empty choice and row 1 the folder itself. The style files follow by name,
    // whatever their kind, so b.qss is row 3.
    const std::vector<WString> allSkins = {
        u"", W(skins), W(skins + "/a.cjstyles"), W(skins + "/b.qss"), W(skins + "/c.msstyles")};
    // INI files are offered by bare name, unlike the skins with their full paths, and capitals
    // sort first: aqua.ini is row 2.
    const std::vector<WString> allInis = {u"", u"Blue.ini", u"aqua.ini"};

    // path says which folder to list; settingPath and settingIni are the stored choices looked up
    // in the rows. A choice that is not among them gives -1.
    struct Case
    {
        const char* what;
        std::string path;
        std::string settingPath;
        std::string settingIni;
        std::vector<WString> skinItems;
        int skinSelection;
        std::vector<WString> iniItems;
        int iniSelection;
        bool iniEnabled;
    };
    // The INI box is enabled only while the selected skin is the folder itself and that folder has
    // INI files. With b.qss stored the skin row is 3, so the box is off although its rows are
    // filled. Where no INI file was found its selection is -1, even though the stored "" equals
    // the one empty row; the skin box does the same when the folder cannot be listed.
    const Case cases[] = {
        {"the folder stored, an INI chosen", skins, skins, "aqua.ini", allSkins, 1, allInis, 2, true},
        {"the folder typed with its separator", skins + "/", skins, "", allSkins, 1, allInis, 0, true},
        {"a style file stored: its folder listed", skins + "/b.qss", skins + "/b.qss", "", allSkins, 3,
         allInis, 0, false},
        {"nothing stored", skins, "", "", allSkins, 0, allInis, 0, false},
        {"a stored path not offered", skins, "/elsewhere", "gone.ini", allSkins, -1, allInis, -1, false},
        {"a missing file: its folder", skins + "/none.qss", skins, "", allSkins, 1, allInis, 0, true},
        {"a folder without style files", tree.Path("plain"), tree.Path("plain"), "",
         {u"", W(tree.Path("plain"))}, 1, {u""}, -1, false},
        {"a folder that is not there", tree.Path("gone/x"), "", "", {u""}, -1, {u""}, -1, false},
        {"an empty path", "", "", "", {u""}, -1, {u""}, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ThemeResourceCombos combos =
            FillThemeResourceCombos(W(c.path), W(c.settingPath), W(c.settingIni));
        EXPECT_EQ(combos.skinItems, c.skinItems);
        EXPECT_EQ(combos.skinSelection, c.skinSelection);
        EXPECT_EQ(combos.iniItems, c.iniItems);
        EXPECT_EQ(combos.iniSelection, c.iniSelection);
        EXPECT_EQ(combos.iniEnabled, c.iniEnabled);
    }
}

// The stored values name files that do exist in the folder, so the missing rows and the selection
// of -1 come from the failed listing alone.
TEST(CustomizeInterfaceRules, AnUnreadableFolderOffersNothing)
{
    TempTree tree;
    tree.Folder("locked");
    tree.File("locked/a.qss");
    tree.File("locked/a.ini");
    ::chmod(tree.Path("locked").c_str(), 0);
    ThemeResourceCombos combos;
    {
        // Mode 0 does not stop root, hence the change of user. It is confined to this block so
        // that the chmod after it runs with the test's own rights again; the result is declared
        // outside to outlive it.
        FileCallsAsNobody nobody;
        combos = FillThemeResourceCombos(W(tree.Path("locked")), W(tree.Path("locked")), u"a.ini");
    }
    ::chmod(tree.Path("locked").c_str(), 0755);
    EXPECT_EQ(combos.skinItems, std::vector<WString>{u""});
    EXPECT_EQ(combos.skinSelection, -1);
    EXPECT_EQ(combos.iniItems, std::vector<WString>{u""});
    EXPECT_FALSE(combos.iniEnabled);
}

TEST(CustomizeInterfaceRules, OddNamesAndManyFilesAreListedWhole)
{
    TempTree tree;
    tree.File("two\nlines.qss");
    tree.File("bad\xff\xfe.ini");
    // Every hundredth file is a sheet, f0.qss to f9900.qss, which makes 100; the other 9900 must
    // not show up.
    for (int i = 0; i < 10000; ++i)
        tree.File("f" + std::to_string(i) + (i % 100 == 0 ? ".qss" : ".dat"), "");
    const ThemeResourceCombos combos = FillThemeResourceCombos(W(tree.Root()), u"", u"");
    // Empty, the folder, 100 numbered sheets and the two-line one.
    ASSERT_EQ(combos.skinItems.size(), 103u);
    // "two" sorts after every "f" name, so the sheet with the line break in its name is last, and
    // it is still one row.
    EXPECT_EQ(combos.skinItems.back(), W(tree.Root() + "/two\nlines.qss"));
    ASSERT_EQ(combos.iniItems.size(), 2u);
    // The invalid bytes come back as they were on the disk.
    EXPECT_EQ(WideToUtf8(combos.iniItems[1]), "bad\xff\xfe.ini");
}

TEST(CustomizeInterfaceRules, ThemesAreTheStylesQtHasWithFusionFirst)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        Names available;
        Names offered;
    };
    // Fusion is found in any case and moved to the front with the spelling it has. In the second
    // row "fusion" comes first, the later "Fusion" is dropped as its duplicate, and the empty name
    // goes too. The others keep their order, and a missing Fusion is not added.
    const Case cases[] = {
        {{"Windows", "Fusion"}, {"Fusion", "Windows"}},
        {{"Windows", "fusion", "kvantum", "Fusion", ""}, {"fusion", "Windows", "kvantum"}},
        {{"Windows"}, {"Windows"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThemeStyleNames(c.available), c.offered);
    // The stored index picks from that list; one past it picks nothing.
    const Names qt = {"Windows", "Fusion"};
    // The index counts in the reordered list: 0 is Fusion although Qt reports it second. An index
    // of -1 kept as unsigned is just another one past the end.
    EXPECT_EQ(ThemeStyleName(qt, 0), "Fusion");
    EXPECT_EQ(ThemeStyleName(qt, 1), "Windows");
    for (uint32_t outside : {2u, 7u, uint32_t(-1)})
        EXPECT_EQ(ThemeStyleName(qt, outside), "") << outside;
}

TEST(CustomizeInterfaceRules, OnlyASmallRegularStyleSheetIsRead)
{
    TempTree tree;
    tree.File("ok.QSS", "QWidget { color: red; }");
    tree.File("empty.qss", "");
    // One byte over the limit, the smallest size that has to be refused.
    tree.File("big.qss", std::string(kMaxSkinBytes + 1, 'a'));
    // The length 10 is given because the text has a NUL after its 7 letters; without it only
    // "QWidget" would be written.
    tree.File("binary.qss", std::string("QWidget\0\x01\x02", 10));
    tree.File("style.cjstyles", "x");
    tree.File("locked.qss", "QWidget {}", 0);
    tree.Folder("folder.qss");
    tree.Link("dangling.qss", tree.Path("nothing"));
    tree.Link("linked.qss", tree.Path("ok.QSS"));
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that did not guard against it would hang the test.
    ASSERT_EQ(::mkfifo(tree.Path("fifo.qss").c_str(), 0644), 0);

    struct Case
    {
        std::string path;
        SkinLoad expected;
        const char* sheet;
    };
    // An empty path or a folder means no style sheet, even for a folder named like one. A link
    // counts as what it points to. /dev/zero never ends, so it must be turned down without reading
    // to the end, and a name of 4000 characters is longer than a file system takes.
    const Case cases[] = {
        {"", SkinLoad::Cleared, ""},
        {tree.Root(), SkinLoad::Cleared, ""},
        {tree.Path("folder.qss"), SkinLoad::Cleared, ""},
        {tree.Path("ok.QSS"), SkinLoad::Loaded, "QWidget { color: red; }"},
        {tree.Path("linked.qss"), SkinLoad::Loaded, "QWidget { color: red; }"},
        {tree.Path("empty.qss"), SkinLoad::Loaded, ""},
        {tree.Path("big.qss"), SkinLoad::Refused, ""},
        {tree.Path("binary.qss"), SkinLoad::Refused, ""},
        {tree.Path("style.cjstyles"), SkinLoad::Refused, ""},
        {tree.Path("dangling.qss"), SkinLoad::Refused, ""},
        {tree.Path("missing.qss"), SkinLoad::Refused, ""},
        {tree.Path("fifo.qss"), SkinLoad::Refused, ""},
        {"/dev/zero", SkinLoad::Refused, ""},
        {"/" + std::string(4000, 'x') + ".qss", SkinLoad::Refused, ""},
    };
    for (const Case& c : cases)
    {
        // Shortened so that the row with the 4000-character name does not flood a failure message.
        SCOPED_TRACE(c.path.substr(0, 200));
        // Filled beforehand, so that the rows expecting "" prove the text is emptied and not
        // merely left alone.
        std::string sheet = "left over";
        WString why;
        EXPECT_EQ(ReadSkinStyleSheet(W(c.path), sheet, why), c.expected);
        EXPECT_EQ(sheet, c.sheet);
        EXPECT_EQ(why.empty(), c.expected != SkinLoad::Refused);
    }
    // Mode 0 denies everyone but root; as root the read runs as nobody.
    FileCallsAsNobody nobody;
    std::string sheet;
    WString why;
    EXPECT_EQ(ReadSkinStyleSheet(W(tree.Path("locked.qss")), sheet, why), SkinLoad::Refused);
}

// Writes each entry as its colour's number, a colon and its three parts, with a blank after it.
// From BtnFace to InfoText the numbers run 0 to 8 in the order of the "every name" case below, so
// "2:6,6,6 " is Window.
std::string SchemeText(const std::vector<SchemeEntry>& colors)
{
    std::string out;
    for (const SchemeEntry& e : colors)
        out += std::to_string(int(e.color)) + ":" + std::to_string(e.r) + "," +
               std::to_string(e.g) + "," + std::to_string(e.b) + " ";
    return out;
}

TEST(CustomizeInterfaceRules, AColourSchemeTakesTheSysMetricsColours)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string colors;
    };
    // A value is exactly three decimal numbers from 0 to 255, of at most three digits: 256, -1,
    // 0x10 and 0001 each spoil their line, and only that line. A repeated name drops its earlier
    // entry and takes the later place, so BtnFace, Window, BtnFace gives Window first. A header
    // without its closing bracket opens no section.
    const Case cases[] = {
        {"names in any case, blanks or commas",
         "[SysMetrics]\nBtnFace = 236 233 216\nwindowtext=1,2,3\n  HIGHLIGHT =  10 , 20 ,30  \n",
         "0:236,233,216 3:1,2,3 4:10,20,30 "},
        {"every name",
         "[sysmetrics]\r\nBtnFace=1 1 1\r\nBtnText=2 2 2\r\nWindow=3 3 3\r\nWindowText=4 4 4\r\n"
         "Highlight=5 5 5\r\nHighlightText=6 6 6\r\nGrayText=7 7 7\r\nInfoWindow=8 8 8\r\n"
         "InfoText=9 9 9\r\n",
         "0:1,1,1 1:2,2,2 2:3,3,3 3:4,4,4 4:5,5,5 5:6,6,6 6:7,7,7 7:8,8,8 8:9,9,9 "},
        {"other sections and lines before the section",
         "Window = 9 9 9\n[Colors]\nWindow = 8 8 8\n[ SysMetrics ]\n; Window = 7 7 7\n"
         "# x\nWindow = 6 6 6\n[Other]\nBtnFace = 5 5 5\n",
         "2:6,6,6 "},
        {"bad values are passed over",
         "[SysMetrics]\nWindow = 256 0 0\nWindow = 1 2\nWindow = 1 2 3 4\nWindow = -1 2 3\n"
         "Window = 0x10 2 3\nWindow = 0001 2 3\nWindow\nUnknown = 1 2 3\nWindow = 255 0 255\n",
         "2:255,0,255 "},
        {"the last of a name counts", "[SysMetrics]\nBtnFace=1 1 1\nWindow=2 2 2\nBtnFace=3 3 3\n",
         "2:2,2,2 0:3,3,3 "},
        {"nothing", "", ""},
        {"a section left open", "[SysMetrics\nWindow = 1 1 1\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SchemeText(ParseColorScheme(c.text)), c.colors) << c.what;
}

TEST(CustomizeInterfaceRules, AColourSchemeIsAnIniFileOfTheSkinFolder)
{
    TempTree tree;
    tree.Folder("skins/inner");
    tree.File("skins/Blue.INI", "[SysMetrics]\nWindow = 0 0 255\n");
    tree.File("skins/empty.ini", "");
    // The 13 bytes of the header line push the file past the limit. The rest is one long comment,
    // so size is the only reason to refuse it.
    tree.File("skins/big.ini", "[SysMetrics]\n" + std::string(kMaxSkinBytes, ';'));
    // The length 13 takes in the NUL after the 12 characters of the header, and that one byte is
    // enough for a refusal.
    tree.File("skins/binary.ini", std::string("[SysMetrics]\0", 13));
    tree.File("skins/notes.txt", "[SysMetrics]\nWindow = 0 0 255\n");
    tree.File("skins/look.qss", "QWidget {}");
    tree.File("outside.ini", "[SysMetrics]\nWindow = 1 1 1\n");
    tree.Link("skins/linked.ini", tree.Path("skins/Blue.INI"));
    ASSERT_EQ(::mkfifo(tree.Path("skins/fifo.ini").c_str(), 0644), 0);
    const std::string skins = tree.Path("skins");

    struct Case
    {
        std::string skin;
        std::string ini;
        SkinLoad expected;
        std::string colors;
    };
    // The INI must be a bare name inside the skin folder. "inner/../Blue.INI" leads to the same
    // file as the first row and is still refused, because the name has a folder part. If the skin
    // is not an existing folder the scheme does not apply, and the result is Cleared with no
    // reason given.
    const Case cases[] = {
        {skins, "Blue.INI", SkinLoad::Loaded, "2:0,0,255 "},
        {skins + "/", "Blue.INI", SkinLoad::Loaded, "2:0,0,255 "},
        {skins, "linked.ini", SkinLoad::Loaded, "2:0,0,255 "},
        {skins, "empty.ini", SkinLoad::Loaded, ""},
        {skins, "", SkinLoad::Cleared, ""},
        {"", "Blue.INI", SkinLoad::Cleared, ""},
        // A style file is its own skin: a scheme belongs to a folder.
        {tree.Path("skins/look.qss"), "Blue.INI", SkinLoad::Cleared, ""},
        {skins, "../outside.ini", SkinLoad::Refused, ""},
        {skins, tree.Path("outside.ini"), SkinLoad::Refused, ""},
        {skins, "inner/../Blue.INI", SkinLoad::Refused, ""},
        {skins, "..", SkinLoad::Refused, ""},
        {skins, "notes.txt", SkinLoad::Refused, ""},
        {skins, "missing.ini", SkinLoad::Refused, ""},
        {skins, "big.ini", SkinLoad::Refused, ""},
        {skins, "binary.ini", SkinLoad::Refused, ""},
        {skins, "fifo.ini", SkinLoad::Refused, ""},
        {tree.Path("missing-folder"), "Blue.INI", SkinLoad::Cleared, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.skin + " | " + c.ini);
        // Starts with one entry, which has to be gone in every row: replaced by the file's colours
        // or removed.
        std::vector<SchemeEntry> colors{{SchemeColor::Window, 9, 9, 9}};
        WString why;
        EXPECT_EQ(ReadSkinColorScheme(W(c.skin), W(c.ini), colors, why), c.expected);
        EXPECT_EQ(SchemeText(colors), c.colors);
        EXPECT_EQ(why.empty(), c.expected != SkinLoad::Refused);
    }
}
} // namespace
