/*
 * Prompts for one number with an OK and a Cancel button. The constructor builds the widgets with
 * English text; OnInitDialog then swaps in the captions looked up by key and shows the caller's
 * string, and OnOK copies the box back into m_strDimension. The value stays text throughout: an
 * empty box or a number of any size gets through, so judging it is left to the caller.
 */
#include "viewers/ui/SetImageDimDlg.h"

#include "app/core/AppStringTable.h"
#include "mainframe/ui/UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

IMPLEMENT_DYNAMIC(CSetImageDimDlg, CDialog)

CSetImageDimDlg::CSetImageDimDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CSetImageDimDlg"));
    setWindowTitle(QStringLiteral("Setup image dimension"));
    SetPlacementKey(u"IDD_SET_IMAGE_DIM");
    SetDlgCtrlID(216);
    auto* grid = new QGridLayout(this);
    m_pLabel = new QLabel(QStringLiteral("Image dimension:"), this);
    m_pLabel->setObjectName(QStringLiteral("1127"));
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("1126"));
    // A number-only box: digits, and the blanks a paste may bring (they are
    // trimmed on OK).
    m_pEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(" *[0-9]* *")), m_pEdit));
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(QStringLiteral("1"));
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    // Qt lets a focused auto-default button take over Enter in a dialog; switched off here, Enter
    // stays with OK.
    m_pCancel->setAutoDefault(false);
    // The label and the box stretch; the buttons keep to the bottom right.
    grid->addWidget(m_pLabel, 0, 0);
    grid->addWidget(m_pEdit, 1, 0);
    grid->setRowStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    grid->addLayout(buttons, 3, 0);
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool CSetImageDimDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_SET_IMAGE_DIM", u"Setup image dimension"));
    m_pOk->setText(Text(u"IDD_SET_IMAGE_DIM_BTN_OK", u"OK"));
    m_pCancel->setText(Text(u"IDD_SET_IMAGE_DIM_BTN_CANCEL", u"Cancel"));
    m_pLabel->setText(Text(u"IDD_SET_IMAGE_DIM_STC_IMAGE_DIMENSION", u"Image dimension:"));
    m_pEdit->setText(QString::fromStdU16String(m_strDimension));
    m_pEdit->setFocus();
    m_pEdit->selectAll();
    // As in MFC, false says the focus has been placed already, so the selected text in the box
    // keeps it.
    return false;
}

void CSetImageDimDlg::OnOK()
{
    // Stored before the base class ends the dialog, since the caller reads the member afterwards.
    // " 96 " becomes "96", and blanks alone become an empty string.
    m_strDimension = m_pEdit->text().trimmed().toStdU16String();
    CDialog::OnOK();
}
