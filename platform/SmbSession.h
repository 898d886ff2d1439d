// The libsmbclient context a thread reaches SMB servers through, and the
// credentials typed for them.
//
// A libsmbclient context is not thread-safe, so every thread has a session of
// its own, made on first use and freed when the thread ends. The library
// also keeps process-wide state behind every call (its stack of temporary
// allocations among it), so calls into it are made one at a time under
// SmbLibraryLock, whatever the context. A walk that may
// ask the user for credentials opens a ScopedSmbSession: a fresh session for
// the calling thread, in force until the scope ends. Credentials typed during
// the walk go into that session only: they are kept in memory, never written
// to a file or the log, and wiped when the scope ends, when the session's
// connections are closed too.
//
// Without credentials for a server a session connects anonymously, which a
// server maps to its guest account where it has one.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

struct _SMBCCTX;

// One libsmbclient context and the credentials typed for its servers. Used
// only by the thread that made it; the file calls keep it alive while a
// listing or file of theirs is open.
class SmbSession
{
public:
    SmbSession();
    ~SmbSession();
    SmbSession(const SmbSession&) = delete;
    SmbSession& operator=(const SmbSession&) = delete;

    // Made at the first call, so a session nobody reaches a share through
    // (a local copy's) never loads libsmbclient. Null when libsmbclient
    // could not make a context.
    _SMBCCTX* Context() const;

    void SetCredentials(const std::string& server, const std::string* user,
                        const std::string& password);
    bool GetUser(const std::string& server, std::string& user) const;
    // Overwrites every stored secret and forgets the servers.
    void WipeCredentials();

private:
    struct Credentials
    {
        bool hasUser = false;
        std::string domain;
        std::string user;
        std::string password;
    };

    static void AuthData(_SMBCCTX* ctx, const char* server, const char* share, char* workgroup,
                         int workgroupSize, char* user, int userSize, char* password,
                         int passwordSize);

    void MakeContext() const;

    mutable _SMBCCTX* m_ctx = nullptr;
    mutable bool m_madeContext = false;
    std::map<std::string, Credentials> m_credentials;
};

class ScopedSmbSession
{
public:
    ScopedSmbSession();
    ~ScopedSmbSession();
    ScopedSmbSession(const ScopedSmbSession&) = delete;
    ScopedSmbSession& operator=(const ScopedSmbSession&) = delete;

private:
    std::shared_ptr<SmbSession> m_session;
    std::shared_ptr<SmbSession> m_previous;
};

// Authenticates the calling thread's walk session for the server of an
// "smb://" address (its host; the port is not part of the key): later
// connections to that server use the user name ("DOMAIN\user" or
// "DOMAIN/user" names a domain; null connects anonymously) and the password.
// False, with nothing stored, when no ScopedSmbSession is open on this thread
// or the address names no server.
bool SetSmbCredentials(const std::string& url, const std::string* user,
                       const std::string& password);

// The user name the calling thread's session holds for the server of the
// address; false when it holds none (it connects anonymously). Passwords are
// never handed out.
bool GetSmbCredentialUser(const std::string& url, std::string& user);

// The server key of an "smb://" address: its host, lower-case, without the
// port or a user part; empty when there is none.
std::string SmbServerOfUrl(const std::string& url);

// Held around every call into libsmbclient.
std::mutex& SmbLibraryLock();

// The session the calling thread uses now: the innermost scoped one, else
// the thread's own. Used by the SMB file calls.
std::shared_ptr<SmbSession> CurrentSmbSession();
