// The viewer's modeless "Hex Editor Settings" dialog: the hex editor's three
// columns and four colours, previewed in the editor as they change, stored
// in the program options on OK and put back as they were on Cancel.
//
//   CHexSettingsDlg::Values now = ...;   // from the hex editor
//   dialog->SetValues(now);
//   dialog->show();
#pragma once

#include "mainframe/ui/NonModalDlgState.h"
#include "platform/ui/Dialog.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class CColorPickerButton;
class CHexEditorVrk;

class CHexSettingsDlg : public CDialog, public CNonModalDlgState
{
    DECLARE_DYNAMIC(CHexSettingsDlg)
public:
    struct Values
    {
        bool showAddress = true;
        bool showHex = true;
        bool showAscii = true;
        uint32_t back = 0xFFFFFF; // 0x00BBGGRR
        uint32_t text = 0;
        uint32_t hiliteBack = 0xD77800;
        uint32_t hiliteText = 0xFFFFFF;
        bool operator==(const Values& other) const = default;
    };

    explicit CHexSettingsDlg(QWidget* pParent = nullptr);

    // Both the values now and those Cancel goes back to; the controls follow.
    void SetValues(const Values& values);
    const Values& GetValues() const { return m_current; }
    const Values& GetOriginalValues() const { return m_original; }
    // The values of an editor and into an editor.
    static Values ReadEditor(const CHexEditorVrk& editor);
    static void ApplyToEditor(CHexEditorVrk& editor, const Values& values);

    QCheckBox* GetCheck(int index) const { return m_pChecks[index]; }
    CColorPickerButton* GetPicker(int index) const { return m_pPickers[index]; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    CHexEditorVrk* GetEditor() const;
    void ShowValues();
    void ReadControls();
    // A check box (0..2) or a picker (3..6) changed: the editor shows it.
    void Preview(int changed);

    Values m_current;
    Values m_original;
    QCheckBox* m_pChecks[3] = {};
    QLabel* m_pLabels[5] = {};
    CColorPickerButton* m_pPickers[4] = {};
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
