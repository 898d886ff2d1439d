// The viewer's modeless "Text Editor Settings" dialog: the text control's
// six colours, the current-line highlight and how special characters show,
// previewed in the text as they change, stored in the program options on OK
// (the display mode as its combo index) and put back as they were on Cancel.
//
//   dialog->SetValues(CTextSettingsDlg::ReadText(*textView));
//   dialog->show();
#pragma once

#include "mainframe/ui/NonModalDlgState.h"
#include "platform/ui/Dialog.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class CColorPickerButton;
class TextView;

class CTextSettingsDlg : public CDialog, public CNonModalDlgState
{
    DECLARE_DYNAMIC(CTextSettingsDlg)
public:
    struct Values
    {
        // Back, text, highlighted back, highlighted text, current-line
        // frame, current-line back (0x00BBGGRR).
        uint32_t colors[6] = {};
        bool hiliteCurrentLine = false;
        int displayModeIndex = 0;
        bool operator==(const Values& other) const = default;
    };
    // The text control's colour index of each picker.
    static constexpr uint32_t kColorIndexes[6] = {1, 0, 3, 2, 14, 13};

    explicit CTextSettingsDlg(QWidget* pParent = nullptr);

    // Both the values now and those Cancel goes back to; the controls follow.
    void SetValues(const Values& values);
    // A display-mode word, or an index where it is none of the words.
    void SetMultiSymbolsMode(uint32_t value);
    const Values& GetValues() const { return m_current; }
    const Values& GetOriginalValues() const { return m_original; }
    static Values ReadText(TextView& text);
    static void ApplyToText(TextView& text, const Values& values);

    CColorPickerButton* GetPicker(int index) const { return m_pPickers[index]; }
    QCheckBox* GetHiliteCheck() const { return m_pHilite; }
    QComboBox* GetModeCombo() const { return m_pMode; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    TextView* GetText() const;
    void ShowValues();
    void ReadControls();

    Values m_current;
    Values m_original;
    CColorPickerButton* m_pPickers[6] = {};
    QLabel* m_pLabels[8] = {};
    QCheckBox* m_pHilite = nullptr;
    QComboBox* m_pMode = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
