/*
 * Offers a list of names in an editable combo box and returns its text through m_strChosen, which
 * is both input and result. The caller fills the names and the current choice before the dialog
 * initializes.
 */
#include "viewers/ui/SelectTextFilterDlg.h"

#include "app/core/AppStringTable.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/DialogButtons.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CSelectTextFilterDlg, CDialog)

CSelectTextFilterDlg::CSelectTextFilterDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CSelectTextFilterDlg"));
    setWindowTitle(QStringLiteral("Select Text Filter"));
    auto* layout = new QVBoxLayout(this);
    m_pLabel = new QLabel(QStringLiteral("&Text Filter:"), this);
    m_pCombo = new QComboBox(this);
    m_pCombo->setObjectName(QStringLiteral("filters"));
    m_pCombo->setEditable(true);
    // Typed text is not added to the list when Enter is pressed.
    m_pCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pLabel->setBuddy(m_pCombo);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pCombo);
    const OkCancelButtons buttons = AddOkCancelRow(this, layout, "ok", "cancel");
    m_pOk = buttons.ok;
    m_pCancel = buttons.cancel;
}

bool CSelectTextFilterDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_SET_TEXT_FILTER", windowTitle()));
    m_pOk->setText(Text(u"IDD_SET_TEXT_FILTER_BTN_OK", m_pOk->text()));
    m_pCancel->setText(Text(u"IDD_SET_TEXT_FILTER_BTN_CANCEL", m_pCancel->text()));
    m_pLabel->setText(Text(u"IDD_SET_TEXT_FILTER_STC_TEXT_FILTER", m_pLabel->text()));
    m_pCombo->clear();
    // With no names nothing is selected; otherwise the first is, unless a match is found. Among
    // equal names the last one wins, as the loop runs on.
    int selected = m_filterNames.empty() ? -1 : 0;
    for (size_t i = 0; i < m_filterNames.size(); ++i)
    {
        m_pCombo->addItem(QString::fromStdU16String(m_filterNames[i]));
        if (m_filterNames[i] == m_strChosen)
            selected = int(i);
    }
    m_pCombo->setCurrentIndex(selected);
    // Must follow setCurrentIndex, which overwrites the text. A current name missing from the list
    // is thus still shown.
    m_pCombo->setEditText(QString::fromStdU16String(m_strChosen));
    m_pCombo->setFocus(Qt::OtherFocusReason);
    return true;
}

void CSelectTextFilterDlg::OnOK()
{
    // The text may be empty or match none of the names, so the caller has to cope with both.
    m_strChosen = m_pCombo->currentText().toStdU16String();
    CDialog::OnOK();
}
