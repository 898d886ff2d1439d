// CClassificatorParamsConfDlg: "New Classificator Parameters", the dialog
// that edits a copy of the classificator's parameter record in a tree of
// pages: the folders and files to classify, the general parameters, the
// document filter per extension ("Filter for Types", left out when the
// search's extension filter serves every job) and the file filter. OK
// reads the two lists back (the grids wrote into the record as the user
// went); "Create new class" does the same and sets the create flag, with
// which the caller starts the classificator.
//
// The program makes it by its run-time class name (see
// RunJobParamsDialog in app/ui/SetupDialogs.h).
#pragma once

#include "app/ui/SetupDialogs.h"
#include "jobs/setup/ui/ParamsPagesDlg.h"

#include <functional>
#include <memory>

class CProgramOptions;
class CPropertyGridEx;
class IconImageManager;

class CClassificatorParamsConfDlg : public CParamsPagesDlg, public IClassificatorParamsDialog
{
    DECLARE_DYNCREATE(CClassificatorParamsConfDlg)
public:
    explicit CClassificatorParamsConfDlg(QWidget* pParent = nullptr);
    ~CClassificatorParamsConfDlg() override;

    CClassificatorParamsInfo& GetParams() override { return *m_pRecord; }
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

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCreateButton() override;

private:
    void CreateGeneralPage(QTreeWidgetItem* pParent) override;
    void CreateTypesPage(QTreeWidgetItem* pParent) override;
    void CreateFilesPage(QTreeWidgetItem* pParent) override;

    std::unique_ptr<CClassificatorParamsInfo> m_pRecord;
    CProgramOptions* m_pOptions = nullptr;
    bool m_bCreate = false;
    CPropertyGridEx* m_pGeneral = nullptr;
    CPropertyGridEx* m_pTypes = nullptr;
    CPropertyGridEx* m_pFiles = nullptr;
};
