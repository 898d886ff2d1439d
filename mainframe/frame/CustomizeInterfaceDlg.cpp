/*
 * Builds and runs a dialog that edits CProgramOptions live. The constructor makes the controls,
 * OnInitDialog loads them from the settings, and showEvent takes the snapshot that OnCancel later
 * compares with the settings. In between, a user action runs one handler, which writes its setting
 * first and then calls NotifyMainFrame, so the receiver can read the new value. m_bFilling is
 * raised while the code itself rewrites the two skin boxes, and the handlers for picks in those
 * boxes do nothing while it is up. CustomizeInterfaceDlgHolder keeps the single instance and
 * replaces it when the parent changes.
 */
#include "mainframe/frame/CustomizeInterfaceDlg.h"

#include "app/core/ProgramOptions.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "mainframe/config/CustomizeInterfaceRules.h"
#include "mainframe/frame/MainFrame.h"
#include "mainframe/ui/UiText.h"
#include "mainframe/ui/UserPrompts.h"
#include "platform/WindowMessages.h"
#include "platform/ui/WinApp.h"
#include "viewers/ui/ColorPickerButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>

IMPLEMENT_DYNAMIC(CCustomizeInterfaceDlg, CDialog)

const std::array<int, CCustomizeInterfaceDlg::kColorCount> CCustomizeInterfaceDlg::kColorButtonIds =
    {1022, 1023, 1024, 1025, 1026, 1028, 1027, 1029};

namespace
{
constexpr UINT kNotifyGripper = 1147;
constexpr UINT kNotifyFlatBars = 1148;
constexpr UINT kNotifyTheme = 1149;
constexpr UINT kNotifyPaneTheme = 1150;
// Sent for a change of the skin path, the ini name or both; kNotifyColors likewise covers all
// eight colours.
constexpr UINT kNotifySkin = 1151;
constexpr UINT kNotifyColors = 1153;

struct ColorRow
{
    int labelId;
    const char* button;
    const char* label;
    const WChar* key;
    // A pointer to member, so that ReadSettings, OnNotify and OnCancel can reach the row's setting
    // in a loop instead of naming eight fields.
    COLORREF CProgramOptions::*setting;
};
// The row index ties everything together: kColorButtonIds, m_pColors, m_pColorLabels and
// Values::colors use the same order. The ids do not rise evenly: row 5 has button 1028 and label
// 1186, row 6 has button 1027 and label 1185. Moving a row here means moving its entry in
// kColorButtonIds too.
const ColorRow kColorRows[CCustomizeInterfaceDlg::kColorCount] = {
    {1180, "Details Clr", "--> &color for details part",
     u"IDD_CUSTOMIZE_INTERFACE_STC_COLOR_FOR_DETAILS_PART",
     &CProgramOptions::m_colorItemInfoBackground},
    {1181, "Compressed Clr", "--> &color for compressed files",
     u"IDD_CUSTOMIZE_INTERFACE_STC_COLOR_COMPRESSED_FILES", &CProgramOptions::m_colorCompressedFiles},
    {1182, "Sparse Clr", "--> &color for sparse files",
     u"IDD_CUSTOMIZE_INTERFACE_STC_COLOR_SPARSE_FILES", &CProgramOptions::m_colorSparseFiles},
    {1183, "Hidden Clr", "--> &color for hidden files",
     u"IDD_CUSTOMIZE_INTERFACE_STC_COLOR_HIDDEN_FILES", &CProgramOptions::m_colorHiddenFiles},
    {1184, "Selected Clr", "--> &color for selected list items",
     u"IDD_CUSTOMIZE_INTERFACE_STC_COLOR_LIST_ITEM_SELECTED",
     &CProgramOptions::m_colorListItemSelected},
    {1186, "Sel Rect Clr", "--> &color for rect for selected list items",
     u"IDD_CUSTOMIZE_INTERFACE_STC_COLOR_LIST_ITEM_SELECTED_RECT",
     &CProgramOptions::m_colorListItemSelectedRect},
    {1185, "InFocus Clr", "--> &color for focus list item",
     u"IDD_CUSTOMIZE_INTERFACE_STC_COLOR_LIST_ITEM_IN_FOCUS",
     &CProgramOptions::m_colorListItemInFocus},
    {1187, "Console Bkgr Clr", "--> &color for console background",
     u"IDD_CUSTOMIZE_INTERFACE_STC_COLOR_CONSOLE_BACKGROUND",
     &CProgramOptions::m_colorConsoleBackground},
};

WString TextOf(const QString& text)
{
    return text.toStdU16String();
}

// Packs red into the lowest byte, as COLORREF does, and drops alpha. Red 255, green 128, blue 0
// gives 0x000080FF; QColor::rgb() would have red and blue the other way round.
uint32_t ToColorRef(const QColor& color)
{
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

QLabel* MakeLabel(const char* text, int id, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::number(id));
    return label;
}

QComboBox* MakeCombo(int id, bool editable, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    combo->setEditable(editable);
    // Without NoInsert, pressing Enter in the box would add the typed text to the list and shift
    // the positions, and OnSkinSelected gives position 1 a special meaning.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    // The width follows the 24 characters set below, not the longest entry, so a long path does
    // not widen the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    return combo;
}
} // namespace

// Makes the controls and fills the two theme lists, which do not depend on the settings. The
// stored values are loaded later, in OnInitDialog.
CCustomizeInterfaceDlg::CCustomizeInterfaceDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CCustomizeInterfaceDlg"));
    SetPlacementKey(u"IDD_CUSTOMIZE_INTERFACE");
    setWindowTitle(QStringLiteral("Customize Interface"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);
    setModal(false);

    auto* grid = new QGridLayout(this);
    m_pSkinLabel = MakeLabel("&Theme resource path:", 1168, this);
    m_pSkin = MakeCombo(1169, true, this);
    m_pIniLabel = MakeLabel("&Ini file name:", 1170, this);
    m_pIni = MakeCombo(1171, true, this);
    m_pThemeLabel = MakeLabel("&Theme:", 1172, this);
    m_pTheme = MakeCombo(1173, false, this);
    m_pPaneThemeLabel = MakeLabel("&Docking pane theme:", 1176, this);
    m_pPaneTheme = MakeCombo(1177, false, this);
    m_pSkinLabel->setBuddy(m_pSkin);
    m_pIniLabel->setBuddy(m_pIni);
    m_pThemeLabel->setBuddy(m_pTheme);
    m_pPaneThemeLabel->setBuddy(m_pPaneTheme);
    m_pFlat = new QCheckBox(QStringLiteral("Flat Toolbars"), this);
    m_pFlat->setObjectName(QStringLiteral("1174"));
    m_pGripper = new QCheckBox(QStringLiteral("Show Grippers"), this);
    m_pGripper->setObjectName(QStringLiteral("1175"));

    // Next free grid row. The four label and box pairs take rows 0 to 7, the check boxes row 8,
    // the colours rows 9 to 16, the stretch row 17 and the buttons row 18.
    int row = 0;
    for (auto [label, combo] : {std::pair<QLabel*, QComboBox*>{m_pSkinLabel, m_pSkin},
                                {m_pIniLabel, m_pIni},
                                {m_pThemeLabel, m_pTheme},
                                {m_pPaneThemeLabel, m_pPaneTheme}})
    {
        grid->addWidget(label, row, 0, 1, 2);
        grid->addWidget(combo, row + 1, 0, 1, 2);
        row += 2;
    }
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_pFlat);
    checks->addWidget(m_pGripper);
    checks->addStretch(1);
    grid->addLayout(checks, row++, 0, 1, 2);
    for (int i = 0; i < kColorCount; ++i)
    {
        auto* button = new CColorPickerButton(this);
        button->setText(QString::fromLatin1(kColorRows[i].button));
        button->setObjectName(QString::number(kColorButtonIds[size_t(i)]));
        // OnNotify finds the row by comparing the sender's id with kColorButtonIds, so the control
        // id has to come from the same entry.
        button->SetDlgCtrlID(kColorButtonIds[size_t(i)]);
        button->setMinimumWidth(120);
        m_pColors[size_t(i)] = button;
        m_pColorLabels[size_t(i)] = MakeLabel(kColorRows[i].label, kColorRows[i].labelId, this);
        m_pColorLabels[size_t(i)]->setBuddy(button);
        grid->addWidget(button, row, 0);
        grid->addWidget(m_pColorLabels[size_t(i)], row++, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row++, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddPromptButtons(this, buttons, m_pOk, m_pCancel);
    grid->addLayout(buttons, row, 0, 1, 2);

    std::vector<std::string> styles;
    for (const QString& key : QStyleFactory::keys())
        styles.push_back(key.toStdString());
    // The position in this list is what OnThemeSelected stores, so a different order of names
    // would give a saved number another meaning. The same holds for the pane themes below.
    for (const std::string& name : ThemeStyleNames(styles))
        m_pTheme->addItem(QString::fromStdString(name));
    for (const char16_t* name : kDockingPaneThemeNames)
        m_pPaneTheme->addItem(Q(name));

    // The signals connected here (activated, textEdited, clicked) come from user actions and not
    // from setCurrentIndex, setEditText or setChecked. That is why OnInitDialog and OnCancel can
    // set the controls without running the handlers again.
    connect(m_pSkin, &QComboBox::activated, this, [this](int index) { OnSkinSelected(index); });
    connect(m_pSkin->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { OnSkinEdited(text); });
    connect(m_pIni, &QComboBox::activated, this, [this](int index) { OnIniSelected(index); });
    connect(m_pTheme, &QComboBox::activated, this, [this](int index) { OnThemeSelected(index); });
    connect(m_pPaneTheme, &QComboBox::activated, this,
            [this](int index) { OnPaneThemeSelected(index); });
    connect(m_pFlat, &QCheckBox::clicked, this, [this] { OnFlatClicked(); });
    connect(m_pGripper, &QCheckBox::clicked, this, [this] { OnGripperClicked(); });
    resize(460, 560);
}

CCustomizeInterfaceDlg::~CCustomizeInterfaceDlg() = default;

// Copies the settings this dialog can change, so the result stays as it was while the handlers
// write to CProgramOptions. The two integer flags become bool: any value but 0 counts as true.
CCustomizeInterfaceDlg::Values CCustomizeInterfaceDlg::ReadSettings()
{
    const CProgramOptions& o = CProgramOptions::GetInstance();
    Values v;
    v.skinPath = o.m_strPaintThemeResourcePath;
    v.iniName = o.m_strPaintThemeIniFileName;
    v.theme = o.m_nPaintTheme;
    v.paneTheme = o.m_nDockingPanePaintTheme;
    v.flat = o.m_bShowFlatToolbar != 0;
    v.gripper = o.m_bShowGripper != 0;
    for (int i = 0; i < kColorCount; ++i)
        v.colors[size_t(i)] = o.*kColorRows[i].setting;
    return v;
}

bool CCustomizeInterfaceDlg::OnInitDialog()
{
    const Values v = ReadSettings();
    WString path = v.skinPath;
    // An empty path is replaced just for filling the boxes; the setting itself stays empty until
    // the user picks or types something.
    if (path.empty())
        path = GetCurrentFolder() + u"skins/";
    FillThemeResourceCombos(path);
    // A stored number past the end of the list selects nothing instead of a wrong entry: with 5
    // entries, 4 picks the last and 7 gives -1. The setting is not corrected.
    auto select = [](QComboBox* combo, uint32_t index)
    { combo->setCurrentIndex(index < uint32_t(combo->count()) ? int(index) : -1); };
    select(m_pTheme, v.theme);
    select(m_pPaneTheme, v.paneTheme);
    m_pFlat->setChecked(v.flat);
    m_pGripper->setChecked(v.gripper);
    // Every colour button gets the palette's window text colour as its default, whatever its row.
    const uint32_t text = ToColorRef(QApplication::palette().color(QPalette::WindowText));
    for (int i = 0; i < kColorCount; ++i)
    {
        m_pColors[size_t(i)]->SetColor(v.colors[size_t(i)]);
        m_pColors[size_t(i)]->SetDefaultColor(text);
    }

    TranslatePromptText(this, u"IDD_CUSTOMIZE_INTERFACE");
    TranslatePromptText(m_pOk, u"IDD_CUSTOMIZE_INTERFACE_BTN_OK");
    TranslatePromptText(m_pCancel, u"IDD_CUSTOMIZE_INTERFACE_BTN_CANCEL");
    TranslatePromptText(m_pSkinLabel, u"IDD_CUSTOMIZE_INTERFACE_STC_RESOURCE_PATH");
    TranslatePromptText(m_pIniLabel, u"IDD_CUSTOMIZE_INTERFACE_STC_INI_FILE_NAME");
    TranslatePromptText(m_pThemeLabel, u"IDD_CUSTOMIZE_INTERFACE_STC_THEME");
    TranslatePromptText(m_pPaneThemeLabel, u"IDD_CUSTOMIZE_INTERFACE_STC_DOCKING_PANE_THEME");
    TranslatePromptText(m_pFlat, u"IDD_CUSTOMIZE_INTERFACE_CHK_FLAT_TOOLBARS");
    TranslatePromptText(m_pGripper, u"IDD_CUSTOMIZE_INTERFACE_CHK_SHOW_GRIPPERS");
    for (int i = 0; i < kColorCount; ++i)
        TranslatePromptText(m_pColorLabels[size_t(i)], kColorRows[i].key);
    return true;
}

void CCustomizeInterfaceDlg::showEvent(QShowEvent* pEvent)
{
    CDialog::showEvent(pEvent);
    // Each showing starts a new round of changes: Cancel undoes this
    // round's, never what an earlier OK kept.
    m_captured = ReadSettings();
}

// Without a main window this does nothing, and the setting the caller has already written stays
// changed.
void CCustomizeInterfaceDlg::NotifyMainFrame(UINT code)
{
    const HWND main = GetMainWindowHandle();
    if (!main)
        return;
    NMPAYLOAD nm = MakeNotify(m_hWnd, 0, code);
    ::SendMessage(main, nm);
}

// Replaces the contents of both boxes, including what stands in their edit fields. A caller that
// wants to keep typed text must put it back afterwards, as OnSkinEdited does.
void CCustomizeInterfaceDlg::ApplyCombos(const ThemeResourceCombos& combos)
{
    m_bFilling = true;
    m_pSkin->clear();
    for (const WString& item : combos.skinItems)
        m_pSkin->addItem(Q(item));
    m_pSkin->setCurrentIndex(combos.skinSelection);
    m_pIni->clear();
    for (const WString& item : combos.iniItems)
        m_pIni->addItem(Q(item));
    m_pIni->setCurrentIndex(combos.iniSelection);
    m_pIni->setEnabled(combos.iniEnabled);
    m_bFilling = false;
}

void CCustomizeInterfaceDlg::FillThemeResourceCombos(const WString& path)
{
    const CProgramOptions& o = CProgramOptions::GetInstance();
    // The leading :: picks the free function; without it the name would find this member, which
    // takes one argument.
    ApplyCombos(::FillThemeResourceCombos(path, o.m_strPaintThemeResourcePath,
                                          o.m_strPaintThemeIniFileName));
}

// Empties the ini name in the box and in the settings but sends no notification; that is left to
// the caller.
void CCustomizeInterfaceDlg::ClearIniName()
{
    m_bFilling = true;
    m_pIni->setCurrentIndex(m_pIni->count() ? 0 : -1);
    // Has to follow setCurrentIndex, which writes the text of the selected entry into the edit
    // field.
    m_pIni->setEditText(QString());
    m_bFilling = false;
    CProgramOptions::GetInstance().m_strPaintThemeIniFileName.clear();
}

// Position 1 is the one entry treated as a folder that can hold ini files. Picking any other
// entry, or one whose path does not exist, clears the ini name and notifies even if the path is
// the stored one.
void CCustomizeInterfaceDlg::OnSkinSelected(int index)
{
    if (m_bFilling || index < 0)
        return;
    m_pSkin->setCurrentIndex(index);
    const WString text = TextOf(m_pSkin->itemText(index));
    CProgramOptions& o = CProgramOptions::GetInstance();
    const bool exists = PathExists(text);
    bool changed = false;
    if (text != o.m_strPaintThemeResourcePath)
    {
        // A listed path that no longer exists is stored as empty.
        o.m_strPaintThemeResourcePath = exists ? text : WString();
        changed = true;
    }
    const bool folder = index == 1 && exists;
    // The ini box needs more than one entry to be enabled; with a single entry there is nothing to
    // choose.
    m_pIni->setEnabled(folder && m_pIni->count() > 1);
    if (!folder)
    {
        ClearIniName();
        changed = true;
    }
    if (changed)
        NotifyMainFrame(kNotifySkin);
}

// Runs at each edit of the text, so it sees half-typed paths. Such a path, if it does not exist,
// leaves the stored path alone but clears the ini name; an existing file is stored and clears the
// ini name as well; an existing folder is stored and keeps it. The main window is notified in all
// three cases.
void CCustomizeInterfaceDlg::OnSkinEdited(const QString& typed)
{
    const WString text = TextOf(typed);
    CProgramOptions& o = CProgramOptions::GetInstance();
    // The typed path is looked at, never opened.
    const bool exists = PathExists(text);
    const bool folder = exists && IsFolder(text);
    if (exists)
    {
        // The refill wipes the edit field the user is typing in, so text and cursor are put back
        // afterwards. The cursor comes last because setting the text moves it to the end; without
        // this, typing in the middle of a path would jump.
        const int cursor = m_pSkin->lineEdit()->cursorPosition();
        FillThemeResourceCombos(text);
        m_bFilling = true;
        m_pSkin->setCurrentIndex(-1);
        m_pSkin->setEditText(typed);
        m_pSkin->lineEdit()->setCursorPosition(cursor);
        m_bFilling = false;
        o.m_strPaintThemeResourcePath = text;
        m_pIni->setEnabled(folder && m_pIni->count() > 1);
    }
    if (!folder)
    {
        m_pIni->setEnabled(false);
        ClearIniName();
    }
    NotifyMainFrame(kNotifySkin);
}

void CCustomizeInterfaceDlg::OnIniSelected(int index)
{
    if (m_bFilling || index < 0)
        return;
    m_pIni->setCurrentIndex(index);
    const WString text = TextOf(m_pIni->itemText(index));
    CProgramOptions& o = CProgramOptions::GetInstance();
    // Picking the current name again sends nothing, which spares the main window a needless skin
    // change.
    if (text == o.m_strPaintThemeIniFileName)
        return;
    o.m_strPaintThemeIniFileName = text;
    NotifyMainFrame(kNotifySkin);
}

void CCustomizeInterfaceDlg::OnThemeSelected(int index)
{
    CProgramOptions& o = CProgramOptions::GetInstance();
    // The setting is unsigned, so a negative index is turned away before the cast; -1 would
    // otherwise be stored as 4294967295.
    if (index < 0 || uint32_t(index) == o.m_nPaintTheme)
        return;
    o.m_nPaintTheme = uint32_t(index);
    NotifyMainFrame(kNotifyTheme);
}

void CCustomizeInterfaceDlg::OnPaneThemeSelected(int index)
{
    CProgramOptions& o = CProgramOptions::GetInstance();
    if (index < 0 || uint32_t(index) == o.m_nDockingPanePaintTheme)
        return;
    o.m_nDockingPanePaintTheme = uint32_t(index);
    NotifyMainFrame(kNotifyPaneTheme);
}

void CCustomizeInterfaceDlg::OnFlatClicked()
{
    CProgramOptions::GetInstance().m_bShowFlatToolbar = m_pFlat->isChecked() ? 1 : 0;
    NotifyMainFrame(kNotifyFlatBars);
}

void CCustomizeInterfaceDlg::OnGripperClicked()
{
    CProgramOptions::GetInstance().m_bShowGripper = m_pGripper->isChecked() ? 1 : 0;
    NotifyMainFrame(kNotifyGripper);
}

// Handles a colour choice from one of the eight buttons: the colour is read from the button,
// stored through the row's member pointer and announced. Other notifications, and a colour choice
// with an unknown id, go to the base class.
bool CCustomizeInterfaceDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == kColorChosenNotify)
        for (int i = 0; i < kColorCount; ++i)
            if (header->idFrom == UINT_PTR(kColorButtonIds[size_t(i)]))
            {
                CProgramOptions::GetInstance().*kColorRows[i].setting =
                    m_pColors[size_t(i)]->GetColor();
                NotifyMainFrame(kNotifyColors);
                return true;
            }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// The handlers have already written every change, so there are no values to copy here. The save is
// skipped if there is no application object, its main window is not a CMainFrame or the settings
// file path is empty; the dialog closes in each case.
void CCustomizeInterfaceDlg::OnOK()
{
    // What OK keeps reaches the settings file at once, so a crash later
    // does not take it back.
    if (CWinApp* app = AfxGetApp())
        if (auto* frame = dynamic_cast<CMainFrame*>(static_cast<CWnd*>(app->m_pMainWnd)))
            if (!CProgramOptions::GetInstance().m_strSettingsFilePath.empty())
                frame->SaveSettingsFile();
    EndDialog(IDOK);
}

// Compares each setting with the snapshot and restores those that differ, so a group that did not
// change causes no notification. Each control is set along with its setting because the dialog may
// be shown again without being rebuilt.
void CCustomizeInterfaceDlg::OnCancel()
{
    CProgramOptions& o = CProgramOptions::GetInstance();
    const Values& c = m_captured;
    bool skin = false;
    m_bFilling = true;
    if (c.skinPath != o.m_strPaintThemeResourcePath)
    {
        const int index =
            m_pSkin->findText(Q(c.skinPath), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // findText gives -1 if the path is not in the list, and selecting -1 empties the edit
        // field. The text is therefore set after the selection, so the old path shows in either
        // case.
        m_pSkin->setCurrentIndex(index);
        m_pSkin->setEditText(Q(c.skinPath));
        o.m_strPaintThemeResourcePath = c.skinPath;
        skin = true;
    }
    if (c.iniName != o.m_strPaintThemeIniFileName)
    {
        const int index = m_pIni->findText(Q(c.iniName), Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_pIni->setCurrentIndex(index);
        m_pIni->setEditText(Q(c.iniName));
        o.m_strPaintThemeIniFileName = c.iniName;
        skin = true;
    }
    m_bFilling = false;
    // Sent once after both values are back, so the main window never sees the old path paired with
    // the new ini name.
    if (skin)
        NotifyMainFrame(kNotifySkin);
    if (c.theme != o.m_nPaintTheme)
    {
        m_pTheme->setCurrentIndex(c.theme < uint32_t(m_pTheme->count()) ? int(c.theme) : -1);
        o.m_nPaintTheme = c.theme;
        NotifyMainFrame(kNotifyTheme);
    }
    if (c.paneTheme != o.m_nDockingPanePaintTheme)
    {
        m_pPaneTheme->setCurrentIndex(
            c.paneTheme < uint32_t(m_pPaneTheme->count()) ? int(c.paneTheme) : -1);
        o.m_nDockingPanePaintTheme = c.paneTheme;
        NotifyMainFrame(kNotifyPaneTheme);
    }
    // Compared as on or off: if the setting held 2 and the box was never clicked, both sides are
    // true and the 2 stays.
    if (c.flat != (o.m_bShowFlatToolbar != 0))
    {
        m_pFlat->setChecked(c.flat);
        o.m_bShowFlatToolbar = c.flat ? 1 : 0;
        NotifyMainFrame(kNotifyFlatBars);
    }
    if (c.gripper != (o.m_bShowGripper != 0))
    {
        m_pGripper->setChecked(c.gripper);
        o.m_bShowGripper = c.gripper ? 1 : 0;
        NotifyMainFrame(kNotifyGripper);
    }
    // Collects the colour changes into one notification: three restored colours still send
    // kNotifyColors once.
    bool colors = false;
    for (int i = 0; i < kColorCount; ++i)
        if (c.colors[size_t(i)] != o.*kColorRows[i].setting)
        {
            m_pColors[size_t(i)]->SetColor(c.colors[size_t(i)]);
            o.*kColorRows[i].setting = c.colors[size_t(i)];
            colors = true;
        }
    if (colors)
        NotifyMainFrame(kNotifyColors);
    EndDialog(IDCANCEL);
}

CustomizeInterfaceDlgHolder& CustomizeInterfaceDlgHolder::GetInstance()
{
    static CustomizeInterfaceDlgHolder holder;
    return holder;
}

// Reuses the dialog as long as the parent is the same. Qt deletes a child together with its
// parent, and the QPointer then turns null by itself, so the next call makes a new dialog instead
// of using a dead pointer.
CCustomizeInterfaceDlg* CustomizeInterfaceDlgHolder::ShowDialog(QWidget* pParent)
{
    CustomizeInterfaceDlgHolder& holder = GetInstance();
    if (holder.m_pDialog && holder.m_pDialog->parentWidget() != pParent)
        DestroyDialog();
    if (!holder.m_pDialog)
        holder.m_pDialog = new CCustomizeInterfaceDlg(pParent);
    return holder.m_pDialog;
}

void CustomizeInterfaceDlgHolder::DestroyDialog()
{
    CustomizeInterfaceDlgHolder& holder = GetInstance();
    // Deletes at once, not through deleteLater, so this must not be called from one of the
    // dialog's own handlers. With no dialog the pointer is null and the delete does nothing.
    delete holder.m_pDialog.data();
    holder.m_pDialog = nullptr;
}
