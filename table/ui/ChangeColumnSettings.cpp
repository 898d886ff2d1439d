/*
 * Edits one column's name, type and alignment through the three public members. The constructor
 * builds the controls with English texts; OnInitDialog puts in the looked-up texts and copies the
 * members into the controls; OnOK copies the controls back. The caller therefore sets the members
 * before the dialog starts and reads them after OK.
 */
#include "table/ui/ChangeColumnSettings.h"

#include "app/core/AppStringTable.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/DialogButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CChangeColumnSettings, CDialog)

namespace
{
const WChar kBase[] = u"IDD_COLUMNS_COLUMN_SETTINGS";

} // namespace

CChangeColumnSettings::CChangeColumnSettings(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CChangeColumnSettings"));
    setWindowTitle(QStringLiteral("Change Column Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("1289"));
    m_pType = new QComboBox(this);
    m_pType->setObjectName(QStringLiteral("1283"));
    // The position in this list is the value kept in m_nType: 0 is "String", 3 is "Double". A new
    // entry also needs the bound in OnInitDialog raised.
    m_pType->addItems({QStringLiteral("String"), QStringLiteral("Int64"), QStringLiteral("UInt64"),
                       QStringLiteral("Double")});
    m_pAlignment = new QComboBox(this);
    m_pAlignment->setObjectName(QStringLiteral("1286"));
    m_pAlignment->addItems(
        {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
    const char* labels[3] = {"Name:", "Column type:", "Column alignment:"};
    QWidget* fields[3] = {m_pName, m_pType, m_pAlignment};
    for (int i = 0; i < 3; ++i)
    {
        m_pLabels[i] = new QLabel(QString::fromLatin1(labels[i]), this);
        m_pLabels[i]->setBuddy(fields[i]);
        grid->addWidget(m_pLabels[i], i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    AddOkCancelRow(this, layout);
}

bool CChangeColumnSettings::OnInitDialog()
{
    const WString base = kBase;
    setWindowTitle(Text(base, u"Change Column Settings"));
    // The buttons are found by object name, so the names AddOkCancelRow gives them must stay "1"
    // and "2".
    findChild<QPushButton*>(QStringLiteral("1"))->setText(Text(base + u"_BTN_OK", u"OK"));
    findChild<QPushButton*>(QStringLiteral("2"))->setText(Text(base + u"_BTN_CANCEL", u"Cancel"));
    m_pLabels[0]->setText(Text(base + u"_STC_COLUMN_NAME", u"Name:"));
    m_pLabels[1]->setText(Text(base + u"_STC_COLUMN_TYPE", u"Column type:"));
    m_pLabels[2]->setText(Text(base + u"_STC_COLUMN_ALIGNMENT", u"Column alignment:"));
    m_pName->setText(QString::fromStdU16String(m_strName));
    // An index outside the list shows the first entry: a type of 7 appears as "String", and OK
    // then stores 0.
    m_pType->setCurrentIndex(m_nType >= 0 && m_nType < 4 ? m_nType : 0);
    m_pAlignment->setCurrentIndex(m_nAlignment >= 0 && m_nAlignment < 3 ? m_nAlignment : 0);
    m_pName->selectAll();
    m_pName->setFocus(Qt::OtherFocusReason);
    return false;
}

void CChangeColumnSettings::OnOK()
{
    // This class writes the members only here, after which the base class closes the dialog.
    m_strName = m_pName->text().toStdU16String();
    m_nType = m_pType->currentIndex();
    m_nAlignment = m_pAlignment->currentIndex();
    CDialog::OnOK();
}
