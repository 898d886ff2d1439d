/*
 * Edits the look of a text control with live preview. m_current mirrors the controls and
 * m_original holds what Cancel goes back to; a user's change runs ReadControls and then sends the
 * matching messages to the text control of the parent viewer. OK writes m_current to the program
 * options and makes it the new original, while Cancel copies the original back and sends it to the
 * text again. Both hide the dialog instead of ending it, so the same object can be shown again,
 * and SetValues gives it a fresh starting point.
 */
#include "viewers/ui/TextSettingsDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/DialogButtons.h"
#include "viewers/ViewerCommandRules.h"
#include "viewers/textview/TextViewCore.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/ColorPickerButton.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CTextSettingsDlg, CDialog)

namespace
{
// Slot i here, in Values::colors and in kColorIndexes means the same colour. The ids do not rise
// with the slot, so OnNotify searches for them: id 1016 is slot 3, which is colour index 2 in the
// text control.
constexpr UINT kTextPickerIds[6] = {1011, 1012, 1015, 1016, 1013, 1017};
// Sent as the first argument both to set and to clear the option; the second argument is then this
// bit or 0.
constexpr uint32_t kHiliteLineOption = 0x10;
} // namespace

CTextSettingsDlg::CTextSettingsDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CTextSettingsDlg"));
    setWindowTitle(QStringLiteral("Text Editor Settings"));
    setModal(false);
    SetPlacementKey(u"IDD_TEXT_VIEW_SETTINGS");
    auto* layout = new QVBoxLayout(this);
    m_pLabels[0] = new QLabel(QStringLiteral("Enabled Colors"), this);
    layout->addWidget(m_pLabels[0]);
    static const char* const kColors[6] = {"Back",           "Text", "Hilighted Back",
                                           "Hilighted Text", "Rect", "Hilighted Line"};
    static const char* const kNames[6] = {"back",       "text",     "hiliteBack",
                                          "hiliteText", "lineRect", "lineBack"};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i)
    {
        m_pLabels[i + 1] = new QLabel(QString::fromLatin1(kColors[i]), this);
        m_pPickers[i] = new CColorPickerButton(this);
        m_pPickers[i]->SetDlgCtrlID(int(kTextPickerIds[i]));
        m_pPickers[i]->setObjectName(QString::fromLatin1(kNames[i]));
        m_pPickers[i]->setAutoDefault(false);
        // Two colours share a grid row, each as a label and its picker: i = 3 lands in row 1, with
        // the label in column 2 and the picker in column 3.
        grid->addWidget(m_pLabels[i + 1], i / 2, (i % 2) * 2);
        grid->addWidget(m_pPickers[i], i / 2, (i % 2) * 2 + 1);
    }
    layout->addLayout(grid);
    m_pHilite = new QCheckBox(QStringLiteral("Hilight Current Line"), this);
    m_pHilite->setObjectName(QStringLiteral("hiliteCurrentLine"));
    layout->addWidget(m_pHilite);
    // The clicked signal comes from the user's clicks and not from setChecked, so showing stored
    // values does not run this handler.
    connect(m_pHilite, &QCheckBox::clicked, this,
            [this](bool on)
            {
                ReadControls();
                if (TextView* text = GetText())
                {
                    text->SendMessage(TVM_SETOPTIONS, kHiliteLineOption,
                                      on ? kHiliteLineOption : 0);
                    text->SendMessage(WM_USER + 35);
                }
            });
    auto* modeRow = new QHBoxLayout;
    m_pLabels[7] = new QLabel(QStringLiteral("Multi symbols display mode"), this);
    m_pMode = new QComboBox(this);
    m_pMode->setObjectName(QStringLiteral("multiSymbolsMode"));
    // The position in this list is what displayModeIndex and the program options hold, so
    // reordering the entries would change the meaning of stored settings.
    for (const char* mode : {"One Space Clr", "One Space", "Asc", "Dec", "Hex"})
        m_pMode->addItem(QString::fromLatin1(mode));
    modeRow->addWidget(m_pLabels[7]);
    modeRow->addWidget(m_pMode, 1);
    layout->addLayout(modeRow);
    // Connected after the items are in: the first item added to an empty combo moves its index
    // from -1 to 0, which would otherwise run this handler while the dialog is still being built.
    connect(m_pMode, &QComboBox::currentIndexChanged, this,
            [this](int index)
            {
                ReadControls();
                if (TextView* text = GetText())
                {
                    text->SendMessage(TVM_SETDISPLAYMODE, DisplayModeWordOfIndex(index));
                    text->SendMessage(TVM_REFRESH);
                    text->SendMessage(WM_USER + 35);
                }
            });
    layout->addStretch(1);
    const OkCancelButtons buttons = AddOkCancelRow(this, layout, "ok", "cancel");
    m_pOk = buttons.ok;
    m_pCancel = buttons.cancel;
}

bool CTextSettingsDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_TEXT_VIEW_SETTINGS", windowTitle()));
    m_pOk->setText(Text(u"IDD_TEXT_VIEW_SETTINGS_BTN_OK", m_pOk->text()));
    m_pCancel->setText(Text(u"IDD_TEXT_VIEW_SETTINGS_BTN_CANCEL", m_pCancel->text()));
    // Same order as m_pLabels: the heading, the six colour labels, then the label of the display
    // mode.
    static const WChar* const kLabelKeys[8] = {
        u"IDD_TEXT_VIEW_SETTINGS_TXT_ENABLED",
        u"IDD_TEXT_VIEW_SETTINGS_TXT_BACK_ENABLED",
        u"IDD_TEXT_VIEW_SETTINGS_TXT_TEXT_ENABLED",
        u"IDD_TEXT_VIEW_SETTINGS_TXT_BACK_HILITE_ENABLED",
        u"IDD_TEXT_VIEW_SETTINGS_TXT_TEXT_HILITE_ENABLED",
        u"IDD_TEXT_VIEW_SETTINGS_TXT_RECT_CURR_LINE_HILITE",
        u"IDD_TEXT_VIEW_SETTINGS_TXT_CURR_LINE_HILITE",
        u"IDD_TEXT_VIEW_SETTINGS_STC_MULTI_SYMBOLS_DISPLAY_MODE"};
    for (int i = 0; i < 8; ++i)
        m_pLabels[i]->setText(Text(kLabelKeys[i], m_pLabels[i]->text()));
    m_pHilite->setText(Text(u"IDD_TEXT_VIEW_SETTINGS_CHK_HILIGHT_CURR_LINE", m_pHilite->text()));
    ShowValues();
    return true;
}

// Static, so a caller can take the values from a text control before the dialog is shown. Colours
// are fetched through kColorIndexes, so colors[0] comes from the control's index 1, and the
// display mode is turned from the control's value into a combo index.
CTextSettingsDlg::Values CTextSettingsDlg::ReadText(TextView& text)
{
    Values v;
    for (int i = 0; i < 6; ++i)
        v.colors[i] = uint32_t(text.SendMessage(TVM_GETCOLOR, kColorIndexes[i]));
    v.hiliteCurrentLine = text.SendMessage(TVM_GETOPTIONS, kHiliteLineOption) != 0;
    v.displayModeIndex = DisplayModeIndexOfValue(uint32_t(text.SendMessage(WM_USER + 74)));
    return v;
}

void CTextSettingsDlg::ApplyToText(TextView& text, const Values& v)
{
    // The highlighted text colour is also the colour of highlighted words.
    static constexpr int kOrder[7][2] = {{1, 0}, {0, 1}, {3, 2}, {2, 3}, {4, 3}, {14, 4}, {13, 5}};
    // Each pair is the control's colour index and the slot in Values::colors, so {14, 4} sends
    // colors[4] as index 14. Apart from the extra {4, 3}, the pairs have to agree with
    // kColorIndexes, or Cancel would put colours back in other places than the preview changed.
    for (const auto& [index, value] : kOrder)
        text.SendMessage(TVM_SETCOLOR, WPARAM(index), LPARAM(v.colors[value]));
    text.SendMessage(TVM_SETOPTIONS, kHiliteLineOption,
                     v.hiliteCurrentLine ? kHiliteLineOption : 0);
    text.SendMessage(TVM_SETDISPLAYMODE, DisplayModeWordOfIndex(v.displayModeIndex));
    text.SendMessage(TVM_REFRESH);
    text.SendMessage(WM_USER + 35);
}

// Touches the dialog alone and sends nothing to the text control; ApplyToText does that.
void CTextSettingsDlg::SetValues(const Values& values)
{
    m_current = m_original = values;
    ShowValues();
}

void CTextSettingsDlg::SetMultiSymbolsMode(uint32_t value)
{
    // Changing both copies makes the new mode survive Cancel. Other edits not yet confirmed stay
    // in m_current, and so ShowValues keeps them on screen.
    m_current.displayModeIndex = m_original.displayModeIndex = DisplayModeIndexOfValue(value);
    ShowValues();
}

void CTextSettingsDlg::ShowValues()
{
    for (int i = 0; i < 6; ++i)
    {
        m_pPickers[i]->SetColor(m_current.colors[i]);
        m_pPickers[i]->SetDefaultColor(m_current.colors[i]);
    }
    // setCurrentIndex emits currentIndexChanged, whose handler would read the controls back and
    // message the text while the values are only being shown. The blocks end when the method
    // returns.
    const QSignalBlocker checkBlock(m_pHilite);
    const QSignalBlocker modeBlock(m_pMode);
    m_pHilite->setChecked(m_current.hiliteCurrentLine);
    m_pMode->setCurrentIndex(m_current.displayModeIndex);
}

// Takes the whole set instead of the one control that changed, so a handler can call it without
// knowing which value moved.
void CTextSettingsDlg::ReadControls()
{
    for (int i = 0; i < 6; ++i)
        m_current.colors[i] = m_pPickers[i]->GetColor();
    m_current.hiliteCurrentLine = m_pHilite->isChecked();
    m_current.displayModeIndex = m_pMode->currentIndex();
}

// Null when the parent is missing or is no CViewVarkelViewer. The handlers then still update
// m_current and just leave out the preview.
TextView* CTextSettingsDlg::GetText() const
{
    auto* viewer = dynamic_cast<CViewVarkelViewer*>(parentWidget());
    return viewer ? viewer->GetTextView() : nullptr;
}

bool CTextSettingsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == kColorChosenNotify)
        for (int i = 0; i < 6; ++i)
            if (header->idFrom == kTextPickerIds[i])
            {
                ReadControls();
                if (TextView* text = GetText())
                {
                    // A colour change is previewed alone, without sending the other five.
                    text->SendMessage(TVM_SETCOLOR, kColorIndexes[i], m_current.colors[i]);
                    // Slot 3 also goes to index 4, as in ApplyToText; without this the preview
                    // would differ from what Cancel restores.
                    if (kColorIndexes[i] == 2)
                        text->SendMessage(TVM_SETCOLOR, 4, m_current.colors[i]);
                    text->SendMessage(WM_USER + 35);
                }
                return true;
            }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// Does not call the base class, since the dialog is hidden and not ended. The options receive the
// values slot by slot, so the order of Values::colors matters here too.
void CTextSettingsDlg::OnOK()
{
    ReadControls();
    auto& o = CProgramOptions::GetInstance();
    o.m_colorViewBackEnabled = m_current.colors[0];
    o.m_colorViewTextEnabled = m_current.colors[1];
    o.m_colorViewBackHiliteEnabled = m_current.colors[2];
    o.m_colorViewTextHiliteEnabled = m_current.colors[3];
    o.m_colorViewRectCurrLineHilite = m_current.colors[4];
    o.m_colorViewCurrLineHilite = m_current.colors[5];
    o.m_bViewHiliteCurrLine = m_current.hiliteCurrentLine ? 1 : 0;
    o.m_nViewMultiSymbolsDisplayMode = uint32_t(m_current.displayModeIndex);
    // A later Cancel goes back to these confirmed values and not to those from before this OK.
    m_original = m_current;
    m_nShowCmd = SW_HIDE;
    hide();
}

void CTextSettingsDlg::OnCancel()
{
    m_nShowCmd = SW_HIDE;
    hide();
    // Restored before ShowValues, which fills the controls from m_current. The text then gets the
    // full original set, whichever values were changed.
    m_current = m_original;
    ShowValues();
    if (TextView* text = GetText())
        ApplyToText(*text, m_original);
}
