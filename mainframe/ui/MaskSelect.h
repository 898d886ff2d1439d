// The panel's "Input select mask" / "Input unselect mask" prompt: a mask
// typed or taken from the history, or a named filter chosen from the list
// (the mask is then ">" and its name). OK rebuilds the settings' history
// "FILE_SELECT_MASKS" with the mask first; the caller reads GetMask().
//
//   CMaskSelect dlg(panel, true);
//   if (dlg.DoModal() == IDOK) Select(dlg.GetMask());
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CProgramOptions;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The history the dialog keeps after OK: the trimmed mask first when not
// empty, then the trimmed lines in order, without empty ones, the
// clear-history line and exact repeats, at most maxEntries in all.
std::vector<WString> RebuildSelectMaskHistory(const WString& maskText,
                                              const std::vector<WString>& lines,
                                              const WString& clearLine, size_t maxEntries = 20);

class CMaskSelect : public CDialog
{
    DECLARE_DYNAMIC(CMaskSelect)
public:
    // bSelect: the select prompt, else the unselect one. options: the
    // program's settings unless given.
    explicit CMaskSelect(QWidget* pParent = nullptr, bool bSelect = true,
                         CProgramOptions* pOptions = nullptr);

    // The first entry of the history: what OK stored as the mask.
    WString GetMask() const;
    // The text of the history's last line.
    static WString ClearHistoryText();

    QComboBox* GetCombo() const { return m_pCombo; }
    QListWidget* GetList() const { return m_pList; }
    QPushButton* GetDefineButton() const { return m_pDefine; }
    QPushButton* GetOkButton() const { return m_pOk; }

    // The filter-definition dialog lives in a library above this one; that
    // library sets how its dialog, made by name, is given the settings and
    // their current filter to open on.
    static void (*s_presetDefineMask)(CDialog& dialog, CProgramOptions& options);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void FillNamedFilters();
    void OnComboActivated(int index);
    void OnListChosen(bool bThenOK);
    void OnDefine();

    bool m_bSelect;
    CProgramOptions* m_pOptions;
    QComboBox* m_pCombo = nullptr;
    QLabel* m_pLabel = nullptr;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pDefine = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
