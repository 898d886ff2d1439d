// The e-mail configuration dialog ("Configuration"): sender, SMTP server and
// logon, and the options of every message. It edits the e-mail settings of
// CProgramOptions; OK writes them back (the settings object saves them with
// its file), Cancel leaves them. What it shows and checks is
// CEmailsConfigurationModel's; this is the window over it.
//
//   CEmailsConfiguration dlg(parent);
//   if (dlg.DoModal() == IDOK) ...            // the settings hold the edits
//
// Also made by run-time class name ("CEmailsConfiguration") by the main
// window's E-mails > Configure command.
#pragma once

#include "email/EmailsConfigurationModel.h"
#include "platform/ui/Dialog.h"

#include <map>
#include <memory>

class CProgramOptions;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CEmailsConfiguration : public CDialog
{
    DECLARE_DYNCREATE(CEmailsConfiguration)
public:
    // Dialog resource 373.
    static constexpr UINT IDD = 373;
    // "Allow logon without encryption", below the connection type.
    static constexpr int IDC_ALLOW_UNENCRYPTED_LOGON = 1265;

    // The settings edited: the process-wide ones unless given.
    explicit CEmailsConfiguration(QWidget* pParent = nullptr, CProgramOptions* pOptions = nullptr);
    ~CEmailsConfiguration() override;

    // The control of a resource id (1217 ... 1238, 1 and 2), for tests.
    QWidget* GetControl(int id) const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void BuildControls();
    void Translate();
    void FillLists();
    void ShowValues();
    void UpdateLogonState();
    void UpdateDsnState();
    // Reads the controls into the model (the port is checked by Validate).
    void ReadControls();

    CProgramOptions& m_options;
    CEmailsConfigurationModel m_model;
    std::map<int, QWidget*> m_controls;
    std::map<int, WString> m_keys; // control id -> translation key
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pAddress = nullptr;
    QComboBox* m_pLogon = nullptr;
    QLineEdit* m_pUserName = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pHost = nullptr;
    QLineEdit* m_pPort = nullptr;
    QComboBox* m_pConnectionType = nullptr;
    QCheckBox* m_pAllowUnencryptedLogon = nullptr;
    QCheckBox* m_pAutoDial = nullptr;
    QComboBox* m_pBindTo = nullptr;
    QComboBox* m_pEncoding = nullptr;
    QCheckBox* m_pMime = nullptr;
    QCheckBox* m_pHtml = nullptr;
    QComboBox* m_pPriority = nullptr;
    QCheckBox* m_pDsn = nullptr;
    QCheckBox* m_pDsnSuccess = nullptr;
    QCheckBox* m_pDsnFailure = nullptr;
    QCheckBox* m_pDsnDelay = nullptr;
    QCheckBox* m_pDsnHeaders = nullptr;
    QCheckBox* m_pMdn = nullptr;
};
