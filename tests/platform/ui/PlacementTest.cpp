/*
 * Checks that window placements survive the trip from a window to the profile store and back. A
 * plain QWidget exercises SetWindowPlacement and GetWindowPlacement directly. CResizableDlg then
 * stores its rectangle under kKey when it closes, and a second dialog with the same key has to
 * open there. The store is shared by all the tests here, so the fixture empties it around each
 * one.
 */
#include "platform/ui/Placement.h"
#include "base/ProfileStore.h"
#include "platform/ui/Dialog.h"

#include <QDialogButtonBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{
const WChar* const kKey = u"IDD_TEST_RESIZABLE";

// A resizable dialog with OK and Cancel that keeps its placement.
class CResizableDlg : public CDialog
{
public:
    // The key is set before the dialog is first shown, so a stored placement can take effect on
    // that show.
    CResizableDlg()
    {
        SetPlacementKey(kKey);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        (new QVBoxLayout(this))->addWidget(buttons);
        // The size that stays when nothing valid is stored, as the test of a value with another
        // length expects.
        resize(300, 200);
    }
    // Counts OnInitDialog calls, to show that restoring a placement does not initialise the dialog
    // twice.
    int initCalls = 0;

protected:
    bool OnInitDialog() override
    {
        ++initCalls;
        return true;
    }
};

// Reads the stored rectangle without using a dialog. A missing or unreadable value gives a null
// QRect, which equals none of the expected rectangles.
QRect Stored()
{
    std::vector<BYTE> bytes;
    WINDOWPLACEMENT wp;
    if (!GetProfileStore().GetProfileBinary(kKey, u"WindowPlacement", bytes) ||
        !WindowPlacementFromBytes(bytes.data(), bytes.size(), wp))
        return QRect();
    const RECT& r = wp.rcNormalPosition;
    // RECT holds edges and QRect holds a size, so {40, 60, 440, 360} would become 400 by 300 at
    // (40, 60).
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

class PlacementTest : public ::testing::Test
{
protected:
    void SetUp() override { GetProfileStore().Clear(); }
    void TearDown() override { GetProfileStore().Clear(); }
};
} // namespace

TEST_F(PlacementTest, AWindowTakesAndGivesItsPlacement)
{
    QWidget window;
    WINDOWPLACEMENT wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{40, 60, 440, 360};
    ASSERT_TRUE(SetWindowPlacement(&window, &wp));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.geometry(), QRect(40, 60, 400, 300));

    WINDOWPLACEMENT read;
    ASSERT_TRUE(GetWindowPlacement(&window, &read));
    // The same 44 bytes are the only length the store test below sees accepted.
    EXPECT_EQ(read.length, 44u);
    EXPECT_EQ(read.showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(read.rcNormalPosition.left, 40);
    EXPECT_EQ(read.rcNormalPosition.bottom, 360);

    wp.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(SetWindowPlacement(&window, &wp));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }));
    ASSERT_TRUE(GetWindowPlacement(&window, &read));
    EXPECT_EQ(read.showCmd, SW_SHOWMAXIMIZED);
    // While maximized, the window still reports its normal rectangle, so the right edge stays 440
    // and not the screen's.
    EXPECT_EQ(read.rcNormalPosition.right, 440);

    // A rectangle without area is no placement.
    wp.rcNormalPosition = RECT{10, 10, 10, 50};
    EXPECT_FALSE(SetWindowPlacement(&window, &wp));
}

TEST_F(PlacementTest, ADialogRestoresWhereItWasClosed)
{
    struct Case
    {
        const char* how;
        Qt::Key key; // 0: destroyed while open
        QRect where;
    };
    // Every case has its own rectangle, so a value left by the case before cannot pass for a new
    // one.
    const Case cases[] = {
        {"OK", Qt::Key_Return, QRect(120, 90, 360, 240)},
        {"Cancel", Qt::Key_Escape, QRect(140, 100, 380, 260)},
        {"destroyed", Qt::Key(0), QRect(160, 110, 400, 280)},
    };
    for (const Case& c : cases)
    {
        {
            CResizableDlg dlg;
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            dlg.setGeometry(c.where);
            // Without a key, the dialog is still open when the scope ends, and its destruction
            // alone has to store the placement.
            if (c.key)
            {
                QTest::keyClick(&dlg, c.key);
                EXPECT_FALSE(dlg.isVisible()) << c.how;
                EXPECT_EQ(dlg.result(), c.key == Qt::Key_Return ? IDOK : IDCANCEL) << c.how;
            }
        }
        // Read after the first dialog is gone and before the second one exists, so the value can
        // only come from the first.
        EXPECT_EQ(Stored(), c.where) << c.how;
        CResizableDlg again;
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        EXPECT_EQ(again.geometry(), c.where) << c.how;
        EXPECT_EQ(again.initCalls, 1);
        again.reject();
    }
}

TEST_F(PlacementTest, AStoredValueOfAnotherLengthIsIgnored)
{
    WINDOWPLACEMENT wp;
    wp.rcNormalPosition = RECT{200, 200, 700, 600};
    const WindowPlacementBytes bytes = WindowPlacementToBytes(wp);
    // One byte short of the full 44. The rectangle in it is otherwise valid, so the length alone
    // must cause the refusal.
    GetProfileStore().WriteProfileBinary(kKey, u"WindowPlacement", bytes.data(), 43);
    CResizableDlg dlg;
    EXPECT_FALSE(RestoreWindowPlacement(&dlg, kKey));
    EXPECT_EQ(dlg.size(), QSize(300, 200));
    GetProfileStore().WriteProfileBinary(kKey, u"WindowPlacement", bytes.data(), 44);
    EXPECT_TRUE(RestoreWindowPlacement(&dlg, kKey));
    // The edges 200, 200, 700 and 600 give 500 by 400, unlike the default size, so the restore is
    // visible.
    EXPECT_EQ(dlg.geometry(), QRect(200, 200, 500, 400));
}
