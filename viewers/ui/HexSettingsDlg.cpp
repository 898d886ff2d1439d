/*
 * Edits the hex editor's columns and colours with a live preview. Controls, m_current and the
 * editor are kept in step: a change is read into m_current by ReadControls, then Preview pushes
 * that one setting to the editor found through the parent viewer. m_original holds the state
 * Cancel writes back, and the program options are written on OK alone. SetValues must run before
 * each showing, since it sets both copies.
 */
#include "viewers/ui/HexSettingsDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/DialogButtons.h"
#include "viewers/hexview/ui/HexEditorVrk.h"
#include "viewers/ui/ColorPickerButton.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CHexSettingsDlg, CDialog)

namespace
{
// In the order of m_pPickers: back, text, highlighted back, highlighted text. OnNotify uses the
// position of an id here as the picker's index.
constexpr UINT kHexPickerIds[4] = {1011, 1012, 1015, 1016};
} // namespace

CHexSettingsDlg::CHexSettingsDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CHexSettingsDlg"));
    setWindowTitle(QStringLiteral("Hex Editor Settings"));
    setModal(false);
    SetPlacementKey(u"IDD_HEX_VIEW_SETTINGS");
    auto* layout = new QVBoxLayout(this);
    static const char* const kChecks[3] = {"Address", "Hexcode", "Ascii"};
    static const char* const kCheckNames[3] = {"address", "hexcode", "ascii"};
    auto* checks = new QHBoxLayout;
    for (int i = 0; i < 3; ++i)
    {
        m_pChecks[i] = new QCheckBox(QString::fromLatin1(kChecks[i]), this);
        m_pChecks[i]->setObjectName(QString::fromLatin1(kCheckNames[i]));
        checks->addWidget(m_pChecks[i]);
        // The clicked signal comes from the user, not from setChecked, so ShowValues can fill the
        // boxes without starting a preview. The index is captured by value because the loop
        // variable is gone by then.
        connect(m_pChecks[i], &QCheckBox::clicked, this, [this, i] { Preview(i); });
    }
    layout->addLayout(checks);
    m_pLabels[0] = new QLabel(QStringLiteral("Enabled Colors"), this);
    layout->addWidget(m_pLabels[0]);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    static const char* const kColors[4] = {"Back", "Text", "Hilighted Back", "Hilighted Text"};
    static const char* const kPickerNames[4] = {"back", "text", "hiliteBack", "hiliteText"};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i)
    {
        // Label 0 is the "Enabled Colors" heading, so the colour labels sit one place further on
        // than their pickers.
        m_pLabels[i + 1] = new QLabel(QString::fromLatin1(kColors[i]), this);
        m_pPickers[i] = new CColorPickerButton(this);
        m_pPickers[i]->SetDlgCtrlID(int(kHexPickerIds[i]));
        m_pPickers[i]->setObjectName(QString::fromLatin1(kPickerNames[i]));
        m_pPickers[i]->setAutoDefault(false);
        // Two label and picker pairs to a row: i = 3 gives row 1, with the label in column 2 and
        // the picker in column 3.
        grid->addWidget(m_pLabels[i + 1], i / 2, (i % 2) * 2);
        grid->addWidget(m_pPickers[i], i / 2, (i % 2) * 2 + 1);
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    const OkCancelButtons buttons = AddOkCancelRow(this, layout, "ok", "cancel");
    m_pOk = buttons.ok;
    m_pCancel = buttons.cancel;
}

bool CHexSettingsDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_HEX_VIEW_SETTINGS", u"Hex Editor Settings"));
    m_pOk->setText(Text(u"IDD_HEX_VIEW_SETTINGS_BTN_OK", u"OK"));
    m_pCancel->setText(Text(u"IDD_HEX_VIEW_SETTINGS_BTN_CANCEL", u"Cancel"));
    static const WChar* const kCheckKeys[3] = {u"IDD_HEX_VIEW_SETTINGS_CHK_ADDRESS",
                                               u"IDD_HEX_VIEW_SETTINGS_CHK_HEXCODE",
                                               u"IDD_HEX_VIEW_SETTINGS_CHK_ASCII"};
    // The text set in the constructor serves as the fallback for a missing translation. The
    // temporary string behind c_str() lives until the end of the statement, long enough for the
    // call.
    for (int i = 0; i < 3; ++i)
        m_pChecks[i]->setText(Text(kCheckKeys[i], m_pChecks[i]->text().toStdU16String().c_str()));
    static const WChar* const kLabelKeys[5] = {
        u"IDD_HEX_VIEW_SETTINGS_TXT_ENABLED", u"IDD_HEX_VIEW_SETTINGS_TXT_BACK_ENABLED",
        u"IDD_HEX_VIEW_SETTINGS_TXT_TEXT_ENABLED", u"IDD_HEX_VIEW_SETTINGS_TXT_BACK_HILITE_ENABLED",
        u"IDD_HEX_VIEW_SETTINGS_TXT_TEXT_HILITE_ENABLED"};
    for (int i = 0; i < 5; ++i)
        m_pLabels[i]->setText(Text(kLabelKeys[i], m_pLabels[i]->text().toStdU16String().c_str()));
    // Brings the controls in line with m_current, whether or not SetValues was called before.
    ShowValues();
    m_pChecks[0]->setFocus(Qt::OtherFocusReason);
    return true;
}

void CHexSettingsDlg::focusInEvent(QFocusEvent* e)
{
    CDialog::focusInEvent(e);
    m_pChecks[0]->setFocus(Qt::OtherFocusReason);
}

// The counterpart of ApplyToEditor: a setting added to Values has to go into both, or Cancel will
// not restore it.
CHexSettingsDlg::Values CHexSettingsDlg::ReadEditor(const CHexEditorVrk& editor)
{
    Values v;
    v.showAddress = editor.GetShowAddress();
    v.showHex = editor.GetShowHex();
    v.showAscii = editor.GetShowAscii();
    v.back = editor.GetColor(HXC_BACK);
    v.text = editor.GetColor(HXC_TEXT);
    v.hiliteBack = editor.GetColor(HXC_SEL_BACK);
    v.hiliteText = editor.GetColor(HXC_SEL_TEXT);
    return v;
}

void CHexSettingsDlg::ApplyToEditor(CHexEditorVrk& editor, const Values& v)
{
    // The columns one after another, each followed by the settings applied.
    editor.SetShowAddress(v.showAddress);
    editor.ApplyViewSettings();
    editor.SetShowHex(v.showHex);
    editor.ApplyViewSettings();
    editor.SetShowAscii(v.showAscii);
    editor.ApplyViewSettings();
    editor.SetColor(HXC_BACK, v.back);
    editor.SetColor(HXC_TEXT, v.text);
    editor.SetColor(HXC_SEL_BACK, v.hiliteBack);
    editor.SetColor(HXC_SEL_TEXT, v.hiliteText);
    // The colours are set without ApplyViewSettings after them, so a repaint is asked for here.
    editor.viewport()->update();
}

void CHexSettingsDlg::SetValues(const Values& values)
{
    // Starting both copies equal is what makes Cancel work. If this were skipped, Cancel would
    // write the defaults of Values, or those of an earlier showing, into the editor.
    m_current = m_original = values;
    ShowValues();
}

void CHexSettingsDlg::ShowValues()
{
    m_pChecks[0]->setChecked(m_current.showAddress);
    m_pChecks[1]->setChecked(m_current.showHex);
    m_pChecks[2]->setChecked(m_current.showAscii);
    // Same order as kHexPickerIds and as the reads in ReadControls.
    const uint32_t colors[4] = {m_current.back, m_current.text, m_current.hiliteBack,
                                m_current.hiliteText};
    for (int i = 0; i < 4; ++i)
    {
        m_pPickers[i]->SetColor(colors[i]);
        // The picker's default colour is the one it is loaded with, not a fixed one.
        m_pPickers[i]->SetDefaultColor(colors[i]);
    }
}

void CHexSettingsDlg::ReadControls()
{
    m_current.showAddress = m_pChecks[0]->isChecked();
    m_current.showHex = m_pChecks[1]->isChecked();
    m_current.showAscii = m_pChecks[2]->isChecked();
    m_current.back = m_pPickers[0]->GetColor();
    m_current.text = m_pPickers[1]->GetColor();
    m_current.hiliteBack = m_pPickers[2]->GetColor();
    m_current.hiliteText = m_pPickers[3]->GetColor();
}

CHexEditorVrk* CHexSettingsDlg::GetEditor() const
{
    auto* viewer = dynamic_cast<CViewVarkelViewer*>(parentWidget());
    return viewer ? viewer->GetHexEditor() : nullptr;
}

void CHexSettingsDlg::Preview(int changed)
{
    // Runs before the editor check, so GetValues is up to date even when there is no editor to
    // show the change.
    ReadControls();
    CHexEditorVrk* editor = GetEditor();
    if (!editor)
        return;
    // Only the changed setting is pushed; the others are already in the editor from earlier
    // previews or from the start.
    switch (changed)
    {
    case 0:
        editor->SetShowAddress(m_current.showAddress);
        editor->ApplyViewSettings();
        break;
    case 1:
        editor->SetShowHex(m_current.showHex);
        editor->ApplyViewSettings();
        break;
    case 2:
        editor->SetShowAscii(m_current.showAscii);
        editor->ApplyViewSettings();
        break;
    case 3:
        editor->SetColor(HXC_BACK, m_current.back);
        break;
    case 4:
        editor->SetColor(HXC_TEXT, m_current.text);
        break;
    case 5:
        editor->SetColor(HXC_SEL_BACK, m_current.hiliteBack);
        break;
    case 6:
        editor->SetColor(HXC_SEL_TEXT, m_current.hiliteText);
        break;
    default:
        break;
    }
    editor->viewport()->update();
}

bool CHexSettingsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Picker ids become Preview codes by position: id 1015 is at index 2, so Preview(5) sets the
    // highlighted background. Other notifications, and a null header, go to the base class.
    if (header && header->code == kColorChosenNotify)
        for (int i = 0; i < 4; ++i)
            if (header->idFrom == kHexPickerIds[i])
            {
                Preview(3 + i);
                return true;
            }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CHexSettingsDlg::OnOK()
{
    // Takes the controls' final state. The editor is not touched, as the previews have already
    // changed it.
    ReadControls();
    auto& o = CProgramOptions::GetInstance();
    o.m_bViewHexShowAddress = m_current.showAddress ? 1 : 0;
    o.m_bViewHexShowHex = m_current.showHex ? 1 : 0;
    o.m_bViewHexShowAscii = m_current.showAscii ? 1 : 0;
    o.m_colorViewBackEnabled = m_current.back;
    o.m_colorViewTextEnabled = m_current.text;
    o.m_colorViewBackHiliteEnabled = m_current.hiliteBack;
    o.m_colorViewTextHiliteEnabled = m_current.hiliteText;
    // m_original keeps the values from before this OK, so without a new SetValues a later Cancel
    // would take the editor back past it.
    m_nShowCmd = SW_HIDE;
    hide();
}

void CHexSettingsDlg::OnCancel()
{
    m_nShowCmd = SW_HIDE;
    hide();
    // Writes back all the settings, changed or not. m_current still holds the dropped edits until
    // the next SetValues, and the program options were never touched.
    if (CHexEditorVrk* editor = GetEditor())
        ApplyToEditor(*editor, m_original);
}
