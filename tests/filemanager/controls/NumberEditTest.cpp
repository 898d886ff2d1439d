/*
 * Checks a line edit and a button that work together as an unsigned 64-bit number field. The
 * button's caption names the base, and setting, reading and toggling all take both widgets, so the
 * caption and the digits have to agree. The fixture shows the pair in a small active window, and
 * the tests type into it or set values, then compare the text with the number read back.
 */
#include "filemanager/controls/NumberEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
class NumberEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(300, 80);
        m_pEdit = new QLineEdit(&m_window);
        m_pButton = new QPushButton(QStringLiteral("(dec.)"), &m_window);
        m_pEdit->setGeometry(5, 5, 200, 28);
        m_pButton->setGeometry(210, 5, 80, 28);
        SetNumberEditValue(m_pEdit, m_pButton, 0);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_pEdit->setFocus();
    }
    // Empties and fills the field by key presses and not with setText, so each character passes
    // the edit's own input checks.
    void TypeOver(const QString& text)
    {
        m_pEdit->selectAll();
        QTest::keyClick(m_pEdit, Qt::Key_Delete);
        m_pEdit->setCursorPosition(0);
        QTest::keyClicks(m_pEdit, text);
    }

    QWidget m_window;
    QLineEdit* m_pEdit = nullptr;
    QPushButton* m_pButton = nullptr;
};
} // namespace

TEST_F(NumberEditTest, TogglesBetweenDecimalAndSixteenHexDigits)
{
    TypeOver(QStringLiteral("255"));
    // 255 becomes ff with fourteen leading zeros. The toggle also selects the whole text and
    // returns the focus to the edit; toggling back drops the padding.
    ToggleNumberEditBase(m_pEdit, m_pButton);
    EXPECT_EQ(m_pButton->text(), QStringLiteral("(hexadec.)"));
    EXPECT_EQ(m_pEdit->displayText(), QStringLiteral("00000000000000ff"));
    EXPECT_EQ(m_pEdit->selectedText(), m_pEdit->displayText());
    EXPECT_EQ(QApplication::focusWidget(), m_pEdit);
    EXPECT_EQ(GetNumberEditValue(m_pEdit, m_pButton), 255u);
    ToggleNumberEditBase(m_pEdit, m_pButton);
    EXPECT_EQ(m_pButton->text(), QStringLiteral("(dec.)"));
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("255"));
}

TEST_F(NumberEditTest, EachBaseTakesOnlyItsDigits)
{
    // The "a" and the minus are refused one by one, while the digits around them are kept.
    TypeOver(QStringLiteral("12a-3"));
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("123"));

    ToggleNumberEditBase(m_pEdit, m_pButton); // 000000000000007b
    m_pEdit->setCursorPosition(0);
    QTest::keyClicks(m_pEdit, QStringLiteral("g"));
    EXPECT_EQ(m_pEdit->displayText(), QStringLiteral("000000000000007b"));
    // The refused "g" must not have moved the cursor, so "F" overwrites the first zero and the
    // length stays sixteen.
    QTest::keyClicks(m_pEdit, QStringLiteral("F"));
    EXPECT_EQ(GetNumberEditValue(m_pEdit, m_pButton), 0xF00000000000007Bull);
}

TEST_F(NumberEditTest, ValuesSetAndReadInTheBaseTheButtonShows)
{
    SetNumberEditValue(m_pEdit, m_pButton, 0x1234);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("4660"));
    // Only the caption changes here, so the value is set again to be written in the new base.
    m_pButton->setText(QStringLiteral("(hexadec.)"));
    SetNumberEditValue(m_pEdit, m_pButton, 0x1234);
    EXPECT_EQ(m_pEdit->displayText(), QStringLiteral("0000000000001234"));
    EXPECT_EQ(GetNumberEditValue(m_pEdit, m_pButton), 0x1234u);
    SetNumberEditValue(m_pEdit, m_pButton, UINT64_MAX);
    EXPECT_EQ(m_pEdit->displayText(), QStringLiteral("ffffffffffffffff"));
    EXPECT_EQ(GetNumberEditValue(m_pEdit, m_pButton), UINT64_MAX);
}

TEST_F(NumberEditTest, DecimalTextAboveTheRangeSaturates)
{
    // Longer than the twenty digits of UINT64_MAX. The value stops at the maximum instead of
    // wrapping round, and the toggle shows that same maximum.
    TypeOver(QStringLiteral("99999999999999999999999"));
    EXPECT_EQ(GetNumberEditValue(m_pEdit, m_pButton), UINT64_MAX);
    ToggleNumberEditBase(m_pEdit, m_pButton);
    EXPECT_EQ(m_pEdit->displayText(), QStringLiteral("ffffffffffffffff"));
}
