// What the e-mail configuration dialog shows and checks, without the
// window: the lists it offers, its values (copied from the settings and
// written back on OK), which controls are enabled, and the checks of OK.
//
//   CEmailsConfigurationModel model(CProgramOptions::GetInstance());
//   model.SetConnectionType(1);             // the port becomes 465
//   WString message;
//   if (model.Validate(message) == CEmailsConfigurationModel::FieldNone)
//       model.SaveTo(CProgramOptions::GetInstance());
#pragma once

#include "platform/WinTypes.h"

#include <vector>

class CProgramOptions;

class CEmailsConfigurationModel
{
public:
    struct Item
    {
        const WChar* text;
        int code;
    };
    struct Encoding
    {
        const WChar* friendlyName;
        const WChar* charset;
    };
    // The bind list's first entry, standing for "any address" (stored empty).
    static constexpr WChar kAnyAddress[] = u"ANY_IP_ADDRESS";
    // What a list shows for a stored code it does not hold.
    static constexpr WChar kUnknownItem[] = u"???";
    static constexpr int kMinPort = 1;
    static constexpr int kMaxPort = 32000;

    // Logon methods (code 0 none ... 5 auto detect), priorities (0 none ...
    // 3 high), connection types (code = position), and the 23 encodings.
    static const std::vector<Item>& GetLogonMethods();
    static const std::vector<Item>& GetPriorities();
    static const std::vector<Item>& GetConnectionTypes();
    static const std::vector<Encoding>& GetEncodings();
    // "ANY_IP_ADDRESS", then each IPv4 address of this computer.
    static std::vector<WString> GetBindAddresses();

    // The settings' values (all but the composer's DNS lookup).
    explicit CEmailsConfigurationModel(const CProgramOptions& options);

    // The index in its list of the stored logon method or priority; -1
    // when the list has no such code (shown as "???").
    int GetLogonIndex() const { return IndexOf(GetLogonMethods(), m_nAuthenticationMethod); }
    int GetPriorityIndex() const { return IndexOf(GetPriorities(), m_nPriority); }
    // The index of the encoding whose display name is the stored one; -1
    // when none is.
    int GetEncodingIndex() const;
    // The bind address as the list shows it: "ANY_IP_ADDRESS" for empty.
    WString GetBindAddressText() const;

    // User name and password are asked for unless the method is "None".
    bool IsLogonEnabled() const { return GetLogonIndex() != 0; }
    // The DSN options are enabled exactly while DSN is ticked.
    bool AreDsnOptionsEnabled() const { return m_bDsn; }

    // The user's choices, with what each one changes besides.
    void SetLogonIndex(int index);
    void SetPriorityIndex(int index);
    // The port becomes 465 for TLS from the start, 587 (submission) for
    // STARTTLS and 25 for plain text.
    void SetConnectionType(int type);
    // Ticking HTML ticks MIME; clearing it changes nothing else.
    void SetHtml(bool html);
    void SetEncodingIndex(int index);
    // "ANY_IP_ADDRESS" means any address.
    void SetBindAddressText(const WString& text);

    enum Field
    {
        FieldNone,
        FieldPort,
        FieldAddress,
        FieldHost,
        FieldUserName,
    };
    // The first field OK refuses, with its message; FieldNone when all pass.
    // `portText` is what the port field holds.
    Field Validate(const WString& portText, WString& message);
    // Writes every value into the settings.
    void SaveTo(CProgramOptions& options) const;

    WString m_strName;
    WString m_strAddress;
    int m_nAuthenticationMethod = 0;
    WString m_strUserName;
    WString m_strPassword;
    WString m_strHost;
    int m_nPort = 587;
    int m_nConnectionType = 2;
    bool m_bAutoDial = false;
    WString m_strBoundIp; // empty: any
    WString m_strEncodingFriendly;
    WString m_strEncodingCharset;
    bool m_bMime = false;
    bool m_bHtml = false;
    int m_nPriority = 0;
    bool m_bDsn = false;
    bool m_bDsnSuccess = false;
    bool m_bDsnFailure = false;
    bool m_bDsnDelay = false;
    bool m_bDsnHeaders = true;
    bool m_bMdn = false;
    // A logon may go over a connection without TLS.
    bool m_bAllowUnencryptedLogon = false;

private:
    static int IndexOf(const std::vector<Item>& items, int code);
};
