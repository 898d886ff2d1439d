// The viewer's modeless "Go To Offset" dialog: a number in bytes, words,
// double words or (for a whole drive) sectors, decimal or hexadecimal,
// counted from the beginning, the current position, back from it, or back
// from the end. Go moves the viewer there; OK goes and hides the dialog.
//
//   dialog->m_nCurrentPosition = caret;
//   dialog->m_nDataSize = size;
//   dialog->show();
#pragma once

#include "mainframe/ui/NonModalDlgState.h"
#include "platform/ui/Dialog.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CViewVarkelViewer;

class GoToOffsetDlg : public CDialog, public CNonModalDlgState
{
    DECLARE_DYNAMIC(GoToOffsetDlg)
public:
    explicit GoToOffsetDlg(QWidget* pParent = nullptr);

    // Set by the viewer before the dialog is shown.
    uint64_t m_nCurrentPosition = 0;
    uint64_t m_nDataSize = 0;
    // The number in bytes after the last go (2^64 - 1 when it saturated).
    uint64_t m_nValue = 0;

    // The offset the dialog's fields name now.
    uint64_t ComputeOffset();
    // Go: the viewer (the parent, when it is one) moves to the offset.
    void Go();
    void NextUnit();
    void ToggleBase();

    QLineEdit* GetNumberEdit() const { return m_pEdit; }
    QPushButton* GetUnitButton() const { return m_pUnit; }
    QPushButton* GetBaseButton() const { return m_pBase; }
    QComboBox* GetOriginList() const { return m_pOrigin; }
    QPushButton* GetGoButton() const { return m_pGo; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void focusInEvent(QFocusEvent* e) override;

private:
    CViewVarkelViewer* GetViewer() const;
    // Whether the viewer shows a whole drive (a mount point or a device).
    bool ShowsDrive() const;
    void FocusNumber();

    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QPushButton* m_pUnit = nullptr;
    QPushButton* m_pBase = nullptr;
    QComboBox* m_pOrigin = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pGo = nullptr;
};
