// CIPAddressRange: "IP Address Range", the first and the last address of a
// range of hosts to scan for shares. Both start on this host's own address
// (the lookup the start-up's scan range uses), or 0.0.0.0 when it has none.
// After IDOK the caller reads the two addresses, first <= last.
#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <functional>

class CIPAddressCtrl;
class QLabel;
class QPushButton;

class CIPAddressRange : public CDialog
{
    DECLARE_DYNAMIC(CIPAddressRange)
public:
    explicit CIPAddressRange(QWidget* pParent = nullptr);
    ~CIPAddressRange() override;

    // Host byte order.
    uint32_t m_nFirst = 0;
    uint32_t m_nLast = 0;

    CIPAddressCtrl* GetFirstControl() const { return m_pFirst; }
    CIPAddressCtrl* GetLastControl() const { return m_pLast; }

    // The range text the search takes: two backslashes, then
    // "[first-last]", each address as a.b.c.d.
    static WString MakeRangeText(uint32_t first, uint32_t last);

    // This host's address (GetFirstHostAddress unless replaced, for tests).
    static std::function<bool(uint32_t&)> s_hostAddressLookup;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QLabel* m_pSpecify = nullptr;
    QLabel* m_pFirstLabel = nullptr;
    QLabel* m_pLastLabel = nullptr;
    CIPAddressCtrl* m_pFirst = nullptr;
    CIPAddressCtrl* m_pLast = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
