/*
 * Shows a question with a check box and two buttons whose labels depend on the mode. The public
 * members are both input and output: OnInitDialog copies them into the widgets, so they must be
 * set before DoModal, and OnOK writes the box's state back. The results are the same in both
 * modes, so Yes ends with IDOK and No with IDCANCEL.
 */
#include "mainframe/ui/MsgWithCheckBoxDlg.h"

#include "app/core/AppStringTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CMsgWithCheckBoxDlg, CDialog)

namespace
{
// An empty string from the table counts as missing and gives the fallback, so a button is not left
// blank for want of a translation.
QString StringById(uint32_t id, const WChar* key, const WChar* fallback)
{
    const WString text = CAppStringTable::GetInstance().GetString(id, key);
    return QString::fromStdU16String(text.empty() ? WString(fallback) : text);
}
} // namespace

// The labels given here are provisional; OnInitDialog sets them again once the mode is known.
CMsgWithCheckBoxDlg::CMsgWithCheckBoxDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CMsgWithCheckBoxDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_pPicture = new QLabel(this);
    m_pPicture->setObjectName(QStringLiteral("1263"));
    m_pPicture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    m_pPicture->setAlignment(Qt::AlignTop);
    row->addWidget(m_pPicture);
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("1093"));
    m_pText->setWordWrap(true);
    // The question is shown as written, never as markup.
    m_pText->setTextFormat(Qt::PlainText);
    row->addWidget(m_pText, 1);
    layout->addLayout(row);
    m_pCheck = new QCheckBox(QStringLiteral("Always show this message"), this);
    m_pCheck->setObjectName(QStringLiteral("1135"));
    // The box as wide as its text, however wide a long message makes the
    // dialog: a click beside the text is no click on it.
    layout->addWidget(m_pCheck, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pFirst = new QPushButton(QStringLiteral("Ok"), this);
    m_pFirst->setObjectName(QStringLiteral("1"));
    m_pFirst->setDefault(true);
    m_pSecond = new QPushButton(QStringLiteral("Cancel"), this);
    m_pSecond->setObjectName(QStringLiteral("2"));
    // Keeps Enter on the first button instead of letting the second become the default when it has
    // the focus.
    m_pSecond->setAutoDefault(false);
    buttons->addWidget(m_pFirst);
    buttons->addWidget(m_pSecond);
    layout->addLayout(buttons);
    connect(m_pFirst, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pSecond, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool CMsgWithCheckBoxDlg::OnInitDialog()
{
    setWindowTitle(QString::fromStdU16String(m_strCaption));
    if (m_bYesNo)
    {
        m_pFirst->setText(StringById(805, u"IDS_YES", u"Yes"));
        m_pSecond->setText(StringById(806, u"IDS_NO", u"No"));
    }
    else
    {
        m_pFirst->setText(StringById(807, u"IDS_OK", u"Ok"));
        m_pSecond->setText(StringById(808, u"IDS_CANCEL", u"Cancel"));
    }
    m_pCheck->setText(QString::fromStdU16String(CAppStringTable::GetInstance().GetStringDef(
        u"IDD_MSG_WITH_CHECKBOX_CHK_ALWAYS_SHOW_MESSAGE", u"Always show this message")));
    m_pCheck->setChecked(m_bAlwaysShow);
    m_pText->setText(QString::fromStdU16String(m_strText));
    // A long message wraps at a readable width and the box grows to show it
    // whole, not a few clipped lines.
    m_pText->setMinimumWidth(m_pText->fontMetrics().averageCharWidth() * 60);
    // The layout must take in the new texts and minimum width first, or adjustSize could work from
    // outdated size hints.
    layout()->activate();
    adjustSize();
    m_pFirst->setFocus(Qt::OtherFocusReason);
    // The focus was set above, and false says so by the MFC convention.
    return false;
}

void CMsgWithCheckBoxDlg::OnOK()
{
    // Read before the base class ends the dialog, so the flag is current when DoModal returns.
    m_bAlwaysShow = m_pCheck->isChecked();
    CDialog::OnOK();
}
