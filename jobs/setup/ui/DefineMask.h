// CDefineMask: the "Define file mask" dialog. It edits one file filter in a
// property grid (the file-filter page), can give it a name and store it
// among the named filters, and exchanges it with the filters of the search,
// the index and the classificator through its toolbar. OK makes it the
// search filter and stores it under its name. The rules live in
// CDefineMaskRules; this is their window.
//
// The program makes it by its run-time class name "CDefineMask" (see
// app/ui/SetupDialogs.h); a mask field's define button runs it through
// EditMaskField.
#pragma once

#include "app/ui/SetupDialogs.h"
#include "jobs/setup/DefineMaskRules.h"

#include <memory>

class CPropertyGridEx;
class CProgramOptions;
class QComboBox;
class QLabel;
class QPushButton;
class QToolBar;
class QVBoxLayout;

class CDefineMask : public CDialog, public IDefineMaskDialog
{
    DECLARE_DYNCREATE(CDefineMask)
public:
    explicit CDefineMask(QWidget* pParent = nullptr);
    ~CDefineMask() override;

    // The edited filter: preset it before DoModal, read it after IDOK.
    CFileFilterInfo& GetFilter() override { return m_filter; }
    // The settings it works on (the program's unless set).
    void SetOptions(CProgramOptions* pOptions) { m_pOptions = pOptions; }

    void CreateToolbar();
    void BuildFilterGrid();
    void RebuildGrid();
    void UpdateToolbar();
    void SaveNamedFilter();

    CPropertyGridEx* GetGrid() const { return m_pGrid; }
    QComboBox* GetNameCombo() const { return m_pName; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    QPushButton* GetOkButton() const { return m_pOk; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnToolbarCommand(UINT nID);
    void OnIgnoredCommand() {}
    void OnUpdateIgnoredCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(true); }
    LRESULT OnGridNotify(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void OnNameEdited();
    void OnNameSelected(int index);
    CDefineMaskRules& Rules();

    CFileFilterInfo m_filter;
    CProgramOptions* m_pOptions = nullptr;
    std::unique_ptr<CDefineMaskRules> m_pRules;
    WString m_strClearItem;
    QLabel* m_pNameLabel = nullptr;
    QComboBox* m_pName = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QVBoxLayout* m_pGridArea = nullptr;
    CPropertyGridEx* m_pGrid = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

// What a mask field's define button does: the dialog opens on the filter
// the field names (PresetFilterForMaskField); after OK the field becomes
// ">" and the filter's name (or empty) and true is answered. After Cancel
// the field stays. options: the program's settings unless given.
bool EditMaskField(QWidget* pParent, WString& fieldText, CProgramOptions* pOptions = nullptr);
