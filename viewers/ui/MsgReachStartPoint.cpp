/*
 * Builds a small modal notice whose check box carries a flag in and out. The flag goes into the
 * box when the dialog initializes and comes back just before OK ends it, so the caller can set it
 * after construction.
 */
#include "viewers/ui/MsgReachStartPoint.h"

#include "app/core/AppStringTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CMsgReachStartPoint, CDialog)

CMsgReachStartPoint::CMsgReachStartPoint(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CMsgReachStartPoint"));
    auto& strings = CAppStringTable::GetInstance();
    auto text = [&](const WChar* key, const WChar* def)
    { return QString::fromStdU16String(strings.GetStringDef(key, def)); };
    setWindowTitle(text(u"IDD_REACHED_STARTING_POINT_OF_SEARCH", u"Varkel"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    row->addWidget(picture);
    auto* message = new QLabel(text(u"IDD_REACHED_STARTING_POINT_OF_SEARCH_STC_REACHED_START_POINT",
                                    u"Find reached the starting point of the search."),
                               this);
    message->setObjectName(QStringLiteral("message"));
    row->addWidget(message, 1);
    layout->addLayout(row);
    m_pCheck = new QCheckBox(text(u"IDD_REACHED_STARTING_POINT_OF_SEARCH_CHK_ALWAYS_SHOW_MESSAGE",
                                  u"Always show this message"),
                             this);
    m_pCheck->setObjectName(QStringLiteral("alwaysShow"));
    layout->addWidget(m_pCheck);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Replaces the caption Qt gives its standard button with the one from the string table.
    buttons->button(QDialogButtonBox::Ok)
        ->setText(text(u"IDD_REACHED_STARTING_POINT_OF_SEARCH_BTN_OK", u"OK"));
    // Routed through OnOK, which saves the box's state; connecting straight to accept() would lose
    // it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    layout->addWidget(buttons);
}

bool CMsgReachStartPoint::OnInitDialog()
{
    // Done here and not in the constructor, where the caller has not yet had a chance to set the
    // flag.
    m_pCheck->setChecked(m_bAlwaysShow);
    return true;
}

void CMsgReachStartPoint::OnOK()
{
    // Leaving the dialog without OK keeps the flag as the caller set it.
    m_bAlwaysShow = m_pCheck->isChecked();
    CDialog::OnOK();
}
