// Names a user may meet: every hostile name shows as one row and reaches
// the launcher exactly; FIFOs and link loops neither block nor hang; and
// the panel as the user sees it.
#include "tests/filemanager/panel/PanelFixture.h"

#include "base/FileQueries.h"
#include "platform/Utf8.h"
#include "tests/harness/QtTestHarness.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTest>

#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using PanelNames = PanelFixture;

// Rows are matched through NativePath and not RowOf, because one name holds bytes that are not
// valid UTF-8 and must come back byte for byte.
TEST_F(PanelNames, HostileNamesShowAsOneRowAndOpenExactly)
{
    // Covers control characters, separators of other systems, shell syntax, a leading dash, broken
    // UTF-8 and a name of 255 bytes, the usual Linux limit.
    const std::vector<std::string> names = {
        "new\nline", "tab\there",       "back\\slash",         "co:lon", "-leading", "quo\"te's",
        "$(id)",     "bad\xff\xfeutf8", std::string(255, 'n'),
    };
    m_tree.Folder("d");
    for (const std::string& name : names)
        m_tree.File("d/" + name, "x");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CDataDisplay4Shell* model = Model();
    // Nine names and the ".." row make ten.
    EXPECT_EQ(model->GetItemCount(), names.size() + 1);
    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        int32_t found = -1;
        int matches = 0;
        // Runs through every row without stopping at a match, so a name shown twice fails the
        // check below.
        for (uint32_t row = 0; row < model->GetItemCount(); ++row)
            if (NativePath(model->GetItemName(model->GetItemIndex(row))) == name)
            {
                found = int32_t(row);
                ++matches;
            }
        ASSERT_EQ(matches, 1);
        // Emptied for each name, so the one call expected below can only come from this Enter.
        m_launched.clear();
        m_panel->SetFocusedItemNumber(found);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_EQ(m_launched.size(), 1u);
        EXPECT_EQ(m_launched[0].kind, "default");
        EXPECT_EQ(NativePath(m_launched[0].path), m_tree.Path("d/" + name));
        EXPECT_TRUE(m_launched[0].args.empty());
    }
}

TEST_F(PanelNames, AFifoIsHandedOnWithoutBeingOpenedAndALinkLoopDoesNotHang)
{
    m_tree.Folder("d");
    ASSERT_EQ(::mkfifo(m_tree.Path("d/fifo").c_str(), 0644), 0);
    // Each link names the other, so following either one never reaches a file. The first is made
    // while its target does not exist yet, which a symbolic link allows.
    m_tree.Link("d/loop1", m_tree.Path("d/loop2"));
    m_tree.Link("d/loop2", m_tree.Path("d/loop1"));
    m_tree.File("d/plain.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    // Keeps notification 1126 from starting a new listing while the FIFO is opened.
    m_main.relist = false;
    // A reader of the FIFO would block here for good.
    EXPECT_FALSE(PathIsExe(Utf8ToWide(m_tree.Path("d/fifo"))));
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("fifo")), 0);
    ASSERT_EQ(m_launched.size(), 1u);
    EXPECT_EQ(NativePath(m_launched[0].path), m_tree.Path("d/fifo"));

    // A link that leads round in a circle names nothing: Enter opens
    // nothing (and waits for nothing).
    m_main.relist = true;
    // Earlier navigation may have left entries here, so the check is that the count does not grow.
    const size_t navigations = m_main.paths1127.size();
    m_launched.clear();
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("loop1")), 0);
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(m_main.paths1127.size(), navigations);
    EXPECT_TRUE(m_launched.empty());
}

// A program needs both the execute permission and a known beginning. Of the files, noexec.sh lacks
// the first and text lacks the second. The folder is refused although folders normally carry
// execute bits.
TEST_F(PanelNames, ProgramsAreRecognisedByTheirFirstBytesAndStartDetached)
{
    m_tree.Folder("d");
    // The script writes its marker through $PWD, so ran-here appears in d only if the program was
    // started in that folder.
    m_tree.File("d/script.sh", "#!/bin/sh\ntouch \"$PWD/ran-here\"\n", 0755);
    m_tree.File("d/noexec.sh", "#!/bin/sh\n", 0644);
    m_tree.File("d/text", "plain\n", 0755);
    EXPECT_TRUE(PathIsExe(Utf8ToWide(m_tree.Path("d/script.sh"))));
    EXPECT_FALSE(PathIsExe(Utf8ToWide(m_tree.Path("d/noexec.sh"))));
    EXPECT_FALSE(PathIsExe(Utf8ToWide(m_tree.Path("d/text"))));
    EXPECT_FALSE(PathIsExe(Utf8ToWide(m_tree.Path("d"))));
    // The real start: in its own folder, no shell between.
    ASSERT_TRUE(StartDetachedProgram(Utf8ToWide(m_tree.Path("d/script.sh")), {},
                                     Utf8ToWide(m_tree.Path("d"))));
    // The script runs on its own after the call returns, so the marker has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_tree.Exists("d/ran-here"); }, 30000));
    // A program that does not exist must be reported to the caller, even though the start is
    // detached.
    EXPECT_FALSE(StartDetachedProgram(Utf8ToWide(m_tree.Path("d/missing")), {},
                                      Utf8ToWide(m_tree.Path("d"))));
}

// Checks the picture by its colours and not against a stored image, so fonts and themes may differ
// between machines.
TEST_F(PanelNames, ScreenshotOfADetailsListingWithASelectedRow)
{
    m_tree.Folder("shots/folder");
    m_tree.File("shots/folder/inner.txt");
    for (const char* name : {"alpha.txt", "beta.png", "gamma.doc"})
        m_tree.File(std::string("shots/") + name, "content");
    MakePanel(700, 320);
    m_panel->SetViewModeByName(u"Report");
    ASSERT_TRUE(ListFolder(m_tree.Path("shots")));
    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    const int32_t row = RowOf("alpha.txt");
    // Rules out both -1, for a missing name, and the top row.
    ASSERT_GT(row, 0);
    m_panel->SetFocusedItemNumber(row);
    // Insert selects the focused row, so the selection is made through the keyboard as a user
    // would make it.
    QTest::keyClick(view, Qt::Key_Insert);
    ASSERT_TRUE(List()->IsItemSelected(row));
    // Lets pending events and repaints run before the panel is grabbed.
    QTest::qWait(100);

    const QImage image = m_panel->grab().toImage();
    EXPECT_FALSE(SaveTestImage(image, "panel-details-selected-row").isEmpty());
    QWidget* viewport = view->viewport();
    // The list gives rectangles relative to its viewport, but the image covers the whole panel.
    // With the viewport at (0, 60), a row at (0, 40) lies at (0, 100) in the image.
    const auto inPanel = [&](QRect rect)
    { return QRect(viewport->mapTo(m_panel, rect.topLeft()), rect.size()); };
    const QRect selected = inPanel(List()->GetRowRect(row));
    ASSERT_FALSE(selected.isEmpty());
    const QColor selection = ColorFromColorRef(List()->GetColors().selected);
    // rgb() carries the alpha in its top byte: 0xff3399ff becomes 0x3399ff before it is looked up.
    EXPECT_TRUE(ColoursIn(image, selected).count(selection.rgb() & 0xffffff))
        << "no selection colour in the selected row";
    CHeaderCtrlVrk* header = List()->GetHeader();
    const QRect band(header->mapTo(m_panel, QPoint(0, 0)),
                     QSize(header->width(), header->CaptionHeight()));
    // A band with nothing drawn on it has a single colour, so a second one shows that something
    // was painted. The checks for the parent row and the icons work the same way.
    EXPECT_GE(ColoursIn(image, band).size(), 2u) << "blank header";
    const QRect parent = inPanel(List()->GetRowRect(RowOf("..")));
    EXPECT_GE(ColoursIn(image, parent).size(), 2u) << "no text in the parent row";
    // Every row shows its icon left of its name, a folder's unlike a file's.
    std::map<std::string, QImage> icons;
    for (const char* name : {"..", "folder", "alpha.txt", "gamma.doc"})
    {
        const QRect box = List()->GetSmallIconRect(RowOf(name));
        ASSERT_FALSE(box.isEmpty()) << name;
        EXPECT_GE(ColoursIn(image, inPanel(box)).size(), 2u) << "no icon for " << name;
        icons[name] = image.copy(inPanel(box));
    }
    // Both rows are unselected, so the difference does not come from the selection colour behind
    // alpha.txt.
    EXPECT_NE(icons["folder"], icons["gamma.doc"]);
}
