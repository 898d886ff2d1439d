/*
 * Moves the mail settings from CProgramOptions into editable members and back, translating between
 * stored codes and list positions on the way. The constructor copies the values in, the index
 * getters find the list entry for a code or name, and the setters turn a chosen index back into
 * what is stored. Validate reads the port from its text into m_nPort, so it must run before SaveTo
 * for a typed port to be saved.
 */
#include "email/EmailsConfigurationModel.h"

#include "app/core/ProgramOptions.h"
#include "base/Strings.h"
#include "platform/InterfaceAddresses.h"

#include <cstdio>

// The codes, not the positions, go into the settings, so changing an entry's code would change the
// meaning of settings already saved. Validate also relies on the codes 0 and 4 here, and
// IsLogonEnabled on "None" being first.
const std::vector<CEmailsConfigurationModel::Item>& CEmailsConfigurationModel::GetLogonMethods()
{
    static const std::vector<Item> items = {{u"None", 0},       {u"CRAM MD5", 1},
                                            {u"AUTH LOGIN", 2}, {u"AUTH PLAIN", 3},
                                            {u"NTLM", 4},       {u"Auto Detect", 5}};
    return items;
}

const std::vector<CEmailsConfigurationModel::Item>& CEmailsConfigurationModel::GetPriorities()
{
    static const std::vector<Item> items = {
        {u"None Defined", 0}, {u"Low", 1}, {u"Normal", 2}, {u"High", 3}};
    return items;
}

// SetConnectionType compares against the codes 1 and 2 to choose the port, so both must change
// together.
const std::vector<CEmailsConfigurationModel::Item>& CEmailsConfigurationModel::GetConnectionTypes()
{
    // The second is TLS from the first byte (SMTPS, usually port 465).
    static const std::vector<Item> items = {
        {u"Plain Text", 0}, {u"TLS from the start (SMTPS)", 1}, {u"STARTTLS", 2}};
    return items;
}

// The friendly name is also the key by which GetEncodingIndex finds a stored encoding again:
// renaming an entry makes settings saved under the old name come back as -1.
const std::vector<CEmailsConfigurationModel::Encoding>& CEmailsConfigurationModel::GetEncodings()
{
    static const std::vector<Encoding> encodings = {
        {u"Arabic (Windows)", u"windows-1256"},
        {u"Baltic (Windows)", u"windows-1257"},
        {u"Central European (ISO)", u"iso-8859-2"},
        {u"Central European (Windows)", u"windows-1250"},
        {u"Chinese Simplified (GB2312)", u"gb2312"},
        {u"Chinese Simplified (HZ)", u"hz-gb-2312"},
        {u"Chinese Traditional (Big5)", u"big5"},
        {u"Cyrilic (KOI8-R)", u"koi8-r"},
        {u"Cyrillic (Windows)", u"windows-1251"},
        {u"Greek (Windows)", u"windows-1253"},
        {u"Hebrew (Windows)", u"windows-1255"},
        {u"Japanese (JIS)", u"iso-2022-jp"},
        {u"Korean", u"ks_c_5601"},
        {u"Korean (EUC)", u"euc-kr"},
        {u"Latin 9 (ISO)", u"iso-8859-15"},
        {u"Thai (Windows)", u"windows-874"},
        {u"Turkish (Windows)", u"windows-1254"},
        {u"Unicode (UTF-7)", u"utf-7"},
        {u"Unicode (UTF-8)", u"utf-8"},
        {u"Vietnamese (Windows)", u"windows-1258"},
        {u"Turkish (Windows)", u"windows-1254"},
        {u"Western European (ISO)", u"iso-8859-1"},
        {u"Western European (Windows)", u"windows-1252"},
    };
    return encodings;
}

std::vector<WString> CEmailsConfigurationModel::GetBindAddresses()
{
    std::vector<WString> list = {kAnyAddress};
    for (const uint32_t address : GetInterfaceIPv4Addresses())
    {
        char text[32];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255,
                      (address >> 8) & 255, address & 255);
        list.push_back(AsciiToWide(text));
    }
    return list;
}

// Codes are copied as they are, so an unknown one survives to SaveTo unless a setter replaces it.
// The casts keep the bits: 0xFFFFFFFF becomes -1 here and is written back as 0xFFFFFFFF.
CEmailsConfigurationModel::CEmailsConfigurationModel(const CProgramOptions& o)
    : m_strName(o.m_strEmailsConfigName), m_strAddress(o.m_strEmailsConfigAddress),
      m_nAuthenticationMethod(int(o.m_nEmailsConfigAuthenticationMethod)),
      m_strUserName(o.m_strEmailsConfigUserName), m_strPassword(o.m_strEmailsConfigPassword),
      m_strHost(o.m_strEmailsConfigHost), m_nPort(int(o.m_nEmailsConfigPort)),
      m_nConnectionType(int(o.m_nEmailsConfigConnectionType)),
      m_bAutoDial(o.m_bEmailsConfigAutoDial != 0), m_strBoundIp(o.m_strEmailsConfigBoundIp),
      m_strEncodingFriendly(o.m_strEmailsConfigEncodingFriendly),
      m_strEncodingCharset(o.m_strEmailsConfigEncodingCharset),
      m_bMime(o.m_bEmailsConfigMime != 0), m_bHtml(o.m_bEmailsConfigHtml != 0),
      m_nPriority(int(o.m_nEmailsConfigPriority)), m_bDsn(o.m_bEmailsConfigDsn != 0),
      m_bDsnSuccess(o.m_bEmailsConfigDsnSuccess != 0),
      m_bDsnFailure(o.m_bEmailsConfigDsnFailure != 0),
      m_bDsnDelay(o.m_bEmailsConfigDsnDelay != 0), m_bDsnHeaders(o.m_bEmailsConfigDsnHeaders != 0),
      m_bMdn(o.m_bEmailsConfigMdn != 0),
      m_bAllowUnencryptedLogon(o.m_bEmailsConfigAllowUnencryptedLogon != 0)
{
}

int CEmailsConfigurationModel::IndexOf(const std::vector<Item>& items, int code)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].code == code)
            return int(i);
    return -1;
}

int CEmailsConfigurationModel::GetEncodingIndex() const
{
    const std::vector<Encoding>& encodings = GetEncodings();
    for (size_t i = 0; i < encodings.size(); ++i)
        if (m_strEncodingFriendly == encodings[i].friendlyName)
            return int(i);
    return -1;
}

WString CEmailsConfigurationModel::GetBindAddressText() const
{
    return m_strBoundIp.empty() ? WString(kAnyAddress) : m_strBoundIp;
}

void CEmailsConfigurationModel::SetLogonIndex(int index)
{
    const std::vector<Item>& items = GetLogonMethods();
    // No selection (the "???" of an unknown code) stores 0.
    m_nAuthenticationMethod = index >= 0 && index < int(items.size()) ? items[size_t(index)].code : 0;
}

void CEmailsConfigurationModel::SetPriorityIndex(int index)
{
    const std::vector<Item>& items = GetPriorities();
    // An index outside the list, such as the -1 of no selection, stores 0 ("None Defined"); index
    // 3 stores 3.
    m_nPriority = index >= 0 && index < int(items.size()) ? items[size_t(index)].code : 0;
}

void CEmailsConfigurationModel::SetConnectionType(int type)
{
    m_nConnectionType = type;
    // Overwrites whatever port was set before, even when the type stays the same; a type other
    // than 1 or 2 gets 25.
    m_nPort = type == 1 ? 465 : type == 2 ? 587 : 25;
}

void CEmailsConfigurationModel::SetHtml(bool html)
{
    m_bHtml = html;
    if (html)
        m_bMime = true;
}

void CEmailsConfigurationModel::SetEncodingIndex(int index)
{
    const std::vector<Encoding>& encodings = GetEncodings();
    // Without a valid selection the old name and charset both stay, so a stored encoding missing
    // from the list is not lost.
    if (index < 0 || index >= int(encodings.size()))
        return;
    m_strEncodingFriendly = encodings[size_t(index)].friendlyName;
    m_strEncodingCharset = encodings[size_t(index)].charset;
}

void CEmailsConfigurationModel::SetBindAddressText(const WString& text)
{
    m_strBoundIp = text == kAnyAddress ? WString() : text;
}

// The checks run in the order port, address, host, user name and stop at the first failure, so the
// message names one problem at a time. An accepted port is already stored when a later check
// fails.
CEmailsConfigurationModel::Field CEmailsConfigurationModel::Validate(const WString& portText,
                                                                     WString& message)
{
    WString port = portText;
    TrimBlanks(port);
    // At most nine digits keep the value within an int (999999999 fits), so a longer text cannot
    // overflow into the valid range. Empty or non-digit text gives -1, which the range check below
    // refuses: " 587 " is trimmed and passes, "-5" does not.
    bool digits = !port.empty() && port.size() <= 9;
    for (const WChar c : port)
        digits = digits && c >= u'0' && c <= u'9';
    const int value = digits ? int(StrToUInt(port)) : -1;
    if (value < kMinPort || value > kMaxPort)
    {
        message = u"Enter an integer between " + IntToStr(kMinPort) + u" and " +
                  IntToStr(kMaxPort) + u".";
        return FieldPort;
    }
    m_nPort = value;
    if (m_strAddress.empty())
    {
        message = u"Please specify a valid email address";
        return FieldAddress;
    }
    if (m_strHost.empty())
    {
        message = u"Please specify a valid SMTP host";
        return FieldHost;
    }
    // Methods 0 ("None") and 4 ("NTLM") do without a user name; a code outside the list needs one.
    if (m_nAuthenticationMethod != 0 && m_nAuthenticationMethod != 4 && m_strUserName.empty())
    {
        message = u"Please specify a valid username";
        return FieldUserName;
    }
    message.clear();
    return FieldNone;
}

void CEmailsConfigurationModel::SaveTo(CProgramOptions& o) const
{
    o.m_strEmailsConfigName = m_strName;
    o.m_strEmailsConfigAddress = m_strAddress;
    o.m_nEmailsConfigAuthenticationMethod = uint32_t(m_nAuthenticationMethod);
    o.m_strEmailsConfigUserName = m_strUserName;
    o.m_strEmailsConfigPassword = m_strPassword;
    o.m_strEmailsConfigHost = m_strHost;
    o.m_nEmailsConfigPort = uint32_t(m_nPort);
    o.m_nEmailsConfigConnectionType = uint32_t(m_nConnectionType);
    o.m_bEmailsConfigAutoDial = m_bAutoDial ? 1 : 0;
    // m_strBoundIp is public and may hold the list text itself; this keeps that text out of the
    // settings.
    o.m_strEmailsConfigBoundIp = m_strBoundIp == kAnyAddress ? WString() : m_strBoundIp;
    o.m_strEmailsConfigEncodingFriendly = m_strEncodingFriendly;
    o.m_strEmailsConfigEncodingCharset = m_strEncodingCharset;
    o.m_bEmailsConfigMime = m_bMime ? 1 : 0;
    o.m_bEmailsConfigHtml = m_bHtml ? 1 : 0;
    o.m_nEmailsConfigPriority = uint32_t(m_nPriority);
    o.m_bEmailsConfigDsn = m_bDsn ? 1 : 0;
    o.m_bEmailsConfigDsnSuccess = m_bDsnSuccess ? 1 : 0;
    o.m_bEmailsConfigDsnFailure = m_bDsnFailure ? 1 : 0;
    o.m_bEmailsConfigDsnDelay = m_bDsnDelay ? 1 : 0;
    o.m_bEmailsConfigDsnHeaders = m_bDsnHeaders ? 1 : 0;
    o.m_bEmailsConfigMdn = m_bMdn ? 1 : 0;
    o.m_bEmailsConfigAllowUnencryptedLogon = m_bAllowUnencryptedLogon ? 1 : 0;
}
