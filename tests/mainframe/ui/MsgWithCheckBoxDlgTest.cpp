/*
 * Checks a message dialog with a check box and two buttons: its texts, its picture, and when the
 * state of the box is kept. Each case fills the dialog's fields before showing it, clicks the box
 * once, closes with one button and then reads the result and the flag.
 */
#include "mainframe/ui/MsgWithCheckBoxDlg.h"

#include "app/core/AppStringTable.h"
#include "tests/harness/QtTestHarness.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(MsgWithCheckBoxDlg, OnlyTheFirstButtonTakesTheCheckBox)
{
    CAppStringTable::GetInstance().ResetToDefaults();
    struct Case
    {
        bool yesNo;
        bool flag;
        int button;
        QString first;
        QString second;
        int result;
        bool flagAfter; // the box is clicked once before the button
    };
    // The click turns the box over, but only the first button stores that: true with IDOK ends as
    // false, true with IDCANCEL stays true. Yes and No are other captions on the same two ids, so
    // the results do not change with them.
    const Case cases[] = {
        {false, true, IDOK, "Ok", "Cancel", IDOK, false},
        {false, false, IDCANCEL, "Ok", "Cancel", IDCANCEL, false},
        {true, false, IDOK, "Yes", "No", IDOK, true},
        {true, true, IDCANCEL, "Yes", "No", IDCANCEL, true},
    };
    for (const Case& c : cases)
    {
        CMsgWithCheckBoxDlg dialog;
        dialog.m_strText = u"Delete <b>3</b> files?";
        dialog.m_bYesNo = c.yesNo;
        dialog.m_bAlwaysShow = c.flag;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Varkel"));
        EXPECT_EQ(dialog.GetButton(IDOK)->text(), c.first);
        EXPECT_EQ(dialog.GetButton(IDCANCEL)->text(), c.second);
        EXPECT_EQ(dialog.GetCheck()->text(), QStringLiteral("Always show this message"));
        EXPECT_EQ(dialog.GetCheck()->isChecked(), c.flag);
        // text() answers the string as it was set, tags included.
        EXPECT_EQ(dialog.GetText()->text(), QStringLiteral("Delete <b>3</b> files?"));
        EXPECT_FALSE(dialog.GetPicture()->pixmap().isNull());
        // True for one case only, so the picture is saved once.
        if (c.yesNo && c.button == IDOK)
        {
            const QImage image = dialog.grab().toImage();
            EXPECT_TRUE(ImageHasContent(image));
            EXPECT_FALSE(SaveTestImage(image, QStringLiteral("msg-with-check-box")).isEmpty());
        }
        QTest::mouseClick(dialog.GetCheck(), Qt::LeftButton);
        QTest::mouseClick(dialog.GetButton(c.button), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.m_bAlwaysShow, c.flagAfter) << c.yesNo << " " << c.button;
    }
}
