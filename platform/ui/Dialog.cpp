/*
 * Runs a dialog on top of QDialog's exec and done. By default OK and Cancel both reach done
 * through EndDialog, and done saves the placement and then calls the accepted hook. The first show
 * restores the placement and runs OnInitDialog; later shows skip both.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/Placement.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(QWidget* pParent) : QDialog(pParent) {}

CDialog::~CDialog()
{
    // Destroyed while open (a modeless dialog, or its owner closing).
    if (isVisible())
        SavePlacement();
    ReleaseHandle();
}

int CDialog::DoModal()
{
    return exec();
}

void CDialog::EndDialog(int nResult)
{
    done(nResult);
}

namespace
{
std::function<void()>& AcceptedHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void CDialog::SetAcceptedHook(std::function<void()> hook)
{
    AcceptedHook() = std::move(hook);
}

void CDialog::done(int nResult)
{
    // Saved before QDialog::done, which hides the window: afterwards isVisible would be false and
    // the placement would be lost.
    if (isVisible())
        SavePlacement();
    QDialog::done(nResult);
    if (nResult == IDOK && AcceptedHook())
        AcceptedHook()();
}

void CDialog::showEvent(QShowEvent* pEvent)
{
    if (!m_bInitialized)
    {
        m_bInitialized = true;
        if (!m_strPlacementKey.empty())
            RestoreWindowPlacement(this, m_strPlacementKey.c_str());
        OnInitDialog();
    }
    QDialog::showEvent(pEvent);
}

void CDialog::SavePlacement()
{
    if (!m_strPlacementKey.empty())
        SaveWindowPlacement(this, m_strPlacementKey.c_str());
}
