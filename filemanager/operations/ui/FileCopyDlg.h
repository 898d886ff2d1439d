// The copy and move destination dialog. The panel's F5/F6 (and their Shift
// forms) run it through the destination seam: the caller sets m_strTo,
// runs it, and on OK reads the destination, the access-rights mode, what to
// do with existing files and the file filter.
#pragma once

#include "platform/ui/Dialog.h"
#include "kestrin/walk/CFileFilterInfo.h"

#include <functional>

class CProgramOptions;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class XTPErrComboBox;

class CFileCopyDlg : public CDialog
{
public:
    CFileCopyDlg(bool copy, QWidget* pParent = nullptr);
    ~CFileCopyDlg() override;

    // The settings it reads and writes (the program's unless set).
    void SetOptions(CProgramOptions* pOptions) { m_pOptions = pOptions; }

    bool m_bCopy;
    WString m_strTo;
    // What is copied, named in the label ("notes.txt", "3 items"); empty:
    // the table text as it is.
    WString m_strItems;
    // 0 "Default", 1 "Copy", 2 "Inherit".
    int32_t m_nSecurity = 0;
    // 0 "Ask", 1 "Overwrite", 2 "Skip", 3 "Append", 4 "Only newer file(s)".
    int32_t m_nExisting = 0;
    CFileFilterInfo m_filter;
    bool m_bFilterActive = false;

    XTPErrComboBox* GetDestination() const { return m_pTo; }
    XTPErrComboBox* GetMask() const { return m_pMask; }
    QComboBox* GetSecurity() const { return m_pSecurity; }
    QComboBox* GetExisting() const { return m_pExisting; }

    // How the mask button edits the mask text (the mask dialog unless set).
    static std::function<bool(QWidget* parent, WString& text, CProgramOptions* options)>
        s_editMask;
    // How the browse button picks a folder (a folder dialog unless set);
    // empty when cancelled.
    static std::function<WString(QWidget* parent, const WString& start)> s_browseFolder;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CProgramOptions& Options();
    QString CopyLabel(const WString& key, const WString& english) const;
    void FillDestinations();
    void OnDestinationChosen(int index);
    void OnBrowse();
    void OnMaskSettings();

    CProgramOptions* m_pOptions = nullptr;
    QLabel* m_pToLabel = nullptr;
    XTPErrComboBox* m_pTo = nullptr;
    QToolButton* m_pBrowse = nullptr;
    QLabel* m_pSecurityLabel = nullptr;
    QComboBox* m_pSecurity = nullptr;
    QLabel* m_pExistingLabel = nullptr;
    QComboBox* m_pExisting = nullptr;
    QLabel* m_pMaskLabel = nullptr;
    XTPErrComboBox* m_pMask = nullptr;
    QToolButton* m_pMaskButton = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    WString m_strClearItem;
};
