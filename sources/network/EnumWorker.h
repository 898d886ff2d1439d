// The network scanning workers: each lists one level of the network and
// starts a worker for every container it finds there, reporting what it
// finds into the handler's processor and tree (EnumHandler.h).
//
//   CEnumerateComputers    the servers of a domain or workgroup
//   CEnumerateIPAddresses  the hosts of an address range that answer an echo
//   CEnumerateShares       the readable file and printer shares of a server
//   CEnumerateShareFiles   the folders and files of one share, walked by an
//                          ordinary spider
//
// CDomainsCollect lists the domains and workgroups of the whole network (the
// job runs it on its own thread before it starts the computer workers).
//
// Workers are made with new on a handler, which owns them, and started at
// once with Start. Depths are unsigned, 0xFFFFFFFF meaning no limit: a worker
// at depth 1 reports what it lists and spawns nothing. Parent indexes are
// records of the handler's tree, -1 for none. Servers are "smb://host[:port]"
// texts; a server given as a dotted IPv4 address is named by the resolver
// where it knows the address (ResolveServerName).
#pragma once

#include "base/Types.h"
#include "sources/network/NetResource.h"

#include <thread>
#include <vector>

class CEnumHandler;

class CEnumWorker
{
public:
    // Appends the worker to the handler's list.
    explicit CEnumWorker(CEnumHandler* handler);
    virtual ~CEnumWorker();
    CEnumWorker(const CEnumWorker&) = delete;
    CEnumWorker& operator=(const CEnumWorker&) = delete;

    // Runs the worker on a thread of its own at the lowest priority, or at
    // once on the calling thread when the handler's thread limit is reached
    // or no thread could be made.
    void Start();
    // Waits for the worker's thread, if it has one, to end.
    void Join();
    bool IsStopRequested() const;
    // The last step of every Run: a worker that had a thread of its own
    // tells the handler that it ended.
    void Finished();

    virtual void Run() = 0;

protected:
    CEnumHandler* m_pHandler;

private:
    std::thread m_hThread;
    bool m_bOwnThread = false;
};

class CEnumerateComputers : public CEnumWorker
{
public:
    CEnumerateComputers(CEnumHandler* handler, const WString& domain, uint32_t depth,
                        int32_t parent);
    void Run() override;

    WString m_strDomain;
    uint32_t m_nDepth;
    int32_t m_nParent;
};

class CEnumerateIPAddresses : public CEnumWorker
{
public:
    // Addresses in host byte order; the range includes both ends.
    CEnumerateIPAddresses(CEnumHandler* handler, uint32_t first, uint32_t last, uint32_t depth,
                          int32_t parent);
    void Run() override;

    uint32_t m_nFirst;
    uint32_t m_nLast;
    uint32_t m_nDepth;
    int32_t m_nParent;
};

class CEnumerateShares : public CEnumWorker
{
public:
    // Trailing separators of the server name are removed.
    CEnumerateShares(CEnumHandler* handler, const WString& server, const WString& domain,
                     uint32_t depth, int32_t parent);
    void Run() override;

    // When the host of the server text is a dotted IPv4 address that the
    // resolver names, the host becomes the upper-cased first label of the
    // name and the domain the rest of it (empty for a name without a dot).
    // Otherwise both are left alone.
    static void ResolveServerName(WString& server, WString& domain);

    WString m_strServer;
    WString m_strDomain;
    uint32_t m_nDepth;
    int32_t m_nParent;
};

class CEnumerateShareFiles : public CEnumWorker
{
public:
    CEnumerateShareFiles(CEnumHandler* handler, const WString& share, uint32_t depth);
    void Run() override;

    WString m_strShare;
    uint32_t m_nDepth;
};

class CDomainsCollect
{
public:
    virtual ~CDomainsCollect() = default;
    // Appends the domains and workgroups below the resource (null: the whole
    // network).
    void Collect(const NETRESOURCEW* resource);

    std::vector<WString> m_vecDomains;
};

// "smb://a.b.c.d" for an IPv4 address in host byte order.
WString ServerTextOfAddress(uint32_t address);

// Whether a share opens for listing with the walk's credentials.
bool CanReadShare(const WString& share);

// One echo request to a dotted IPv4 address and its reply. Where the system
// allows neither a ping socket nor a raw socket, the log says so once and
// every address is silent.
bool EchoHost(const WString& address);
