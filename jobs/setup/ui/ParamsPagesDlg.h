// The page layout the index and classificator parameters dialogs share: the
// page tree (CPropertyTree, control 1002) on the left, the pages in the
// area on its right (control 1001; one page shown at a time), a separator
// (1003) and the buttons below: "create" (1020) on the left, OK and Cancel
// on the right. Both dialogs derive from CParamsPagesDlg and build their
// first two pages, the folders and the files to work on, with
// CreateParamsFoldersList and CreateParamsFilesList:
//
//   QTreeWidgetItem* root = GetPageTree()->InsertItem(u"Collection Configuration");
//   CreateParamsFoldersList(*this, root, record.m_vecFolders);
//   CreateParamsFilesList(*this, root, record.m_vecObjects);
//   ...
//   // OnOK:
//   record.m_vecFolders = ReadParamsList(GetFoldersHolder());
#pragma once

#include "platform/ui/Dialog.h"

#include <vector>

class CHolderListBoxEx;
class CPropertyTree;
class QGridLayout;
class QPushButton;
class QTreeWidgetItem;

class CParamsPagesDlg : public CDialog
{
    DECLARE_DYNAMIC(CParamsPagesDlg)
public:
    explicit CParamsPagesDlg(QWidget* pParent = nullptr);
    ~CParamsPagesDlg() override;

    CPropertyTree* GetPageTree() const { return m_pTree; }
    QWidget* GetPageArea() const { return m_pPageArea; }
    // Puts the page into the page area, hidden, and a tree item for it
    // under the parent (null: a root). With bParentShowsIt the parent item
    // opens this page too.
    QTreeWidgetItem* AddPage(const WString& caption, QTreeWidgetItem* pParent, QWidget* pPage,
                             bool bParentShowsIt);
    // The folder and file lists (null until their builders ran).
    CHolderListBoxEx* GetFoldersHolder() const { return m_pFoldersHolder; }
    CHolderListBoxEx* GetFilesHolder() const { return m_pFilesHolder; }
    QTreeWidgetItem* GetFoldersItem() const { return m_pFoldersItem; }
    QTreeWidgetItem* GetFilesItem() const { return m_pFilesItem; }

    QPushButton* GetOkButton() const { return m_pOk; }
    QPushButton* GetCancelButton() const { return m_pCancel; }
    QPushButton* GetCreateButton() const { return m_pCreate; }

protected:
    // The "create" button; the base ignores it.
    virtual void OnCreateButton() {}

private:
    friend bool CreateParamsFoldersList(CParamsPagesDlg&, QTreeWidgetItem*,
                                        const std::vector<WString>&);
    friend bool CreateParamsFilesList(CParamsPagesDlg&, QTreeWidgetItem*,
                                      const std::vector<WString>&);

    CPropertyTree* m_pTree = nullptr;
    QWidget* m_pPageArea = nullptr;
    QGridLayout* m_pPages = nullptr;
    CHolderListBoxEx* m_pFoldersHolder = nullptr;
    CHolderListBoxEx* m_pFilesHolder = nullptr;
    QTreeWidgetItem* m_pFoldersItem = nullptr;
    QTreeWidgetItem* m_pFilesItem = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pCreate = nullptr;
};

// The "Folders" page: an editable list captioned "Folders: " holding the
// folders, shown; its tree item goes under the parent, which opens it too.
bool CreateParamsFoldersList(CParamsPagesDlg& dialog, QTreeWidgetItem* pParent,
                             const std::vector<WString>& folders);
// The "Files" page: the same for files, each chosen with a file dialog of
// every file; hidden.
bool CreateParamsFilesList(CParamsPagesDlg& dialog, QTreeWidgetItem* pParent,
                           const std::vector<WString>& files);
// What OK reads from a page's list: every entry trimmed, empty ones kept.
std::vector<WString> ReadParamsList(CHolderListBoxEx* pHolder);
