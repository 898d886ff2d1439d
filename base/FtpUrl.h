// FTP and HTTP addresses and FTP logins.
//
// Address grammar (the hint the FTP address dialog shows):
//   [&ftp://][user:password@]host[:port][!][/dir]
// The scheme is "ftp://" or "http://" (any case, written back in lower
// case); "!" asks for active-mode transfers. Credentials are looked for only
// before the first '/' after the scheme and end at the last '@' there, so a
// password may hold '@' and a path may hold '@' or ':'. A host in brackets
// ("[::1]") keeps its colons.
//
// Passwords stay in the parsed parts and in built addresses (connecting and
// comparing need them); StripUrlPassword gives the form for anything
// stored, logged or shown as a title, RedactUrlPassword the one for
// messages.
#pragma once

#include "platform/WinTypes.h"

// Splits an address; false for anything that is not an "ftp://" or
// "http://" address, with every output untouched. An empty address empties
// every part but the scheme and answers true. The active flag is set by a
// "!" and never cleared here.
bool SplitUrl(const WString& address, WString& scheme, WString& user, WString& password,
              WString& host, WString& port, WString& path, bool& active);
WString BuildUrl(const WString& scheme, const WString& user, const WString& password,
                 const WString& host, const WString& port, const WString& path, bool active);

// The text with the password of every "scheme://user:password@host/..."
// address in it shown as "***" ("ftp://user:***@host/..."); a text without
// one comes back unchanged. The credentials of an address end at the last
// '@' before the first '/' after "://", as SplitUrl reads them.
WString RedactUrlPassword(const WString& text);
// The same with the ':' and the password taken out ("ftp://user@host/...",
// everything else as written): the form in which an address is stored,
// logged and shown as a title. Settings, results files, the log and window
// titles hold addresses only in this form.
WString StripUrlPassword(const WString& text);

// One FTP login: the whole normalised address (with what it holds of user,
// password, port, mode and path), the user and password to log in with and
// the transfer mode.
struct FtpLoginInfo
{
    WString m_strAddress;
    WString m_strUser;
    WString m_strPassword;
    bool m_bActiveMode = false;

    // Clears the record, then fills it from the address; false (record
    // cleared) when the address does not split.
    bool ParseUrl(const WString& address);
    // The stored address with its user, password and mode replaced by the
    // record's where asked; the stored address as it is when it does not
    // split.
    WString ApplyToUrl(bool useUser, bool usePassword, bool useMode) const;
    // The address to show or log: its password redacted.
    WString GetDisplayAddress() const;
};
