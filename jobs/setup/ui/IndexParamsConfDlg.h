// CIndexParamsConfDlg: "New Index Parameters", the dialog that edits a copy
// of the index build's parameter record in a tree of pages: the folders and
// files to index, the general options, the document filter per extension
// ("Filter for Types", left out when the search's extension filter serves
// every job) and the file filter. OK reads the two lists back, without
// their empty lines (the grids wrote into the record as the user went);
// "Create new index" does the same and sets the create flag, with which the
// caller starts the index build.
//
// In "Filter for Types" an extension without an entry of its own edits the
// "*" entry, which every such extension shares: changing one of their rows
// changes them all.
//
// The program makes it by its run-time class name (see
// RunJobParamsDialog in app/ui/SetupDialogs.h).
#pragma once

#include "app/ui/SetupDialogs.h"
#include "jobs/setup/ui/ParamsPagesDlg.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CProgramOptions;
class CPropertyGridEx;
class CPropertyGridItem;
class IconImageManager;

class CIndexParamsConfDlg : public CParamsPagesDlg, public IIndexParamsDialog
{
    DECLARE_DYNCREATE(CIndexParamsConfDlg)
public:
    explicit CIndexParamsConfDlg(QWidget* pParent = nullptr);
    ~CIndexParamsConfDlg() override;

    CIndexParamsInfo& GetParams() override { return *m_pRecord; }
    bool GetCreateFlag() const override { return m_bCreate; }
    // The settings whose SEARCH_USE_COMMON_EXT_FILTER and FILE_MASKS it
    // reads (the program's unless set).
    void SetOptions(CProgramOptions* pOptions) { m_pOptions = pOptions; }

    CPropertyGridEx* GetGeneralGrid() const { return m_pGeneral; }
    CPropertyGridEx* GetTypesGrid() const { return m_pTypes; }
    CPropertyGridEx* GetFilesGrid() const { return m_pFiles; }

    // Where the extension pictures come from: the file-icon cache's image
    // manager unless replaced (tests).
    static std::function<std::shared_ptr<IconImageManager>()> s_imageManagerSource;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCreateButton() override;

private:
    void CreateGeneralPage(QTreeWidgetItem* pParent) override;
    void CreateTypesPage(QTreeWidgetItem* pParent) override;
    void CreateFilesPage(QTreeWidgetItem* pParent) override;
    // A row changed: its entry takes the value and every row that edits the
    // same entry ("*" and the extensions that share it) shows it.
    void OnSharedRowChanged(CPropertyGridItem* pItem);

    std::unique_ptr<CIndexParamsInfo> m_pRecord;
    CProgramOptions* m_pOptions = nullptr;
    bool m_bCreate = false;
    CPropertyGridEx* m_pGeneral = nullptr;
    CPropertyGridEx* m_pTypes = nullptr;
    CPropertyGridEx* m_pFiles = nullptr;
    // The rows of each entry of the extension map (the rows of a shared
    // entry are not bound to it).
    std::map<WString*, std::vector<CPropertyGridItem*>> m_rowsOfEntry;
};
