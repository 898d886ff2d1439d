// FTP logins: the passwords of this process, and how an address becomes a
// connection.
//
// Addresses that are kept (tree records, result rows, saved results, log
// lines) hold no password: "ftp://user@host:port/path". The password of a
// login stays in this process's memory, keyed by host (without regard to
// case), port and user. A walk that meets an address whose password it
// does not know asks once per server through the job's login parameter;
// a cancelled prompt is not asked again during that walk (FtpDeclinedLogins)
// and the address yields nothing. Addresses without a user log in as
// "anonymous" and never ask.
#pragma once

#include "base/Types.h"
#include "sources/ftp/FtpConnection.h"

#include <set>
#include <tuple>

class AskLoginPasswordI;
class FtpConnectionHolder;

void RememberFtpPassword(const FtpServerKey& key);
// Fills the key's password when one is kept for its host, port and user.
bool RecallFtpPassword(FtpServerKey& key);
void ForgetFtpPasswords();

// The server key and server path of an address: port 21 when it names
// none, else its number cut to 16 bits (a text that is no number gives
// 65535); the password from the address, else the kept one. An address's
// own password is kept. False for what does not split or names no host.
bool FtpKeyFromAddress(const WString& address, FtpServerKey& key, WString& path);

// The servers whose prompt was cancelled during one walk.
using FtpDeclinedLogins = std::set<std::tuple<WString, uint16_t, WString>>;

// Makes the holder hold a logged-in connection for the key: its own when
// it is for the same login, else a new one (the old one loses a use). On
// a failure the holder keeps what it had.
bool ConnectFtpHolder(FtpConnectionHolder& holder, const FtpServerKey& key, IStopEnum* stop);
// The same from an address, asking the login parameter (may be null) for a
// password that is not known; path receives the address's server path.
bool ConnectFtpAddress(FtpConnectionHolder& holder, const WString& address, AskLoginPasswordI* ask,
                       FtpDeclinedLogins* declined, IStopEnum* stop, WString& path);
