/*
 * Shares one heap-allocated connection and one heap-allocated count between copies by hand: the
 * two pointers are either both null or both set, so a null count is the single test for an empty
 * holder.
 */
#include "sources/ftp/FtpConnectionHolder.h"

#include "sources/ftp/FtpConnection.h"

FtpConnectionHolder::FtpConnectionHolder(const WString& host, FtpConnection* connection)
    : m_strHost(host), m_pUseCount(connection ? new long(1) : nullptr), m_pConnection(connection)
{
    // A holder without a connection also reports no host.
    if (!connection)
        m_strHost.clear();
}

FtpConnectionHolder::FtpConnectionHolder(const FtpConnectionHolder& other)
    : m_strHost(other.m_strHost), m_pUseCount(other.m_pUseCount), m_pConnection(other.m_pConnection)
{
    if (m_pUseCount)
        ++*m_pUseCount;
}

FtpConnectionHolder& FtpConnectionHolder::operator=(const FtpConnectionHolder& other)
{
    // Equal counts also mean two empty holders or two holders of one connection; no count needs to
    // move.
    if (this == &other || m_pUseCount == other.m_pUseCount)
        return *this;
    if (other.m_pUseCount)
        ++*other.m_pUseCount;
    Release();
    m_strHost = other.m_strHost;
    m_pUseCount = other.m_pUseCount;
    m_pConnection = other.m_pConnection;
    return *this;
}

FtpConnectionHolder::~FtpConnectionHolder()
{
    Release();
}

void FtpConnectionHolder::Release()
{
    if (!m_pUseCount)
        return;
    if (--*m_pUseCount == 0)
    {
        delete m_pUseCount;
        delete m_pConnection;
    }
    m_pUseCount = nullptr;
    m_pConnection = nullptr;
    m_strHost.clear();
}
