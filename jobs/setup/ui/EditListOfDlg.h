// CEditListOfDlg: the "Edit list of" dialog. It edits a list of strings
// (the hot paths) in an editable list of at most m_nMaxItems entries, and
// loads and saves the list as a list file (jobs/setup/ListFile.h). The
// caller fills m_vecList before DoModal and reads it after IDOK: the
// entries trimmed, at most the maximum, empty ones included.
//
// EditHotPaths is the one handler of the "Hot Paths" command that the
// panels' documents, the viewers and the console share.
#pragma once

#include "platform/ui/Dialog.h"

#include <vector>

class CHolderListBox;
class CProgramOptions;
class QLabel;
class QLineEdit;
class QPushButton;

class CEditListOfDlg : public CDialog
{
    DECLARE_DYNAMIC(CEditListOfDlg)
public:
    explicit CEditListOfDlg(QWidget* pParent = nullptr);
    ~CEditListOfDlg() override;

    // Whether the maximum field may be edited (it is shown, never read back).
    BYTE m_bAllowEditMax = 1;
    uint32_t m_nMaxItems = 10;
    std::vector<WString> m_vecList;

    // Empties the list and fills it with the file's entries, every one of
    // them; a file that cannot be read leaves the list empty.
    bool LoadListFile(const WString& path);
    // Asks before replacing an existing file, then writes the list's
    // entries (trimmed, at most the maximum). A failed write shows the
    // error and keeps the old file. False when nothing was written.
    bool SaveListFile(const WString& path);
    // The file Save writes to; the title names it.
    void SetCurrentFile(const WString& path);
    const WString& GetCurrentFile() const { return m_strCurrentFile; }

    void OnRemoveAll();
    void OnLoad();
    void OnSave();
    void OnSaveAs();

    CHolderListBox* GetHolder() const { return m_pHolder; }
    QLineEdit* GetMaxField() const { return m_pMax; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The list's strings, trimmed, at most the maximum of them.
    std::vector<WString> ListEntries() const;

    WString m_strCurrentFile;
    CHolderListBox* m_pHolder = nullptr;
    QLabel* m_pMaxLabel = nullptr;
    QLineEdit* m_pMax = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pRemoveAll = nullptr;
    QPushButton* m_pLoad = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSaveAs = nullptr;
};

// Edits the settings' hot paths (HOT_PATHS_LIST) in the list dialog: at
// most 10 entries, the maximum not editable. OK replaces the list; Cancel
// keeps it. options: the program's settings unless given.
bool EditHotPaths(QWidget* pParent, CProgramOptions* pOptions = nullptr);
