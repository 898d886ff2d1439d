// CInputPasswordDlg: "Input password", the question an encrypted archive
// asks through the password prompt (CReadPasswordDlg). One masked edit;
// OK hands its text over (empty when nothing was typed), Cancel nothing.
// The field takes at most kMaxArchivePassword characters.
// The typed text lives in the dialog only until it is taken.
#pragma once

#include "platform/ui/Dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CInputPasswordDlg : public CDialog
{
    DECLARE_DYNAMIC(CInputPasswordDlg)
public:
    explicit CInputPasswordDlg(QWidget* pParent = nullptr);
    ~CInputPasswordDlg() override;

    // The password typed before OK; the dialog keeps no copy after this.
    WString TakePassword();

    // The longest password the field takes (a longer one pasted is cut).
    static constexpr int kMaxArchivePassword = 256;

    QLineEdit* GetPasswordEdit() const { return m_pEdit; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    WString m_strPassword;
};
