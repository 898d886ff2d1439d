/*
 * Lets the user set a screen buffer width and height, each with a check box of its own. The
 * constructor builds the widgets and their connections, OnInitDialog loads them from the members,
 * and OnOK writes them back once both numbers pass Validate. Until then the members keep their old
 * values, so a refused number changes nothing in them.
 */
#include "console/ui/ConsoleLayoutDlg.h"

#include "app/core/AppStringTable.h"
#include "base/ErrorPrompt.h"
#include "mainframe/ui/UiText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CConsoleLayoutDlg, CDialog)

namespace
{
// Digits only, right-aligned, arrows step; the range is checked on OK so
// that a number too large is told rather than silently cut.
QSpinBox* MakeNumberEdit(QWidget* parent, const char* name)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    // OnInitDialog caps the stored numbers at this same upper bound, so the two must change
    // together; the limit that OK enforces is kMaxValue.
    edit->setRange(0, 999999);
    edit->setAlignment(Qt::AlignRight);
    edit->setGroupSeparatorShown(false);
    edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    return edit;
}
} // namespace

CConsoleLayoutDlg::CConsoleLayoutDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CConsoleLayoutDlg"));
    setWindowTitle(QStringLiteral("Console Layout"));
    m_pGroup = new QGroupBox(QStringLiteral("Screen Buffer Size"), this);
    m_pWidthCheck = new QCheckBox(QStringLiteral("&Width:"), m_pGroup);
    m_pWidthCheck->setObjectName(QStringLiteral("1135"));
    m_pWidthEdit = MakeNumberEdit(m_pGroup, "1294");
    m_pHeightCheck = new QCheckBox(QStringLiteral("&Height:"), m_pGroup);
    m_pHeightCheck->setObjectName(QStringLiteral("1136"));
    m_pHeightEdit = MakeNumberEdit(m_pGroup, "1296");
    auto* grid = new QGridLayout(m_pGroup);
    grid->addWidget(m_pWidthCheck, 0, 0);
    grid->addWidget(m_pWidthEdit, 0, 1);
    grid->addWidget(m_pHeightCheck, 1, 0);
    grid->addWidget(m_pHeightEdit, 1, 1);
    m_pOk = new QPushButton(QStringLiteral("&OK"), this);
    m_pOk->setObjectName(QStringLiteral("1"));
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    // Without this, Cancel would become the default button on getting the focus, and Enter would
    // no longer mean OK.
    m_pCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pGroup);
    layout->addLayout(buttons);
    connect(m_pWidthCheck, &QCheckBox::toggled, m_pWidthEdit, &QWidget::setEnabled);
    connect(m_pHeightCheck, &QCheckBox::toggled, m_pHeightEdit, &QWidget::setEnabled);
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool CConsoleLayoutDlg::OnInitDialog()
{
    // From here on the constructor's wording is replaced by what Text returns for each key.
    // Validate later takes its prompt's caption from this title.
    setWindowTitle(Text(u"IDD_CONSOLE_LAYOUT", u"Console Layout"));
    m_pOk->setText(Text(u"IDD_CONSOLE_LAYOUT_BTN_OK", u"&OK"));
    m_pCancel->setText(Text(u"IDD_CONSOLE_LAYOUT_BTN_CANCEL", u"&Cancel"));
    m_pGroup->setTitle(
        Text(u"IDD_CONSOLE_LAYOUT_STC_SCREEN_BUFFER_SIZE", u"Screen Buffer Size"));
    m_pWidthCheck->setText(Text(u"IDD_CONSOLE_LAYOUT_CHK_WIDTH", u"&Width:"));
    m_pHeightCheck->setText(Text(u"IDD_CONSOLE_LAYOUT_CHK_HEIGHT", u"&Height:"));
    m_pWidthCheck->setChecked(m_bWidth);
    m_pHeightCheck->setChecked(m_bHeight);
    // Capped while still unsigned: 4294967295 would turn into -1 as an int and show as 0, whereas
    // now it shows as 999999.
    m_pWidthEdit->setValue(int(std::min<uint32_t>(m_nWidth, 999999)));
    m_pHeightEdit->setValue(int(std::min<uint32_t>(m_nHeight, 999999)));
    // The toggled connection is not enough here: setChecked(false) on a box that is already clear
    // emits nothing, and the number would stay editable.
    m_pWidthEdit->setEnabled(m_bWidth);
    m_pHeightEdit->setEnabled(m_bHeight);
    return true;
}

bool CConsoleLayoutDlg::Validate(QSpinBox* edit)
{
    // Takes in text that is still being typed, so the test sees the number on the screen.
    edit->interpretText();
    // Only the upper end needs a test, since the spin box's own range stops at 0.
    if (edit->value() <= kMaxValue)
        return true;
    ErrorPromptRequest request;
    request.text = u"Please enter an integer between 0 and 65636.";
    request.caption = windowTitle().toStdU16String();
    request.type = MB_OK | MB_ICONEXCLAMATION;
    GetErrorPrompt().Ask(request);
    // The refused number is selected again, so that typing replaces it.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

void CConsoleLayoutDlg::OnOK()
{
    // A refused width skips the height's check, so one press of OK brings up at most one prompt.
    if (!Validate(m_pWidthEdit) || !Validate(m_pHeightEdit))
        return;
    m_bWidth = m_pWidthCheck->isChecked();
    m_bHeight = m_pHeightCheck->isChecked();
    // Numbers are stored even when their box is not ticked, so whoever reads them has to look at
    // m_bWidth and m_bHeight as well.
    m_nWidth = uint32_t(m_pWidthEdit->value());
    m_nHeight = uint32_t(m_pHeightEdit->value());
    // Comes last because it ends the dialog, and the members must hold the result by then.
    CDialog::OnOK();
}
