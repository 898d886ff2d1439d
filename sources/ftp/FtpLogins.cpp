/*
 * Keeps the process's FTP passwords in one map, turns addresses into server keys and puts
 * logged-in connections into holders. FtpKeyFromAddress both feeds the map, from an address with
 * its own password, and reads it, for a user without one. ConnectFtpAddress builds on that: if the
 * map has no password it looks at the holder's present connection, then prompts. The mutex covers
 * only the map accesses and is not held while connecting or prompting.
 */
#include "sources/ftp/FtpLogins.h"

#include "base/FtpUrl.h"
#include "base/Strings.h"
#include "kestrin/core/ParamsHolder.h"
#include "platform/SecretText.h"
#include "sources/ftp/FtpConnectionHolder.h"

#include <map>
#include <memory>
#include <mutex>

namespace
{
using LoginId = std::tuple<WString, uint16_t, WString>;

std::mutex g_lock;

std::map<LoginId, WString>& Passwords()
{
    static std::map<LoginId, WString> passwords;
    return passwords;
}

LoginId IdOf(const FtpServerKey& key)
{
    WString host = key.host;
    MakeLower(host);
    return {host, key.port, key.user};
}

// The address a prompt names: scheme, user, host and port, no password.
WString PromptText(const FtpServerKey& key)
{
    return u"ftp://" + key.user + u"@" + key.host + u":" + UIntToStr(key.port);
}
} // namespace

void RememberFtpPassword(const FtpServerKey& key)
{
    if (key.user.empty() || key.password.empty())
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    WString& kept = Passwords()[IdOf(key)];
    // The old password is overwritten first, because the assignment may free or reuse its buffer
    // without clearing it.
    WipeSecret(kept);
    kept = key.password;
}

bool RecallFtpPassword(FtpServerKey& key)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = Passwords().find(IdOf(key));
    if (it == Passwords().end())
        return false;
    key.password = it->second;
    return true;
}

void ForgetFtpPasswords()
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto& entry : Passwords())
        WipeSecret(entry.second);
    Passwords().clear();
}

bool FtpKeyFromAddress(const WString& address, FtpServerKey& key, WString& path)
{
    WString scheme, user, password, host, port, serverPath;
    bool active = false;
    WString normalised = address;
    ReplaceChar(normalised, u'\\', u'/');
    if (!SplitUrl(normalised, scheme, user, password, host, port, serverPath, active) ||
        scheme != u"ftp://" || host.empty())
    {
        WipeSecret(password);
        return false;
    }
    key = FtpServerKey();
    key.host = host;
    // The mask keeps the low 16 bits, so a port of 65557 ends up as 21.
    key.port = port.empty() ? uint16_t(21) : uint16_t(StrToUInt(port) & 0xFFFF);
    key.user = user;
    key.password = password;
    key.active = active;
    WipeSecret(password);
    // A miss in the map is no failure here: the key goes back with an empty password, which
    // ConnectFtpAddress takes as its cue to look further.
    if (!key.password.empty())
        RememberFtpPassword(key);
    else if (!key.user.empty())
        RecallFtpPassword(key);
    path = serverPath;
    return true;
}

bool ConnectFtpHolder(FtpConnectionHolder& holder, const FtpServerKey& key, IStopEnum* stop)
{
    const FtpConnection* own = holder.GetConnection();
    if (own && own->GetKey().SameLogin(key))
        return true;
    auto connection = std::make_unique<FtpConnection>(key);
    if (!connection->Connect(stop))
        return false;
    // The new holder starts at a count of 1, the assignment makes it 2, and the end of the
    // temporary brings it back to 1. This runs only after Connect succeeded, so the old connection
    // is not given up for a failed one.
    holder = FtpConnectionHolder(key.host, connection.release());
    return true;
}

bool ConnectFtpAddress(FtpConnectionHolder& holder, const WString& address, AskLoginPasswordI* ask,
                       FtpDeclinedLogins* declined, IStopEnum* stop, WString& path)
{
    FtpServerKey key;
    if (!FtpKeyFromAddress(address, key, path))
        return false;
    if (!key.user.empty() && key.password.empty())
    {
        // A connection of the holder's for this very login already knows it.
        if (const FtpConnection* own = holder.GetConnection())
        {
            FtpServerKey known = own->GetKey();
            // The password is left out of the comparison because the key has none yet; the host is
            // matched without case, as in IdOf.
            if (known.port == key.port && known.active == key.active && known.user == key.user &&
                CompareNoCase(known.host, key.host) == 0)
                return true;
        }
        LoginId id = IdOf(key);
        if (!ask || (declined && declined->count(id)))
            return false;
        ask->SetResourceText(PromptText(key));
        ask->SetUserName(key.user);
        ask->SetPassword(WString());
        if (!ask->ShowDialog())
        {
            // The id leaves out the active flag, so one cancel covers addresses that differ only
            // in that.
            if (declined)
                declined->insert(std::move(id));
            return false;
        }
        key.password = ask->GetPassword();
        // Clears the parameter's copy, so the typed password does not stay in it after this
        // prompt.
        ask->SetPassword(WString());
        if (!ConnectFtpHolder(holder, key, stop))
            return false;
        // Kept only after the login worked, so a mistyped password does not enter the map from
        // here.
        RememberFtpPassword(key);
        return true;
    }
    return ConnectFtpHolder(holder, key, stop);
}
