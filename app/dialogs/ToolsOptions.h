// CToolsOptions: the program's options, a tree of pages over a working copy
// of the settings. Every page edits the copy; the caller copies it back
// only after OK. Full: general settings (general, pictures view, filter for
// types, translations, external commands), search settings (general,
// language descriptors), display columns and the read-only view of the
// filter plug-ins. Search-only: the search settings' general page alone.
#pragma once

#include "app/ui/SetupDialogs.h"
#include "jobs/setup/ui/ParamsPagesDlg.h"

#include <map>
#include <memory>

class CEditExternalCmds;
class CPropertyGridItem;

class CToolsOptions : public CParamsPagesDlg, public IToolsOptionsDialog
{
    DECLARE_DYNCREATE(CToolsOptions)
public:
    explicit CToolsOptions(QWidget* pParent = nullptr);
    ~CToolsOptions() override;

    CProgramOptions& GetWorkingOptions() override { return *m_pOptions; }
    void SetSearchOnly(bool bSearchOnly) override { m_bSearchOnly = bSearchOnly; }

    // The pages (null when not made).
    CPropertyGridEx* GetGeneralGrid() const { return m_pGeneral; }
    CPropertyGridEx* GetPicturesGrid() const { return m_pPictures; }
    CPropertyGridEx* GetTypesGrid() const { return m_pTypes; }
    CHolderListBoxEx* GetTranslationsList() const { return m_pTranslations; }
    CEditExternalCmds* GetExternalCommands() const { return m_pExternal; }
    CPropertyGridEx* GetSearchGrid() const { return m_pSearch; }
    CHolderListBoxEx* GetLanguagesList() const { return m_pLanguages; }
    CPropertyGridEx* GetColumnsGrid() const { return m_pColumns; }
    CPropertyGridEx* GetFilterViewGrid() const { return m_pFilterView; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateGeneralPage(QTreeWidgetItem* pParent);
    void CreatePicturesPage(QTreeWidgetItem* pParent);
    void CreateTypesPage(QTreeWidgetItem* pParent);
    void CreateTranslationsPage(QTreeWidgetItem* pParent);
    void CreateExternalCommandsPage(QTreeWidgetItem* pParent);
    void CreateSearchPage(QTreeWidgetItem* pParent);
    void CreateLanguagesPage(QTreeWidgetItem* pParent);
    void CreateColumnsPage(QTreeWidgetItem* pParent);
    void CreateFilterViewPage(QTreeWidgetItem* pParent);
    CHolderListBoxEx* CreateListPage(const char* name, uint32_t captionId, const WChar* captionKey,
                                     uint32_t titleId, const WChar* titleKey, uint32_t filterId,
                                     const WChar* filterKey, const std::vector<WString>& lines);
    void OnItemChanged(CPropertyGridItem* pItem);

    std::unique_ptr<CProgramOptions> m_pOptions;
    bool m_bSearchOnly = false;
    // The memory cache is read and set under the settings' lock: the grid
    // edits this copy, which OK hands on.
    uint64_t m_nMemoryCache = 0;
    // The hot key as shown ("Super+F"); stored back in its own form on OK.
    WString m_strShortcutShown;
    CPropertyGridEx* m_pGeneral = nullptr;
    CPropertyGridEx* m_pPictures = nullptr;
    CPropertyGridEx* m_pTypes = nullptr;
    CHolderListBoxEx* m_pTranslations = nullptr;
    CEditExternalCmds* m_pExternal = nullptr;
    CPropertyGridEx* m_pSearch = nullptr;
    CHolderListBoxEx* m_pLanguages = nullptr;
    CPropertyGridEx* m_pColumns = nullptr;
    CPropertyGridEx* m_pFilterView = nullptr;
    // The rows of each shared extension-filter entry, kept equal.
    std::map<WString*, std::vector<CPropertyGridItem*>> m_rowsOfEntry;
};
