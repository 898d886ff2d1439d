/*
 * Turns a number, unit, base and origin into a byte offset and moves the parent viewer there. Go
 * and OK both run ComputeOffset, which reads the controls afresh, scales the number and leaves the
 * origin to ComputeGoToOffset. The caret position and data size are not fetched here, so the
 * viewer must keep those fields current while the dialog is up. Without a viewer as parent the
 * offset is still computed, but nothing moves.
 */
#include "viewers/ui/GoToOffsetDlg.h"

#include "app/core/AppStringTable.h"
#include "base/FilePaths.h"
#include "filemanager/controls/NumberEdit.h"
#include "mainframe/ui/UiText.h"
#include "platform/BlockDevices.h"
#include "platform/Utf8.h"
#include "viewers/hexview/GoToOffset.h"
#include "viewers/hexview/ui/HexEditorVrk.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

IMPLEMENT_DYNAMIC(GoToOffsetDlg, CDialog)

GoToOffsetDlg::GoToOffsetDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("GoToOffsetDlg"));
    setWindowTitle(QStringLiteral("Go To Offset"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    m_pLabel = new QLabel(QStringLiteral("&New position:"), this);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("offsetEdit"));
    m_pLabel->setBuddy(m_pEdit);
    m_pUnit = new QPushButton(QString::fromStdU16String(kGoToUnitBytes), this);
    m_pUnit->setObjectName(QStringLiteral("unitButton"));
    // Auto-default is off for all the buttons but OK, so that Enter keeps meaning OK even when
    // another button has the focus.
    m_pUnit->setAutoDefault(false);
    m_pBase = new QPushButton(QStringLiteral("(dec.)"), this);
    m_pBase->setObjectName(QStringLiteral("baseButton"));
    m_pBase->setAutoDefault(false);
    auto* relative = new QLabel(QStringLiteral("&relative to:"), this);
    m_pOrigin = new QComboBox(this);
    m_pOrigin->setObjectName(QStringLiteral("originList"));
    relative->setBuddy(m_pOrigin);
    m_pOk = new QPushButton(QStringLiteral("&OK"), this);
    m_pOk->setObjectName(QStringLiteral("ok"));
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("cancel"));
    m_pCancel->setAutoDefault(false);
    m_pGo = new QPushButton(QStringLiteral("&Go ..."), this);
    m_pGo->setObjectName(QStringLiteral("go"));
    m_pGo->setAutoDefault(false);
    grid->addWidget(m_pLabel, 0, 0, 1, 3);
    grid->addWidget(m_pEdit, 1, 0);
    grid->addWidget(m_pUnit, 1, 1);
    grid->addWidget(m_pBase, 1, 2);
    grid->addWidget(relative, 2, 0, 1, 3);
    grid->addWidget(m_pOrigin, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pGo);
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    SetNumberEditValue(m_pEdit, m_pBase, 0);
    connect(m_pUnit, &QPushButton::clicked, this, [this] { NextUnit(); });
    connect(m_pBase, &QPushButton::clicked, this, [this] { ToggleBase(); });
    connect(m_pGo, &QPushButton::clicked, this, [this] { Go(); });
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool GoToOffsetDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_GOTO_OFFSET", u"Go To Offset"));
    m_pOk->setText(Text(u"IDD_GOTO_OFFSET_BTN_OK", u"&OK"));
    m_pCancel->setText(Text(u"IDD_GOTO_OFFSET_BTN_CANCEL", u"&Cancel"));
    m_pLabel->setText(Text(u"IDD_GOTO_OFFSET_STC_OFFSET", u"&New position:"));
    auto& strings = CAppStringTable::GetInstance();
    static const WChar* const kOrigins[] = {
        u"IDD_GOTO_OFFSET_BTN_CMB_RELATIVE_TO_BEGINNING",
        u"IDD_GOTO_OFFSET_BTN_CMB_RELATIVE_TO_CURRENT_POSITION",
        u"IDD_GOTO_OFFSET_BTN_CMB_RELATIVE_TO_CURRENT_POSITION_BACK_FROM",
        u"IDD_GOTO_OFFSET_BTN_CMB_RELATIVE_TO_END_BACK_FROM",
    };
    // Emptied first, so a repeated initialization does not double the entries.
    m_pOrigin->clear();
    // String ids 1030 to 1033 pair with the keys in order. The entry's index is later passed as
    // the origin to ComputeGoToOffset, so this order must match its numbering.
    for (uint32_t i = 0; i < 4; ++i)
        m_pOrigin->addItem(QString::fromStdU16String(strings.GetString(1030 + i, kOrigins[i])));
    m_pOrigin->setCurrentIndex(kGoToFromBeginning);
    // The unit button explains itself in a rich-text tooltip under the
    // dialog's caption.
    const QString tip = QString::fromStdU16String(
        strings.GetString(1034, u"IDS_IDD_GOTO_OFFSET_BTN_BYTES_TOOLTIP"));
    // Both texts are escaped, or a "<" or "&" in a translation would be read as markup. The
    // caption comes from windowTitle(), so it has to be translated before this.
    m_pUnit->setToolTip(
        QStringLiteral("<b>%1</b><br/>%2").arg(windowTitle().toHtmlEscaped(), tip.toHtmlEscaped()));
    FocusNumber();
    return true;
}

CViewVarkelViewer* GoToOffsetDlg::GetViewer() const
{
    // Null both without a parent and with a parent of another type, so callers must check.
    return dynamic_cast<CViewVarkelViewer*>(parentWidget());
}

bool GoToOffsetDlg::ShowsDrive() const
{
    CViewVarkelViewer* viewer = GetViewer();
    if (!viewer)
        return false;
    const WString path = viewer->GetLocalPath();
    return IsDriveRootPath(path) || IsBlockDevice(WideToUtf8(path));
}

void GoToOffsetDlg::FocusNumber()
{
    m_pEdit->setFocus(Qt::OtherFocusReason);
    // With the old number selected, typing replaces it.
    m_pEdit->selectAll();
}

void GoToOffsetDlg::focusInEvent(QFocusEvent* e)
{
    CDialog::focusInEvent(e);
    FocusNumber();
}

void GoToOffsetDlg::NextUnit()
{
    // The caption is the only record of the chosen unit: the next one is found from it here, and
    // ComputeOffset finds the unit's size from it too.
    m_pUnit->setText(QString::fromStdU16String(
        NextGoToUnitCaption(m_pUnit->text().toStdU16String(), ShowsDrive())));
    FocusNumber();
}

void GoToOffsetDlg::ToggleBase()
{
    ToggleNumberEditBase(m_pEdit, m_pBase);
}

uint64_t GoToOffsetDlg::ComputeOffset()
{
    const uint64_t value = GetNumberEditValue(m_pEdit, m_pBase);
    // Stays 0 when there is no viewer to ask for a sector size.
    uint64_t sector = 0;
    if (CViewVarkelViewer* viewer = GetViewer())
        sector = viewer->GetDriveSectorSize();
    const uint64_t unit = GoToUnitBytes(m_pUnit->text().toStdU16String(), sector);
    // Dividing first avoids a product that wraps round. With a unit of 4 the limit is 2^62 - 1:
    // numbers from there up give 2^64 - 1, while 10 gives 40. The unit is the divisor, so it must
    // not be 0.
    m_nValue = value >= ~uint64_t(0) / unit ? ~uint64_t(0) : value * unit;
    // Gets the unscaled number and the unit, not m_nValue, so the saturated value does not enter
    // the result from here.
    return ComputeGoToOffset(value, unit, m_pOrigin->currentIndex(), m_nCurrentPosition,
                             m_nDataSize);
}

void GoToOffsetDlg::Go()
{
    const uint64_t offset = ComputeOffset();
    // The viewer takes a signed offset. Unclamped, 2^64 - 1 would arrive as -1; clamped, it
    // becomes INT64_MAX.
    if (CViewVarkelViewer* viewer = GetViewer())
        viewer->GoToOffset(int64_t(std::min<uint64_t>(offset, INT64_MAX)));
}

void GoToOffsetDlg::OnOK()
{
    Go();
    // The base OnOK is not called: the dialog is just hidden, and its number, unit and origin are
    // still there when it is shown again.
    m_nShowCmd = SW_HIDE;
    hide();
}

void GoToOffsetDlg::OnCancel()
{
    // Moves made earlier with Go are not undone.
    m_nShowCmd = SW_HIDE;
    hide();
}
