/*
 * Gives each thread the libsmbclient context and typed credentials its SMB calls use.
 * CurrentSmbSession picks the session, Context builds the library context on first use, and
 * libsmbclient calls back into AuthData when it needs a login. SetSmbCredentials and
 * GetSmbCredentialUser turn an address into a server key with SmbServerOfUrl, the same lower-case
 * form AuthData looks up. SmbLibraryLock is not recursive, so Context, SetCredentials and the
 * session's destructor, which take it themselves, must not be called with it held.
 */
#include "platform/SmbSession.h"

#include "platform/SecretText.h"

#include "platform/SmbLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace
{
thread_local std::shared_ptr<SmbSession> t_ownSession;
// Null unless a ScopedSmbSession is open on this thread; it takes precedence over t_ownSession.
thread_local std::shared_ptr<SmbSession> t_scopedSession;

void CopyOut(char* target, int size, const std::string& text)
{
    if (!target || size <= 0)
        return;
    // Cuts text that does not fit and still ends the buffer with a zero byte.
    std::snprintf(target, size_t(size), "%s", text.c_str());
}

char LowerAscii(char c)
{
    // Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name stay as they
    // are.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
} // namespace

std::string SmbServerOfUrl(const std::string& url)
{
    constexpr size_t kSchemeLength = 6; // "smb://"
    if (url.size() < kSchemeLength || strncasecmp(url.c_str(), "smb://", kSchemeLength) != 0)
        return {};
    std::string rest = url.substr(kSchemeLength);
    rest = rest.substr(0, rest.find('/'));
    // The last '@' ends the user part, so one inside a password does no harm: "me:p@w@NAS:445"
    // leaves "NAS:445", which becomes "nas".
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest.erase(0, at + 1);
    std::string host;
    if (!rest.empty() && rest[0] == '[')
    {
        // The colons of an IPv6 address are not port separators, so the brackets bound the host:
        // in "[fe80::1]:445" the ']' is at 8, and 7 characters from position 1 give "fe80::1".
        const size_t close = rest.find(']');
        host = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    else
        host = rest.substr(0, rest.find(':'));
    for (char& c : host)
        c = LowerAscii(c);
    return host;
}

SmbSession::SmbSession() = default;

_SMBCCTX* SmbSession::Context() const
{
    if (!m_madeContext)
    {
        // Set before the attempt, so a failure is remembered: later calls return null instead of
        // trying again.
        m_madeContext = true;
        MakeContext();
    }
    return m_ctx;
}

void SmbSession::MakeContext() const
{
    const SmbApi* smb = LoadSmbApi();
    if (!smb)
        return;
    std::lock_guard<std::mutex> lock(SmbLibraryLock());
    SMBCCTX* ctx = smb->smbc_new_context();
    if (!ctx)
        return;
    // Nothing is taken from or written to a Kerberos or winbind credential
    // cache: a walk uses what was typed for it, or connects anonymously.
    smb->smbc_setOptionUseKerberos(ctx, 0);
    smb->smbc_setOptionFallbackAfterKerberos(ctx, 1);
    smb->smbc_setOptionUseCCache(ctx, 0);
    smb->smbc_setOptionNoAutoAnonymousLogin(ctx, 1);
    smb->smbc_setOptionDebugToStderr(ctx, 1);
    smb->smbc_setDebug(ctx, 0);
    // The context keeps a raw pointer to this session for AuthData, so it must not outlive the
    // session; the destructor frees it.
    smb->smbc_setOptionUserData(ctx, const_cast<SmbSession*>(this));
    smb->smbc_setFunctionAuthDataWithContext(ctx, &SmbSession::AuthData);
    if (!smb->smbc_init_context(ctx))
    {
        smb->smbc_free_context(ctx, 1);
        return;
    }
    // Stored only after initialisation succeeded, so a non-null m_ctx is ready for use.
    m_ctx = ctx;
}

SmbSession::~SmbSession()
{
    WipeCredentials();
    if (!m_ctx)
        return;
    std::lock_guard<std::mutex> lock(SmbLibraryLock());
    LoadSmbApi()->smbc_free_context(m_ctx, 1);
}

void SmbSession::AuthData(SMBCCTX* ctx, const char* server, const char*, char* workgroup,
                          int workgroupSize, char* user, int userSize, char* password,
                          int passwordSize)
{
    // Anonymous unless credentials were typed for the server: an empty user
    // name and password.
    CopyOut(user, userSize, {});
    CopyOut(password, passwordSize, {});
    const auto* self = static_cast<const SmbSession*>(LoadSmbApi()->smbc_getOptionUserData(ctx));
    // Returning early from here on leaves the anonymous login set above in place.
    if (!self || !server)
        return;
    std::string key = server;
    // The stored keys are lower-case, and the library may pass the name in another case.
    for (char& c : key)
        c = LowerAscii(c);
    const auto it = self->m_credentials.find(key);
    if (it == self->m_credentials.end() || !it->second.hasUser)
        return;
    // Without a typed domain the workgroup buffer keeps what it held on entry.
    if (!it->second.domain.empty())
        CopyOut(workgroup, workgroupSize, it->second.domain);
    CopyOut(user, userSize, it->second.user);
    CopyOut(password, passwordSize, it->second.password);
}

void SmbSession::SetCredentials(const std::string& server, const std::string* user,
                                const std::string& password)
{
    Credentials& c = m_credentials[server];
    // Wiped before the new value is assigned, since assignment may release the old buffer with its
    // bytes intact.
    WipeSecret(c.password);
    c.hasUser = user != nullptr;
    c.domain.clear();
    c.user.clear();
    if (user)
    {
        // Only the first separator splits: "DOM/me" gives domain "DOM" and user "me".
        const size_t split = user->find_first_of("\\/");
        if (split == std::string::npos)
            c.user = *user;
        else
        {
            c.domain = user->substr(0, split);
            c.user = user->substr(split + 1);
        }
    }
    c.password = password;
    // Idle connections made before keep the credentials they were made with;
    // dropping them lets the next call connect with the new ones.
    if (m_ctx)
    {
        std::lock_guard<std::mutex> lock(SmbLibraryLock());
        LoadSmbApi()->smbc_getFunctionPurgeCachedServers(m_ctx)(m_ctx);
    }
}

bool SmbSession::GetUser(const std::string& server, std::string& user) const
{
    const auto it = m_credentials.find(server);
    if (it == m_credentials.end() || !it->second.hasUser)
        return false;
    // The domain is joined with a backslash even when it was typed with a slash.
    user = it->second.domain.empty() ? it->second.user : it->second.domain + "\\" + it->second.user;
    return true;
}

void SmbSession::WipeCredentials()
{
    for (auto& [server, c] : m_credentials)
    {
        WipeSecret(c.password);
        WipeSecret(c.user);
        WipeSecret(c.domain);
    }
    m_credentials.clear();
}

ScopedSmbSession::ScopedSmbSession()
    : m_session(std::make_shared<SmbSession>()), m_previous(t_scopedSession)
{
    // Scopes nest by remembering the session before them, so they must end in reverse order on the
    // thread that opened them.
    t_scopedSession = m_session;
}

ScopedSmbSession::~ScopedSmbSession()
{
    // An open listing or file may keep the session alive past this scope, so the secrets are wiped
    // now rather than left to its destructor.
    m_session->WipeCredentials();
    t_scopedSession = m_previous;
    // The context goes with the last listing or file that still uses it.
    m_session.reset();
}

bool SetSmbCredentials(const std::string& url, const std::string* user, const std::string& password)
{
    const std::string server = SmbServerOfUrl(url);
    if (!t_scopedSession || server.empty())
    {
        errno = EINVAL;
        return false;
    }
    t_scopedSession->SetCredentials(server, user, password);
    return true;
}

bool GetSmbCredentialUser(const std::string& url, std::string& user)
{
    const std::shared_ptr<SmbSession> session = CurrentSmbSession();
    return session && session->GetUser(SmbServerOfUrl(url), user);
}

std::mutex& SmbLibraryLock()
{
    // Built by the first user and never destroyed: sessions of threads that
    // end after the main thread's statics are gone still take it.
    static auto* lock = new std::mutex;
    return *lock;
}

std::shared_ptr<SmbSession> CurrentSmbSession()
{
    if (t_scopedSession)
        return t_scopedSession;
    if (!t_ownSession)
        t_ownSession = std::make_shared<SmbSession>();
    return t_ownSession;
}
