// Whether a host answers ICMP echo, asked before a worker touches an item on
// another machine so that a dead host does not hold the worker for a network
// time-out. One service for the process; each verdict is reused for five
// minutes, keyed by the lower-cased host name.
//
// The echoes go through platform/IcmpEcho (a ping socket, else a raw
// socket). When neither kind of socket opens, every host is unreachable and
// the callers skip the item. Names resolve with getaddrinfo, outside the
// lock: several workers may probe at once, and the later store wins.
#pragma once

#include "base/Types.h"
#include "platform/IcmpEcho.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class CPingServer
{
public:
    static constexpr uint32_t kEchoTimeoutMs = 500;
    static constexpr int kEchoCount = 4;
    static constexpr int kEchoesNeeded = 3;
    static constexpr uint64_t kCacheLifeMs = 300000;

    // Milliseconds from any fixed start.
    using Clock = std::function<uint64_t()>;
    // IPv4 address in host byte order of a host name; false when none.
    using Resolver = std::function<bool(const std::string& host, uint32_t& address)>;
    // Whether a kind of echo socket may be opened.
    using SocketCheck = std::function<bool()>;
    // One echo to the address with the time-out.
    using Prober = std::function<EchoResult(uint32_t address, std::chrono::milliseconds timeout)>;

    struct Seams
    {
        Clock clock;
        Resolver resolver;
        SocketCheck socketCheck;
        Prober prober;
    };

    static CPingServer& GetInstance();

    // Empty seams take the system's: the steady clock, getaddrinfo and the
    // echo sockets.
    explicit CPingServer(Seams seams = {});
    CPingServer(const CPingServer&) = delete;
    CPingServer& operator=(const CPingServer&) = delete;
    virtual ~CPingServer();

    // Empties the cache and checks again whether echoes can be sent.
    bool LoadIcmp();
    void Reset();

    bool IsHostReachable(const WString& host);

    // key is the lower-cased host. True when the host must be probed; address
    // is then the stored one (0 when none).
    bool LookupHost(const WString& key, uint32_t& address, bool& reachable);
    void StoreHost(const WString& key, uint32_t address, bool reachable);

private:
    struct HostEntry
    {
        bool bReachable = false;
        uint64_t tStamp = 0;
        uint32_t dwAddress = 0;
    };

    bool Probe(uint32_t address);

    Seams m_seams;
    std::mutex m_lock;
    bool m_bIcmpLoaded = false;
    std::map<WString, HostEntry> m_hosts;
};
