/*
 * Checks how typed text becomes a line number from 1 to the number of lines, first through the
 * parsing function alone and then through the dialog on screen. The dialog's fields carry the
 * value both ways: the test sets them before showing it and reads the chosen line back after
 * Enter.
 */
#include "mainframe/ui/GoToLineDlg.h"

#include "tests/harness/QtTestHarness.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(GoToLine, TypedTextsBecomeALineInRange)
{
    struct Case
    {
        const char16_t* text;
        uint64_t lines;
        uint64_t expected;
    };
    const Case cases[] = {
        {u"250", 100, 100},
        {u"0", 100, 1},
        {u"abc", 100, 1},
        {u"-5", 100, 1},
        {u" 12 ", 100, 12},
        {u"", 100, 1},
        {u"42", 0, 1},
        {u"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {u"18446744073709551616", UINT64_MAX, UINT64_MAX},
        {u"1234567890123456789012345", 5000, 5000},
        {u"1 2", 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGoToLine(c.text, c.lines), c.expected)
            << QString::fromStdU16String(c.text).toStdString();
}

TEST(GoToLine, AUserTypesALineAndPressesEnter)
{
    CGoToLineDlg dialog;
    dialog.m_nLine = 7;
    dialog.m_nLines = 100;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.GetLabel()->text(), QStringLiteral("&Line number (1 - 100):"));
    EXPECT_EQ(dialog.GetEdit()->text(), QStringLiteral("7"));
    // The old number is selected: typing replaces it; letters are refused.
    QTest::keyClicks(dialog.GetEdit(), QStringLiteral("4x2"));
    EXPECT_EQ(dialog.GetEdit()->text(), QStringLiteral("42"));
    const QImage image = dialog.grab().toImage();
    EXPECT_TRUE(ImageHasContent(image));
    EXPECT_FALSE(SaveTestImage(image, QStringLiteral("go-to-line")).isEmpty());
    QTest::keyClick(dialog.GetEdit(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_nLine, 42u);
}
