/*
 * Decides whether a host answers ICMP echo and remembers the verdict under its lower-cased name.
 * IsHostReachable asks LookupHost for a fresh verdict; failing that it resolves the name if no
 * address is stored, probes, and hands the result to StoreHost. The lock guards m_hosts and
 * m_bIcmpLoaded and is free while names resolve and echoes run, so a slow host does not block
 * other callers.
 */
#include "filemanager/shell/PingServer.h"

#include "base/Strings.h"
#include "platform/HostNames.h"
#include "platform/Utf8.h"

namespace
{
uint64_t SteadyMilliseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}
} // namespace

CPingServer& CPingServer::GetInstance()
{
    static CPingServer instance;
    return instance;
}

CPingServer::CPingServer(Seams seams) : m_seams(std::move(seams))
{
    if (!m_seams.clock)
        m_seams.clock = SteadyMilliseconds;
    if (!m_seams.resolver)
        m_seams.resolver = LookupHostAddress;
    if (!m_seams.socketCheck)
        m_seams.socketCheck = CanOpenEchoSocket;
    if (!m_seams.prober)
        m_seams.prober = [](uint32_t address, std::chrono::milliseconds timeout) {
            return SendEcho(address, timeout);
        };
    // Comes last because it calls the socketCheck seam, which must be filled in by then.
    LoadIcmp();
}

CPingServer::~CPingServer()
{
    Reset();
}

bool CPingServer::LoadIcmp()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hosts.clear();
    m_bIcmpLoaded = m_seams.socketCheck();
    return m_bIcmpLoaded;
}

void CPingServer::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bIcmpLoaded = false;
    m_hosts.clear();
}

bool CPingServer::LookupHost(const WString& key, uint32_t& address, bool& reachable)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_hosts.find(key);
    if (it == m_hosts.end())
        return true;
    address = it->second.dwAddress;
    // An entry exactly 300000 ms old still counts. An older one hands back its address with the
    // answer true, so the caller probes again without resolving the name.
    if (m_seams.clock() - it->second.tStamp <= kCacheLifeMs)
    {
        reachable = it->second.bReachable;
        return false;
    }
    return true;
}

void CPingServer::StoreHost(const WString& key, uint32_t address, bool reachable)
{
    std::lock_guard<std::mutex> lock(m_lock);
    HostEntry& entry = m_hosts[key];
    entry.bReachable = reachable;
    entry.dwAddress = address;
    entry.tStamp = m_seams.clock();
}

bool CPingServer::Probe(uint32_t address)
{
    int answered = 0;
    // All four echoes are sent whatever the first ones bring, and one may be lost. Four time-outs
    // of 500 ms come to about 2 seconds.
    for (int i = 0; i < kEchoCount; ++i)
    {
        if (m_seams.prober(address, std::chrono::milliseconds(kEchoTimeoutMs)) ==
            EchoResult::Answered)
            ++answered;
    }
    return answered >= kEchoesNeeded;
}

bool CPingServer::IsHostReachable(const WString& host)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bIcmpLoaded)
            return false;
    }
    WString key = host;
    MakeLower(key);

    uint32_t address = 0;
    bool reachable = false;
    if (!LookupHost(key, address, reachable))
        return reachable;

    if (address == 0 && !m_seams.resolver(WideToUtf8(key), address))
        address = 0;
    reachable = address != 0 && Probe(address);
    // A failed lookup is stored too, as address 0 and unreachable. Once that entry has aged,
    // address 0 makes the name resolve again.
    StoreHost(key, address, reachable);
    return reachable;
}
