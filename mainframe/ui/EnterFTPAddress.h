// CEnterFTPAddress: "Enter FTP address", where a file panel takes the FTP
// server to open: the address (with a drop-down of the addresses entered
// before and a last line that clears them), the user, the password and the
// transfer mode. The caller hands the history in before DoModal and, after
// IDOK, reads the login (GetFtpAddress) and the history, whose first entry
// is then the new address unless it was there already.
//
// The drop-down shows each address without its login; the address text
// shows the user and the mode but never the password. Logins live in memory
// only (the settings keep the addresses alone).
#pragma once

#include "base/FtpUrl.h"
#include "platform/ui/Dialog.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CEnterFTPAddress : public CDialog
{
    DECLARE_DYNAMIC(CEnterFTPAddress)
public:
    explicit CEnterFTPAddress(QWidget* pParent = nullptr);
    ~CEnterFTPAddress() override;

    // Most recent first.
    std::vector<FtpLoginInfo>& GetHistory() { return m_vecHistory; }

    // What the fields start with (before DoModal) and held at OK.
    WString m_strAddress;
    WString m_strUser;
    WString m_strPassword;
    bool m_bActiveMode = false;

    // The login the fields make: the address ("ftp://" put in front when it
    // has none), the user, the password and the mode.
    FtpLoginInfo GetFtpAddress() const;

    // A drop-down line: the address without user, password and mode.
    static WString MakeHistoryLine(const FtpLoginInfo& entry);

    QComboBox* GetAddressCombo() const { return m_pAddress; }
    QComboBox* GetUserCombo() const { return m_pUser; }
    QLineEdit* GetPasswordEdit() const { return m_pPassword; }
    QCheckBox* GetActiveCheck() const { return m_pActive; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void FillAddressList();
    void OnAddressChosen(int index);
    void ReadFields();
    // Reads the fields and rewrites the address with the user and the mode
    // put in and the password left out.
    void UpdateAddressText();

    std::vector<FtpLoginInfo> m_vecHistory;
    QLabel* m_pAddressLabel = nullptr;
    QComboBox* m_pAddress = nullptr;
    QLabel* m_pUserLabel = nullptr;
    QComboBox* m_pUser = nullptr;
    QLabel* m_pPasswordLabel = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QCheckBox* m_pActive = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bUpdating = false;
};
