// The dialog inside the find pane's own view, as the program hosts it: the
// view creates it by name, and the dialog's keys reach the dialog first.
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "mainframe/frame/ViewFindFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace
{
TEST_F(FindDialogTest, HostedByTheFindViewEscapeReachesTheDialog)
{
    auto* view = new CViewFindFile;
    ASSERT_TRUE(view->Create(nullptr, 288));
    view->resize(520, 700);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    auto* dialog = dynamic_cast<CFindFileDlg*>(view->GetDialog());
    ASSERT_TRUE(dialog);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("1013"));
    ASSERT_TRUE(types);
    QTest::mouseClick(types->lineEdit(), Qt::LeftButton);
    m_main.notifies.clear();
    // In a field the dialog keeps Escape (the view would hand the focus to
    // the main window); on a button it hides the pane.
    QTest::keyClick(types->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(m_main.Codes().empty());
    EXPECT_TRUE(types->lineEdit()->hasFocus());
    auto* findAll = dialog->findChild<QWidget*>(QStringLiteral("1006"));
    ASSERT_TRUE(findAll);
    findAll->setFocus();
    QTest::keyClick(findAll, Qt::Key_Escape);
    EXPECT_EQ(m_main.Codes(), std::vector<UINT>{1159});
    m_main.commands.clear();
    QTest::keyClick(types->lineEdit(), Qt::Key_F7, Qt::AltModifier);
    ASSERT_EQ(m_main.commands.size(), 1u);
    EXPECT_EQ(m_main.commands[0].first, 32928u);
    delete view;
}
} // namespace
