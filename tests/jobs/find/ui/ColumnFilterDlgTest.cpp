// The column filter dialog driven by clicks and keys as a user would: its
// boxes write the filter text, the text sets its boxes, the groups open and
// close, the history clears, OK hands the text back.
#include "jobs/find/ui/ColumnFilterDlg.h"

#include "app/core/ProgramOptions.h"
#include "platform/Utf8.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace
{
class ColumnFilterDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The history belongs to the one shared options object, so it is put aside and each test
        // starts with an empty list.
        m_savedHistory = CProgramOptions::GetInstance().m_vecMaskHistory;
        CProgramOptions::GetInstance().m_vecMaskHistory.clear();
    }
    void TearDown() override
    {
        // The dialog goes first, so nothing it does while being destroyed can touch the restored
        // history.
        m_dialog.reset();
        CProgramOptions::GetInstance().m_vecMaskHistory = m_savedHistory;
    }

    // The text is set before the dialog is shown, as a caller would do. Opening again destroys the
    // earlier dialog, so control pointers taken from it must be looked up anew.
    CColumnFilterDlg* Open(const char16_t* text)
    {
        m_dialog = std::make_unique<CColumnFilterDlg>();
        m_dialog->m_strFilter = text;
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        return m_dialog.get();
    }
    template <class T> T* Control(int id)
    {
        // Controls are named by their decimal id. The result is null when there is no such child
        // or it is of another type.
        return m_dialog->findChild<T*>(QString::number(id));
    }
    QCheckBox* Box(int id) { return Control<QCheckBox>(id); }
    void Click(int id)
    {
        auto* button = Control<QAbstractButton>(id);
        // A failed assertion leaves only this helper, and the test goes on. The visibility check
        // means that a group has to be open before its boxes are clicked.
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isVisible()) << id;
        // Aims near the left edge, where a check box has its indicator, because the middle of a
        // wide box can lie beyond its label and not react.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    std::string Mask() { return Control<QComboBox>(1042)->currentText().toStdString(); }

    std::unique_ptr<CColumnFilterDlg> m_dialog;
    std::vector<WString> m_savedHistory;
};

constexpr int kFilterType = 1065, kCase = 1044, kRegExp = 1043, kWildcards = 1071,
              kGroupItems = 1067, kGroupNumber = 1070, kDateFrom = 1045, kFromDate = 1046,
              kFromTime = 1047, kFile = 1052, kHidden = 1056, kNumberTo = 1066,
              kNumberToEdit = 1069, kDateLabel = 1138, kAttributeLabel = 1139,
              kNumberLabel = 1141;
} // namespace

TEST_F(ColumnFilterDlgTest, TheTextSetsTheBoxesAndTypingResetsThem)
{
    // The prefixes are read from the left: /${5} ticks group items, /! clears filter type, /-
    // ticks case, and abc* is left as the pattern.
    Open(u"/${5}/!/-abc*");
    EXPECT_EQ(Mask(), "/${5}/!/-abc*");
    EXPECT_TRUE(Box(kGroupItems)->isChecked());
    EXPECT_FALSE(Box(kFilterType)->isChecked());
    EXPECT_TRUE(Box(kCase)->isChecked());
    EXPECT_FALSE(Box(kRegExp)->isChecked());

    QLineEdit* edit = Control<QComboBox>(1042)->lineEdit();
    // With everything selected the first key replaces the old text. The new text has no /! or /-,
    // so filter type comes back on and case goes off.
    edit->selectAll();
    QTest::keyClicks(edit, "/%x*");
    EXPECT_FALSE(Box(kGroupItems)->isChecked());
    EXPECT_TRUE(Box(kFilterType)->isChecked());
    EXPECT_FALSE(Box(kCase)->isChecked());
    EXPECT_TRUE(Box(kWildcards)->isChecked());
    // Ticking RegExp takes the wildcard prefix's place and clears its box.
    Click(kRegExp);
    EXPECT_EQ(Mask(), "/@x*");
    EXPECT_FALSE(Box(kWildcards)->isChecked());
    EXPECT_TRUE(Control<QToolButton>(1186)->isEnabled());
    Click(kRegExp);
    // Clearing the box removes its prefix and does not bring the wildcard one back.
    EXPECT_EQ(Mask(), "x*");
    EXPECT_FALSE(Control<QToolButton>(1186)->isEnabled());
}

TEST_F(ColumnFilterDlgTest, BoxClicksWriteTheText)
{
    Open(u"");
    // Filter type starts ticked: clearing it excludes, case goes after it.
    Click(kFilterType);
    EXPECT_EQ(Mask(), "/!");
    Click(kCase);
    // The prefixes keep a fixed order with /! before /-, so removing the first one below leaves /-
    // alone.
    EXPECT_EQ(Mask(), "/!/-");
    Click(kFilterType);
    EXPECT_EQ(Mask(), "/-");
    Click(kCase);
    EXPECT_EQ(Mask(), "");

    // Group items by the number edit: 3 and above are written out.
    QTest::keyClicks(Control<QLineEdit>(kGroupNumber), "3");
    Click(kGroupItems);
    EXPECT_EQ(Mask(), "/${3}");
    QLineEdit* number = Control<QLineEdit>(kGroupNumber);
    number->selectAll();
    QTest::keyClicks(number, "2");
    // Editing the number rewrites the text at once while the box is ticked, and 2 is written as a
    // bare /$ without braces.
    EXPECT_EQ(Mask(), "/$");
    // The edit takes digits only.
    QTest::keyClicks(number, "x");
    EXPECT_EQ(number->text().toStdString(), "2");
    Click(kGroupItems);
    EXPECT_EQ(Mask(), "");

    // File and Hidden give the 17-character attribute mask.
    m_dialog->ToggleGroup(CColumnFilterDlg::AttributeGroup);
    Click(kFile);
    Click(kHidden);
    // Each attribute has its own place in the mask and ? fills the others: F is the first
    // character and H the sixth.
    EXPECT_EQ(Mask(), "F????H???????????");
    Click(kCase);
    EXPECT_EQ(Mask(), "/-F????H???????????");

    // A date bound: the pickers' texts; the attribute boxes are cleared.
    m_dialog->ToggleGroup(CColumnFilterDlg::DateGroup);
    // Both pickers are set before the bound is ticked, so the tick writes a known date and time.
    Control<QDateTimeEdit>(kFromDate)->setDate(QDate(2024, 1, 31));
    Control<QDateTimeEdit>(kFromTime)->setTime(QTime(0, 0, 0));
    Click(kDateFrom);
    // Nothing follows the dash because only the lower bound is ticked. The range replaces the
    // whole text, so the attribute mask and the /- prefix are gone with their boxes.
    EXPECT_EQ(Mask(), "/[2024/01/31 00:00:00-]");
    EXPECT_FALSE(Box(kFile)->isChecked());
    EXPECT_FALSE(Box(kCase)->isChecked());
    // A changed picker of a ticked bound rewrites at once.
    Control<QDateTimeEdit>(kFromTime)->setTime(QTime(13, 5, 0));
    EXPECT_EQ(Mask(), "/[2024/01/31 13:05:00-]");

    // Only "to" with 100.
    m_dialog->ToggleGroup(CColumnFilterDlg::NumberGroup);
    QTest::keyClicks(Control<QLineEdit>(kNumberToEdit), "100");
    Click(kNumberTo);
    // With only the upper bound ticked the dash comes first, and this range in turn drops the date
    // one.
    EXPECT_EQ(Mask(), "/[-100]");
    EXPECT_FALSE(Box(kDateFrom)->isChecked());
}

TEST_F(ColumnFilterDlgTest, AGroupGrowsTheDialogAndClosesTheOtherOne)
{
    Open(u"");
    QWidget* pickers[] = {Control<QWidget>(kFromDate), Control<QWidget>(kFromTime)};
    EXPECT_FALSE(pickers[0]->isVisible());
    EXPECT_EQ(Control<QPushButton>(kDateLabel)->text().toStdString(), "Date range >>");
    const int width = m_dialog->width();
    // The height with all groups closed, from which the later heights are worked out.
    const int closed = m_dialog->height();

    Click(kNumberLabel);
    const int numbers = m_dialog->GetGroupHeight(CColumnFilterDlg::NumberGroup);
    EXPECT_GT(numbers, 0);
    EXPECT_EQ(m_dialog->height(), closed + numbers);

    Click(kDateLabel);
    const int dates = m_dialog->GetGroupHeight(CColumnFilterDlg::DateGroup);
    // Only the height of the dates is added. If the numeric group had stayed open its height would
    // be in the sum too.
    EXPECT_EQ(m_dialog->height(), closed + dates);
    EXPECT_EQ(m_dialog->width(), width);
    EXPECT_FALSE(m_dialog->IsGroupOpen(CColumnFilterDlg::NumberGroup));
    EXPECT_EQ(Control<QPushButton>(kDateLabel)->text().toStdString(), "Date range <<");
    EXPECT_EQ(Control<QPushButton>(kNumberLabel)->text().toStdString(), "Numeric range >>");
    for (QWidget* picker : pickers)
        EXPECT_TRUE(picker->isVisible());
    Control<QDateTimeEdit>(kFromDate)->setDate(QDate(2024, 1, 31));
    // The picker shows the date in the same form that the filter text uses.
    EXPECT_EQ(Control<QDateTimeEdit>(kFromDate)->text().toStdString(), "2024/01/31");

    // Lets pending layout and paint events finish before the picture is taken.
    QApplication::processEvents();
    const QImage picture = m_dialog->grab().toImage();
    SaveTestImage(picture, QStringLiteral("column-filter-dialog"));
    // Text is drawn in the open group, beside the pickers.
    QWidget* from = Control<QWidget>(kDateFrom);
    // A widget's own position is relative to its parent, so it is mapped to the dialog to match
    // the picture's coordinates. An area where nothing was drawn would show a single colour.
    const QRect box(from->mapTo(m_dialog.get(), QPoint(0, 0)), from->size());
    EXPECT_GE(ColoursIn(picture, box).size(), 2u);
    const QRect date(pickers[0]->mapTo(m_dialog.get(), QPoint(0, 0)), pickers[0]->size());
    EXPECT_GE(ColoursIn(picture, date).size(), 2u);

    // A click on the label of an open group closes it, and the dialog returns to its first height.
    Click(kDateLabel);
    EXPECT_EQ(m_dialog->height(), closed);
    Click(kAttributeLabel);
    EXPECT_TRUE(Box(kHidden)->isVisible());
}

TEST_F(ColumnFilterDlgTest, ClearHistoryHoldsInTheNextDialogAndOkAddsTheText)
{
    // Two entries and the clearing item make the three counted below, with the clearing item last
    // at index 2.
    CProgramOptions::GetInstance().m_vecMaskHistory = {u"a*", u"/!b"};
    Open(u"x");
    auto* mask = Control<QComboBox>(1042);
    ASSERT_EQ(mask->count(), 3);
    EXPECT_EQ(mask->itemText(2).toStdString(), "Clear history...");
    // Choosing an entry shows its text and its ticks.
    mask->setCurrentIndex(1);
    // Changing the index from code does not send activated, which Qt keeps for a user's choice, so
    // the test sends it itself.
    emit mask->activated(1);
    EXPECT_EQ(Mask(), "/!b");
    EXPECT_FALSE(Box(kFilterType)->isChecked());

    mask->setCurrentIndex(2);
    emit mask->activated(2);
    EXPECT_EQ(Mask(), "");
    ASSERT_EQ(mask->count(), 1);
    // The stored history is emptied at once, without waiting for OK.
    EXPECT_TRUE(CProgramOptions::GetInstance().m_vecMaskHistory.empty());

    Open(u"");
    // The earlier combo box was destroyed with its dialog, so the pointer is fetched again.
    mask = Control<QComboBox>(1042);
    ASSERT_EQ(mask->count(), 1);
    EXPECT_EQ(mask->itemText(0).toStdString(), "Clear history...");

    // OK hands the text back and puts it first in the history; Cancel
    // leaves the caller's text.
    WString text = u"/!keep";
    // RunColumnFilterDlg does not return until its dialog closes, so the keys and the click are
    // queued beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(0,
                       []
                       {
                           QWidget* dialog = QApplication::activeModalWidget();
                           ASSERT_NE(dialog, nullptr);
                           QTest::keyClicks(dialog->findChild<QComboBox*>("1042")->lineEdit(), "z");
                           QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
                       });
    EXPECT_FALSE(RunColumnFilterDlg(nullptr, text));
    EXPECT_EQ(text, u"/!keep");
    QTimer::singleShot(0,
                       []
                       {
                           QWidget* dialog = QApplication::activeModalWidget();
                           ASSERT_NE(dialog, nullptr);
                           QLineEdit* edit = dialog->findChild<QComboBox*>("1042")->lineEdit();
                           // Moves the caret to the end and drops any selection, so the z is added
                           // to the text and does not replace it.
                           QTest::keyClick(edit, Qt::Key_End);
                           QTest::keyClicks(edit, "z");
                           QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
                       });
    EXPECT_TRUE(RunColumnFilterDlg(nullptr, text));
    EXPECT_EQ(text, u"/!keepz");
    // One entry only: the text typed before Cancel was not added.
    EXPECT_EQ(CProgramOptions::GetInstance().m_vecMaskHistory, std::vector<WString>{u"/!keepz"});
}
