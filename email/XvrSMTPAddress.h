// One mail address: a display name and the address itself.
//
//   CXvrSMTPAddress a = CXvrSMTPAddress::Parse(u"\"Doe, Ann\" <ann@example.org>");
//   a.GetRegularFormat()                       // "\"Doe, Ann\" <ann@example.org>"
//   CXvrSMTPAddress::ParseMultiple(u"a@x; Bob <b@y>, c@z")   // three addresses
//
// Control characters (a CR or LF above all) never survive parsing, so an
// address can neither start a header line nor a command of its own.
#pragma once

#include "platform/WinTypes.h"

#include <vector>

class CXvrSMTPAddress
{
public:
    CXvrSMTPAddress() = default;
    explicit CXvrSMTPAddress(const WString& address);
    CXvrSMTPAddress(const WString& friendlyName, const WString& address);

    // "Name <address>", "<address>", "address" or "address (Name)"; the name
    // may be quoted. Empty when nothing is there.
    static CXvrSMTPAddress Parse(const WString& text);
    // Addresses separated by "," or ";" outside quotes and angle brackets;
    // empty pieces are skipped.
    static std::vector<CXvrSMTPAddress> ParseMultiple(const WString& text);

    // "Name <address>" (the name quoted when it holds special characters),
    // or the address alone without a name.
    WString GetRegularFormat() const;
    bool IsEmpty() const { return m_sEmailAddress.empty(); }

    WString m_sFriendlyName;
    WString m_sEmailAddress;
};
