// The dialog of the create-archive command: the archive's name, the
// archiver (every format the library writes), the compression method, a
// password with encrypted names, and the volume size. The caller sets
// m_strName, runs it, and on OK reads the members after it.
#pragma once

#include "base/Types.h"
#include "platform/ui/Dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class XTPErrComboBox;

class CAddFilesToArchive : public CDialog
{
public:
    explicit CAddFilesToArchive(QWidget* pParent = nullptr);
    ~CAddFilesToArchive() override;

    WString m_strName;
    WString m_strLabel;
    WString m_strArchive;
    WString m_strFormat;
    int32_t m_nLevel = 5;
    WString m_strPassword;
    bool m_bEncryptNames = false;
    int64_t m_nVolumeSize = -1;

    XTPErrComboBox* GetNameCombo() const { return m_pName; }
    QComboBox* GetArchivers() const { return m_pArchivers; }
    QComboBox* GetMethods() const { return m_pMethods; }
    QLineEdit* GetPassword() const { return m_pPassword; }
    QCheckBox* GetEncryptNames() const { return m_pEncrypt; }
    QComboBox* GetVolumes() const { return m_pVolumes; }
    QLabel* GetLabel() const { return m_pLabel; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnArchiverChanged(int index);
    void UpdateEncryption();

    QLabel* m_pLabel = nullptr;
    XTPErrComboBox* m_pName = nullptr;
    QLabel* m_pArchiverLabel = nullptr;
    QComboBox* m_pArchivers = nullptr;
    QLabel* m_pMethodLabel = nullptr;
    QComboBox* m_pMethods = nullptr;
    QLabel* m_pPasswordLabel = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QCheckBox* m_pEncrypt = nullptr;
    QLabel* m_pVolumeLabel = nullptr;
    QComboBox* m_pVolumes = nullptr;
    QLabel* m_pVolumeError = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bFilling = false;
};
