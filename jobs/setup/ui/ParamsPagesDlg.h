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

#include "jobs/setup/TypeFilterRows.h"
#include "platform/ui/Dialog.h"

#include <functional>
#include <memory>
#include <vector>

class CHolderListBoxEx;
class CPropertyGridEx;
class CPropertyGridItem;
class CPropertyTree;
class IconImageManager;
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

    // The pages both dialogs show, built in OnInitDialog: "Collection
    // Configuration" with the folders and files lists, "Common Properties"
    // with the general page, the types page (unless withTypes is false) and
    // the files page; the folders page is shown. Then the dialog's title and
    // the buttons' texts.
    struct PageTexts
    {
        WString title, ok, cancel, create;
    };
    void BuildPages(const std::vector<WString>& folders, const std::vector<WString>& files,
                    bool withTypes, const PageTexts& texts);
    virtual void CreateGeneralPage(QTreeWidgetItem*) {}
    virtual void CreateTypesPage(QTreeWidgetItem*) {}
    virtual void CreateFilesPage(QTreeWidgetItem*) {}
    // The general page's grid (control 0, "GeneralPage") in the page area,
    // with its first category: the size kind (small or big) and the default
    // charset. Answers the category.
    CPropertyGridItem* CreateGeneralGrid(CPropertyGridEx*& pGrid, const WString& title,
                                         const WString& typeCaption, WString& type,
                                         WString& charset);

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
// The "Default charset" row under the category: a drop-down of the five
// code pages the index and classification jobs read.
CPropertyGridItem* AddCharsetRow(CPropertyGridItem* pCategory, const WString& caption,
                                 WString& field);
// The category of a job's output file under the grid: the file's name, the
// temporary file's name (read only) and the folder it is saved in.
CPropertyGridItem* AddOutputFileCategory(CPropertyGridEx* pGrid, const WString& title,
                                         const WString& nameCaption, const WString& folderCaption,
                                         WString& fileName, WString& tempName, WString& folder);
// The "Filter for Types" grid (control 1, "TypesPage") in the dialog's page
// area, not yet a page: a heading per category, under it a row per
// extension (BuildTypeFilterRows over the program's tables under the rules)
// with the extension's picture from the image manager. A row edits its map
// entry; a row of a shared entry does so only with bindShared. Each row
// made is handed to onRow.
CPropertyGridEx* CreateTypeFilterGrid(
    CParamsPagesDlg& dialog, ExtFilterMap& map, const TypeFilterRowRules& rules, bool bindShared,
    const std::shared_ptr<IconImageManager>& images,
    const std::function<void(const TypeFilterRow&, CPropertyGridItem*)>& onRow = {});
