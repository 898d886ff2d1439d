// FTP and HTTP addresses and FTP logins.
//
// Address grammar (the hint the FTP address dialog shows):
//   [&ftp://][user:password@]host[:port][!][/dir]
// The scheme is "ftp:" or "http:" (any case, written back in lower case as
// "ftp://"), then one or more separators; "!" asks for active-mode
// transfers. Where credentials end is UrlAuthority's reading, so a password
// may hold '@', '/' or "://", and a path '@' or ':'. A host in brackets
// ("[::1]") keeps its colons.
//
// Passwords stay in the parsed parts and in built addresses (connecting and
// comparing need them); StripUrlPassword gives the form for anything
// stored, logged or shown, RedactUrlPassword the one for messages.
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <vector>

// Splits an address (UrlAuthority); false for anything that is not an
// "ftp:" or "http:" address at the text's start, with every output
// untouched. The scheme comes back as "ftp://" or "http://". An empty
// address empties every part but the scheme and answers true. The active flag is set by a
// "!" and never cleared here.
bool SplitUrl(const WString& address, WString& scheme, WString& user, WString& password,
              WString& host, WString& port, WString& path, bool& active);
WString BuildUrl(const WString& scheme, const WString& user, const WString& password,
                 const WString& host, const WString& port, const WString& path, bool active);

// Where an address's parts lie in a text: the one reading of an address
// that connecting, normalising, stripping, storing and showing all share.
// An address is a scheme, ':' and one or more separators ('/' or '\'):
// "ftp:/h", "FTP:////h", "ftp:\\h" (a scheme the program does not open,
// unlike ftp, http, https and smb, needs "://"); or two or more separators
// where a text or a word begins: "//h/share", "\\h\share". Then come
// [user[:password]@]host[:port][!] and the path. The credentials run from
// `begin` to the '@' at `at` (npos: none), the password from the first ':'
// among them (`colon`, npos: none); the host part from there to `hostEnd`.
// Credentials end at the last '@' before the first separator; when what
// follows that '@' (or, without one, that first part) is no
// "host[:port][!]", the password held a separator (or a "://") and they
// run on to the next part that ends in a host, else to the last '@' seen.
// So every form a parser may read as a login ("DOM;user:pw@host",
// "u:p%40ss@host", "u:pa/ss@host", "u:a://b@host", "u:p@ss@[::1]:21") is
// found.
struct UrlAuthority
{
    size_t scheme = 0;            // where the address begins
    size_t separators = 0;        // the separators after the scheme's ':'
    size_t begin = 0;             // the authority, just after them
    size_t colon = WString::npos;
    size_t at = WString::npos;
    size_t hostEnd = WString::npos; // the separator before the path, or the text's end
};
// The first address that begins at or after `from`; false when none does.
bool FindUrlAuthority(const WString& text, size_t from, UrlAuthority& authority);
// Calls `visit` for every address of the text in order.
void ForEachUrlAuthority(const WString& text, const std::function<void(const UrlAuthority&)>& visit);

// Where the pieces of a ';' list part: every ';' but one inside an
// address's credentials, so "smb://DOM;user@host/share" stays one piece.
std::vector<size_t> FindListSeparators(const WString& list);

// The text with the password of every address in it shown as "***"
// ("ftp://user:***@host/..."); a text without one comes back unchanged.
WString RedactUrlPassword(const WString& text);
// The same with the ':' and the password taken out ("ftp://user@host/...",
// everything else as written): the form in which an address is stored,
// logged and shown. Settings, results files, the log, window titles and
// every field, bar and message box hold addresses only in this form.
WString StripUrlPassword(const WString& text);

// The passwords typed this run stay in memory (never on screen or disk)
// for the connections: the text's addresses that hold a password are
// remembered by scheme, user, host and port, and the answer is the text
// with the remembered password put back into every address that names a
// user but holds none. So an address shown stripped, taken back from a
// field, still connects:
//   RecallUrlPasswords(u"ftp://alice:S3cret@h/")      // remembered
//   RecallUrlPasswords(u"ftp://alice@h/pub") == u"ftp://alice:S3cret@h/pub"
WString RecallUrlPasswords(const WString& text);
// Forgets and wipes every remembered password.
void ForgetUrlPasswords();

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
