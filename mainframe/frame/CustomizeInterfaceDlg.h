// The modeless "Customize Interface" dialog: the skin, the command-bar and
// pane themes, flat bars, grippers and eight colours of the lists and the
// console. Every change is stored in the settings at once and announced to
// the main window (WM_NOTIFY 1147..1153), which applies it while the user
// watches; OK keeps the changes, Cancel puts back what the dialog found
// when it was last shown.
//
// One dialog serves the process, kept hidden between showings:
//   CCustomizeInterfaceDlg* dialog = CustomizeInterfaceDlgHolder::ShowDialog(frame);
//   dialog->show();
#pragma once

#include "platform/ui/Dialog.h"

#include <QPointer>

#include <array>
#include <cstdint>

class CColorPickerButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
struct ThemeResourceCombos;

class CCustomizeInterfaceDlg : public CDialog
{
    DECLARE_DYNAMIC(CCustomizeInterfaceDlg)
public:
    static constexpr int kColorCount = 8;
    // Control ids of the colour buttons, in the order of the settings.
    static const std::array<int, kColorCount> kColorButtonIds;

    explicit CCustomizeInterfaceDlg(QWidget* pParent);
    ~CCustomizeInterfaceDlg() override;

    // WM_NOTIFY `code` (idFrom 0, from this window) to the main window.
    void NotifyMainFrame(UINT code);
    // Refills the two skin boxes for a path.
    void FillThemeResourceCombos(const WString& path);

    QComboBox* GetSkinCombo() const { return m_pSkin; }
    QComboBox* GetIniCombo() const { return m_pIni; }
    QComboBox* GetThemeCombo() const { return m_pTheme; }
    QComboBox* GetPaneThemeCombo() const { return m_pPaneTheme; }
    QCheckBox* GetFlatCheck() const { return m_pFlat; }
    QCheckBox* GetGripperCheck() const { return m_pGripper; }
    CColorPickerButton* GetColorButton(int index) const { return m_pColors[size_t(index)]; }

    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void showEvent(QShowEvent* pEvent) override;

private:
    struct Values
    {
        WString skinPath;
        WString iniName;
        uint32_t theme = 0;
        uint32_t paneTheme = 0;
        bool flat = false;
        bool gripper = false;
        std::array<uint32_t, kColorCount> colors{};
    };
    static Values ReadSettings();
    void ApplyCombos(const ThemeResourceCombos& combos);
    void ClearIniName();
    void OnSkinSelected(int index);
    void OnSkinEdited(const QString& text);
    void OnIniSelected(int index);
    void OnThemeSelected(int index);
    void OnPaneThemeSelected(int index);
    void OnFlatClicked();
    void OnGripperClicked();

    QComboBox* m_pSkin = nullptr;
    QComboBox* m_pIni = nullptr;
    QComboBox* m_pTheme = nullptr;
    QComboBox* m_pPaneTheme = nullptr;
    QCheckBox* m_pFlat = nullptr;
    QCheckBox* m_pGripper = nullptr;
    std::array<CColorPickerButton*, kColorCount> m_pColors{};
    std::array<QLabel*, kColorCount> m_pColorLabels{};
    QLabel* m_pSkinLabel = nullptr;
    QLabel* m_pIniLabel = nullptr;
    QLabel* m_pThemeLabel = nullptr;
    QLabel* m_pPaneThemeLabel = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    // What Cancel puts back: the values of the latest showing.
    Values m_captured;
    // Set while the boxes are filled by the dialog itself, not the user.
    bool m_bFilling = false;
};

// The process's one customize dialog.
class CustomizeInterfaceDlgHolder
{
public:
    static CustomizeInterfaceDlgHolder& GetInstance();
    // The dialog for the parent: one made for another parent is destroyed
    // first; none yet, one is made. The caller shows it.
    static CCustomizeInterfaceDlg* ShowDialog(QWidget* pParent);
    // Destroys the dialog and forgets it (the main window's closing does).
    static void DestroyDialog();
    CCustomizeInterfaceDlg* GetDialog() const { return m_pDialog; }

private:
    QPointer<CCustomizeInterfaceDlg> m_pDialog;
};
