// FtpConnectionHolder: a shared, counted FTP connection.
//
// Copies of a holder share one connection and one use count; the last
// holder to let go closes the connection. Holders live in the FTP
// enumerators and data streams and in the file manager's FTP operations;
// each is used by one thread at a time, and the count is not locked.
#pragma once

#include "base/Types.h"

class FtpConnection;

class FtpConnectionHolder
{
public:
    FtpConnectionHolder() = default;
    // Takes the connection (which may be null) with a use count of 1.
    FtpConnectionHolder(const WString& host, FtpConnection* connection);
    FtpConnectionHolder(const FtpConnectionHolder& other);
    // Takes a use of the other's connection, then lets go of its own;
    // assigning a holder to itself changes nothing, and an empty holder
    // empties this one.
    FtpConnectionHolder& operator=(const FtpConnectionHolder& other);
    ~FtpConnectionHolder();

    // Drops one use; the last use closes the connection and empties the
    // host.
    void Release();

    FtpConnection* GetConnection() const { return m_pConnection; }
    const WString& GetHost() const { return m_strHost; }
    bool IsEmpty() const { return m_pConnection == nullptr; }
    long GetUseCount() const { return m_pUseCount ? *m_pUseCount : 0; }

private:
    WString m_strHost;
    long* m_pUseCount = nullptr;
    FtpConnection* m_pConnection = nullptr;
};
