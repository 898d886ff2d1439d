/*
 * Asks for the two ends of an address range and can write a range as text. OnInitDialog puts this
 * host's address into both controls; OnOK reads them back and puts them in order. Only OnOK copies
 * what was typed, so m_nFirst and m_nLast hold the chosen range only after IDOK. MakeRangeText is
 * separate and works on the numbers it is given.
 */
#include "mainframe/ui/IPAddressRange.h"

#include "base/Strings.h"
#include "mainframe/ui/IPAddressCtrl.h"
#include "mainframe/ui/UserPrompts.h"
#include "platform/LocalHost.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <utility>

IMPLEMENT_DYNAMIC(CIPAddressRange, CDialog)

std::function<bool(uint32_t&)> CIPAddressRange::s_hostAddressLookup;

namespace
{
WString DottedAddress(uint32_t address)
{
    WString text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        if (shift != 24)
            text += u'.';
        text += UIntToStr((address >> shift) & 0xFF);
    }
    return text;
}
} // namespace

CIPAddressRange::CIPAddressRange(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CIPAddressRange"));
    SetPlacementKey(u"IDD_IP_ADDRESS_RANGE");
    setWindowTitle(QStringLiteral("IP Address Range"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QGridLayout(this);
    m_pSpecify =
        new QLabel(QStringLiteral("Specify a range of IP addresses to scan for shares:"), this);
    m_pSpecify->setObjectName(QStringLiteral("1155"));
    m_pFirstLabel = new QLabel(QStringLiteral("First address:"), this);
    m_pFirstLabel->setObjectName(QStringLiteral("1156"));
    m_pFirst = new CIPAddressCtrl(this);
    m_pFirst->setObjectName(QStringLiteral("1154"));
    m_pFirstLabel->setBuddy(m_pFirst);
    m_pLastLabel = new QLabel(QStringLiteral("Last address:"), this);
    m_pLastLabel->setObjectName(QStringLiteral("1157"));
    m_pLast = new CIPAddressCtrl(this);
    m_pLast->setObjectName(QStringLiteral("1158"));
    m_pLastLabel->setBuddy(m_pLast);
    layout->addWidget(m_pSpecify, 0, 0, 1, 2);
    layout->addWidget(m_pFirstLabel, 1, 0);
    layout->addWidget(m_pFirst, 1, 1);
    layout->addWidget(m_pLastLabel, 2, 0);
    layout->addWidget(m_pLast, 2, 1);
    layout->setColumnStretch(1, 1);
    // The empty row 3 takes the spare height, so the buttons stay at the bottom when the dialog
    // grows.
    layout->setRowStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddPromptButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons, 4, 0, 1, 2);
    resize(360, 150);
}

CIPAddressRange::~CIPAddressRange() = default;

WString CIPAddressRange::MakeRangeText(uint32_t first, uint32_t last)
{
    return u"\\\\[" + DottedAddress(first) + u"-" + DottedAddress(last) + u"]";
}

bool CIPAddressRange::OnInitDialog()
{
    TranslatePromptText(this, u"IDD_IP_ADDRESS_RANGE");
    TranslatePromptText(m_pSpecify, u"IDD_IP_ADDRESS_RANGE_STC_SPECIFY_RANGE");
    TranslatePromptText(m_pFirstLabel, u"IDD_IP_ADDRESS_RANGE_STC_FIRST_ADDRESS");
    TranslatePromptText(m_pLastLabel, u"IDD_IP_ADDRESS_RANGE_STC_LAST_ADDRESS");
    TranslatePromptText(m_pOk, u"IDD_IP_ADDRESS_RANGE_BTN_OK");
    TranslatePromptText(m_pCancel, u"IDD_IP_ADDRESS_RANGE_BTN_CANCEL");
    // Values set before the dialog runs are dropped here, so it does not reopen on an earlier
    // range.
    m_nFirst = m_nLast = 0;
    uint32_t address = 0;
    const bool found =
        s_hostAddressLookup ? s_hostAddressLookup(address) : GetFirstHostAddress(address);
    // The address counts only when the lookup reports success; otherwise both ends stay 0.0.0.0.
    if (found)
        m_nFirst = m_nLast = address;
    // Both ends start equal, so OK without typing gives a range of one host.
    m_pFirst->SetAddress(m_nFirst);
    m_pLast->SetAddress(m_nLast);
    m_pFirst->setFocus();
    return true;
}

void CIPAddressRange::OnOK()
{
    m_pFirst->GetAddress(m_nFirst);
    m_pLast->GetAddress(m_nLast);
    // The scan walks from the first address up to the last: a range typed
    // the other way round is the same range.
    if (m_nFirst > m_nLast)
        std::swap(m_nFirst, m_nLast);
    EndDialog(IDOK);
}
