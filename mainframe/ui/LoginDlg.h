// CLoginDlg: "Login", the question a network resource asks when it wants a
// user name and password. The caption names the resource (any password in
// it redacted); the fields start with the values handed in; in
// password-only mode the user name is shown but cannot be changed. OK takes
// both fields; the password lives in the dialog only until it is taken.
#pragma once

#include "platform/ui/Dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLoginDlg : public CDialog
{
    DECLARE_DYNAMIC(CLoginDlg)
public:
    explicit CLoginDlg(QWidget* pParent = nullptr);
    ~CLoginDlg() override;

    // Before DoModal.
    void SetResource(const WString& resource) { m_strResource = resource; }
    void SetUser(const WString& user) { m_strUser = user; }
    void SetPassword(const WString& password);
    void SetPasswordOnly(bool passwordOnly) { m_bPasswordOnly = passwordOnly; }

    // After IDOK. The dialog keeps no copy of the password once taken.
    const WString& GetUser() const { return m_strUser; }
    WString TakePassword();

    QComboBox* GetUserCombo() const { return m_pUser; }
    QLineEdit* GetPasswordEdit() const { return m_pPassword; }

    // The caption for a resource: the translated caption, then " - " and the
    // resource (redacted, and cut to a length a title bar can show) when
    // there is one.
    static QString MakeCaption(const QString& caption, const WString& resource);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    QLabel* m_pUserLabel = nullptr;
    QComboBox* m_pUser = nullptr;
    QLabel* m_pPasswordLabel = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    WString m_strResource;
    WString m_strUser;
    WString m_strPassword;
    bool m_bPasswordOnly = false;
};
