/*
 * Checks that a modeless dialog hides and returns with its view only while its own show state asks
 * for it, and that a window class can be found by name and created at run time.
 */
#include "mainframe/ui/NonModalDlgState.h"
#include "platform/ui/Dialog.h"

#include <QTest>
#include <gtest/gtest.h>

namespace
{
class CFindDlgForTest : public CDialog, public CNonModalDlgState
{
public:
    CFindDlgForTest() = default;
};
} // namespace

TEST(NonModalDlgState, HidesAndShowsOnlyWhatTheUserLeftShown)
{
    auto* dialog = new CFindDlgForTest;
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->HideOnDeactivate();
    EXPECT_FALSE(dialog->isVisible());
    dialog->RestoreOnActivate();
    EXPECT_TRUE(dialog->isVisible());

    // Closed by the user: the view's activation leaves it closed.
    dialog->m_nShowCmd = SW_HIDE;
    dialog->hide();
    dialog->RestoreOnActivate();
    EXPECT_FALSE(dialog->isVisible());
    dialog->show();
    // m_nShowCmd is still SW_HIDE, so the deactivation skips the dialog too, and the window shown
    // directly above stays visible.
    dialog->HideOnDeactivate();
    EXPECT_TRUE(dialog->isVisible());
    dialog->DestroyWindow();
    delete dialog;
}

TEST(RarazivCtrl, IsARunTimeClassOfWindow)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName("CRarazivCtrl");
    ASSERT_EQ(cls, RUNTIME_CLASS(CRarazivCtrl));
    CRarazivCtrl* ctrl = CreateObjectAs<CRarazivCtrl>(cls);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->IsKindOf(RUNTIME_CLASS(CWnd)));
    // The new object arrives with its window handle already made.
    EXPECT_NE(ctrl->m_hWnd, nullptr);
    delete ctrl;
}
