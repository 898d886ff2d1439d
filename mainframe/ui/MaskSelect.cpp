/*
 * Lets the user type a mask, pick an old one or choose a named filter, all of which end up as the
 * text of one combo box. The settings object supplies both the history and the filters. Changes to
 * the history stay in the combo box until OnOK rebuilds the stored list from its lines, so Cancel
 * leaves the stored history alone. GetMask reads that stored list and not the widgets, so its
 * answer is the new mask only after OK.
 */
#include "mainframe/ui/MaskSelect.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/Strings.h"
#include "mainframe/ui/UiText.h"
#include "platform/RuntimeClass.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CMaskSelect, CDialog)

void (*CMaskSelect::s_presetDefineMask)(CDialog&, CProgramOptions&) = nullptr;

namespace
{
WString Trimmed(WString text)
{
    TrimBlanks(text);
    return text;
}

// Looked up on each call and not remembered; null means that no such class is registered.
const CRuntimeClass* DefineMaskClass()
{
    return CRuntimeClass::FromName("CDefineMask");
}
} // namespace

// With the mask " *.txt " and the lines "*.cpp", "*.txt" and the clear line, the result is
// "*.txt", "*.cpp". The comparison is exact, so "*.TXT" would stay as an entry of its own.
std::vector<WString> RebuildSelectMaskHistory(const WString& maskText,
                                              const std::vector<WString>& lines,
                                              const WString& clearLine, size_t maxEntries)
{
    std::vector<WString> history;
    const WString mask = Trimmed(maskText);
    // The limit is tested here as well, so that a maxEntries of 0 gives an empty history.
    if (!mask.empty() && maxEntries > 0)
        history.push_back(mask);
    for (const WString& line : lines)
    {
        if (history.size() >= maxEntries)
            break;
        // Trimmed before the comparison, so entries that differ only in outer blanks count as
        // repeats.
        WString entry = Trimmed(line);
        if (entry.empty() || entry == clearLine ||
            std::find(history.begin(), history.end(), entry) != history.end())
            continue;
        history.push_back(std::move(entry));
    }
    return history;
}

// The line is recognised by its text when the history is rebuilt, so filling the combo box and
// OnOK must both get it from here.
WString CMaskSelect::ClearHistoryText()
{
    const WString text = CAppStringTable::GetInstance().GetString(256, u"IDS_CLEARHISTORY");
    return text.empty() ? WString(u"Clear history...") : text;
}

// The settings are kept by pointer and not owned, so they must outlive the dialog, GetMask calls
// included.
CMaskSelect::CMaskSelect(QWidget* pParent, bool bSelect, CProgramOptions* pOptions)
    : CDialog(pParent), m_bSelect(bSelect),
      m_pOptions(pOptions ? pOptions : &CProgramOptions::GetInstance())
{
    setObjectName(QStringLiteral("CMaskSelect"));
    setWindowTitle(bSelect ? QStringLiteral("Input select mask")
                           : QStringLiteral("Input unselect mask"));
    setSizeGripEnabled(true);
    SetPlacementKey(u"IDD_MASK_SELECT");

    auto* grid = new QGridLayout(this);
    m_pCombo = new QComboBox(this);
    m_pCombo->setObjectName(QStringLiteral("1030"));
    m_pCombo->setEditable(true);
    // Lines are added by the dialog only; Enter in the edit is OK.
    m_pCombo->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(m_pCombo, 0, 0, 1, 2);
    m_pLabel = new QLabel(QStringLiteral("Select predefined selection type:"), this);
    m_pLabel->setObjectName(QStringLiteral("1032"));
    grid->addWidget(m_pLabel, 1, 0, 1, 2);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("1031"));
    m_pLabel->setBuddy(m_pList);
    grid->addWidget(m_pList, 2, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);

    auto* buttons = new QHBoxLayout;
    m_pDefine = new QPushButton(QStringLiteral("&Define..."), this);
    m_pDefine->setObjectName(QStringLiteral("1022"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
    // would take Enter away from OK.
    m_pDefine->setAutoDefault(false);
    buttons->addWidget(m_pDefine);
    buttons->addStretch(1);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(QStringLiteral("1"));
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    m_pCancel->setAutoDefault(false);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(360, 300);

    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_pDefine, &QPushButton::clicked, this, [this] { OnDefine(); });
    // textEdited is sent for typing only, so the handlers that set the text from code enable OK
    // themselves.
    connect(m_pCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_pOk->setEnabled(true); });
    // activated is sent for a choice by the user only, so the index changes made in code cannot
    // set off the clear command.
    connect(m_pCombo, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { OnComboActivated(index); });
    // A click only puts the filter into the edit; activating the row also accepts the dialog.
    connect(m_pList, &QListWidget::itemClicked, this, [this] { OnListChosen(false); });
    connect(m_pList, &QListWidget::itemActivated, this, [this] { OnListChosen(true); });
}

WString CMaskSelect::GetMask() const
{
    const auto& history = m_pOptions->m_vecFileSelectMasks;
    return history.empty() ? WString() : history.front();
}

bool CMaskSelect::OnInitDialog()
{
    if (m_bSelect)
        setWindowTitle(Text(u"IDD_MASK_SELECT", u"Input select mask"));
    else
    {
        // The string table's caption, or the English one if that is empty, is the default handed
        // to Text.
        WString caption =
            CAppStringTable::GetInstance().GetString(306, u"IDS_INPUT_UNSELECT_MASK");
        if (caption.empty())
            caption = u"Input unselect mask";
        setWindowTitle(Text(u"IDD_MASK_UNSELECT", caption));
    }
    m_pOk->setText(Text(u"IDD_MASK_DEFINE_DIALOG_BTN_OK", u"OK"));
    m_pCancel->setText(Text(u"IDD_MASK_DEFINE_DIALOG_BTN_CANCEL", u"Cancel"));
    m_pDefine->setText(Text(u"IDD_MASK_SELECT_DIALOG_BTN_DEFINE", u"&Define..."));
    m_pLabel->setText(Text(u"IDD_MASK_SELECT_DIALOG_STC_PREDEFINED_SELECTION_TYPE",
                           u"Select predefined selection type:"));

    const auto& history = m_pOptions->m_vecFileSelectMasks;
    QStringList lines;
    lines.reserve(qsizetype(history.size() + 1));
    for (const WString& entry : history)
        lines.append(Q(entry));
    lines.append(Q(ClearHistoryText()));
    m_pCombo->clear();
    m_pCombo->addItems(lines);
    // Adding lines to an empty combo box selects the first, and index -1 empties the edit. The
    // mask must therefore be set after both.
    m_pCombo->setCurrentIndex(-1);
    m_pCombo->setEditText(history.empty() ? QString() : Q(history.front()));
    FillNamedFilters();
    // The filter dialog is a part of the program only when its library is.
    m_pDefine->setEnabled(DefineMaskClass() != nullptr);
    m_pCombo->lineEdit()->selectAll();
    m_pCombo->setFocus(Qt::OtherFocusReason);
    // False is the MFC answer of a dialog that has set the focus itself.
    return false;
}

// Filters without a name are left out, as a row is used by its name alone. Row numbers therefore
// need not match indexes in m_vecFilters.
void CMaskSelect::FillNamedFilters()
{
    m_pList->clear();
    for (const CFileFilterInfo& filter : m_pOptions->m_vecFilters)
        if (!filter.m_strName.empty())
            m_pList->addItem(Q(filter.m_strName));
}

void CMaskSelect::OnComboActivated(int index)
{
    // Only the last line is the command; a history entry with the same
    // text is an ordinary mask.
    if (index < 0 || index != m_pCombo->count() - 1)
        return;
    // With three history entries the combo box has four lines and only index 3 gets here. What
    // remains is "*" and the command, so a following OK stores just "*", unless the user types
    // another mask.
    m_pCombo->clear();
    m_pCombo->addItems({QStringLiteral("*"), Q(ClearHistoryText())});
    m_pCombo->setCurrentIndex(-1);
    m_pCombo->setEditText(QStringLiteral("*"));
    m_pOk->setEnabled(true);
}

void CMaskSelect::OnListChosen(bool bThenOK)
{
    QListWidgetItem* item = m_pList->currentItem();
    if (!item)
        return;
    // Replaces whatever was typed: a filter named "Sources" gives ">Sources".
    m_pCombo->setEditText(QStringLiteral(">") + item->text());
    m_pOk->setEnabled(true);
    if (bThenOK)
        OnOK();
}

void CMaskSelect::OnDefine()
{
    const CRuntimeClass* pClass = DefineMaskClass();
    if (!pClass)
        return;
    // A list can have a current row that is not selected; testing both keeps such a row from
    // overwriting a typed mask.
    if (m_pList->currentItem() && m_pList->currentItem()->isSelected())
        OnListChosen(false);
    std::unique_ptr<CDialog> dialog(CreateObjectAs<CDialog>(pClass));
    if (!dialog)
        return;
    // Giving a widget a parent without flags would reset its window flags and embed it as a child,
    // so its own flags are passed again. The unique_ptr still owns the dialog, which leaves its
    // parent's child list when destroyed.
    dialog->setParent(this, dialog->windowFlags());
    // Runs before DoModal, so the dialog has its settings when it opens; without a hook it opens
    // unprepared.
    if (s_presetDefineMask)
        s_presetDefineMask(*dialog, *m_pOptions);
    // The refill replaces the rows but leaves the mask in the edit.
    if (dialog->DoModal() == IDOK)
        FillNamedFilters();
}

void CMaskSelect::OnOK()
{
    std::vector<WString> lines;
    lines.reserve(size_t(m_pCombo->count()));
    for (int i = 0; i < m_pCombo->count(); ++i)
        lines.push_back(m_pCombo->itemText(i).toStdU16String());
    // Stored before the base class ends the dialog, so GetMask is right once DoModal returns. The
    // lines include the clear command, which the rebuild drops.
    m_pOptions->m_vecFileSelectMasks = RebuildSelectMaskHistory(
        m_pCombo->currentText().toStdU16String(), lines, ClearHistoryText());
    CDialog::OnOK();
}
