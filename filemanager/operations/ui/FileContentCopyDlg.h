// The dialog of the content copy: the From file and its copied range, the
// To file and its replaced range, and the result file (unchecked: the
// result replaces the To file). The caller fills the members, runs it and
// on OK reads them; names without a folder are taken inside the From and To
// folders.
#pragma once

#include "base/Types.h"
#include "platform/ui/Dialog.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class XTPErrComboBox;

class CFileContentCopyDlg : public CDialog
{
public:
    explicit CFileContentCopyDlg(QWidget* pParent = nullptr);
    ~CFileContentCopyDlg() override;

    WString m_strFromFolder;
    WString m_strToFolder;
    WString m_strFrom;
    WString m_strTo;
    WString m_strResult;
    uint64_t m_nCopyOffset = 0;
    uint64_t m_nCopyCount = 0;
    uint64_t m_nReplaceOffset = 0;
    uint64_t m_nReplaceCount = 0;

    // The four number edits and their base buttons: copy offset, copy
    // count, replace offset, replace count.
    QLineEdit* GetNumberEdit(int i) const { return m_pNumbers[i]; }
    QPushButton* GetBaseButton(int i) const { return m_pBases[i]; }
    XTPErrComboBox* GetFrom() const { return m_pFrom; }
    XTPErrComboBox* GetTo() const { return m_pTo; }
    XTPErrComboBox* GetResult() const { return m_pResult; }
    QCheckBox* GetResultCheck() const { return m_pResultCheck; }
    QToolButton* GetResultBrowse() const { return m_pBrowse[2]; }

    // How a browse button picks a file (a file dialog unless set); empty
    // when cancelled.
    static std::function<WString(QWidget* parent, const WString& start)> s_browseFile;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnBrowse(int which);
    void UpdateResult();

    QLabel* m_pLabels[9] = {};
    XTPErrComboBox* m_pFrom = nullptr;
    XTPErrComboBox* m_pTo = nullptr;
    XTPErrComboBox* m_pResult = nullptr;
    QToolButton* m_pBrowse[3] = {};
    QLineEdit* m_pNumbers[4] = {};
    QPushButton* m_pBases[4] = {};
    QCheckBox* m_pResultCheck = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
