#include "sources/network/EnumWorker.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/HostNames.h"
#include "platform/IcmpEcho.h"
#include "platform/SmbClient.h"
#include "platform/Threads.h"
#include "platform/Utf8.h"
#include "sources/network/EnumHandler.h"

#include <arpa/inet.h>
#include <atomic>
#include <system_error>

namespace
{
// Share types as a server's share information gives them.
constexpr uint32_t STYPE_DISKTREE = 0;
constexpr uint32_t STYPE_PRINTQ = 1;
constexpr uint32_t STYPE_DEVICE = 2;
constexpr uint32_t STYPE_IPC = 3;
constexpr uint32_t STYPE_SPECIAL = 0x80000000;
constexpr uint32_t kNoShareType = 0xFFFFFFFF;

constexpr uint32_t kNoDepthLimit = 0xFFFFFFFF;
// A server listing more shares than this is given up.
constexpr size_t kMaxShares = 9999;
// No host name is longer; a longer answer is not taken as one.
constexpr size_t kMaxHostName = 255;
constexpr size_t kSchemeLength = 6; // "smb://"

uint32_t ShareType(const SmbEntry& share)
{
    uint32_t type = kNoShareType;
    switch (share.kind)
    {
    case SmbEntryKind::FileShare:
        type = STYPE_DISKTREE;
        break;
    case SmbEntryKind::PrinterShare:
        type = STYPE_PRINTQ;
        break;
    case SmbEntryKind::CommsShare:
        type = STYPE_DEVICE;
        break;
    case SmbEntryKind::IpcShare:
        type = STYPE_IPC;
        break;
    default:
        return kNoShareType;
    }
    // A drive's administrative share: its letter and '$'.
    const std::string& name = share.name;
    if (name.size() == 2 && name[1] == '$' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        type |= STYPE_SPECIAL;
    return type;
}

// The spider's depth: above what it counts means no limit.
int32_t SpiderDepth(uint32_t depth)
{
    return depth > uint32_t(INT32_MAX) ? -1 : int32_t(depth);
}

// Where the host lies in an "smb://[user@]host[:port]..." text, as the one
// address reader finds it.
bool FindHost(const WString& server, size_t& start, size_t& length)
{
    UrlAuthority authority;
    if (!IsSmbPath(server) || !FindUrlAuthority(server, 0, authority) || authority.scheme != 0)
        return false;
    start = authority.at != WString::npos ? authority.at + 1 : authority.begin;
    const size_t end = authority.hostEnd;
    const size_t colon = server.find(u':', start);
    length = (colon != WString::npos && colon < end ? colon : end) - start;
    return length > 0;
}
} // namespace

CEnumWorker::CEnumWorker(CEnumHandler* handler) : m_pHandler(handler)
{
    if (handler)
        handler->AddWorker(this);
    else
        ReportAssertion(u"0 != pHandler", u"EnumWorker", __LINE__);
}

CEnumWorker::~CEnumWorker()
{
    Join();
}

void CEnumWorker::Join()
{
    if (m_hThread.joinable() && m_hThread.get_id() != std::this_thread::get_id())
        m_hThread.join();
}

void CEnumWorker::Start()
{
    if (m_bOwnThread || m_hThread.joinable())
    {
        ReportAssertion(u"0 == m_hThread", u"EnumWorker", __LINE__);
        return;
    }
    if (!m_pHandler)
        return;
    const uint32_t limit = m_pHandler->m_nThreadLimit;
    const int32_t running = m_pHandler->m_nThreadCount.load();
    if (limit == 0 || running < 0 || uint32_t(running) < limit)
    {
        // Counted before the thread exists, so that it cannot end before it
        // was counted.
        m_bOwnThread = true;
        m_pHandler->ThreadStarting();
        try
        {
            m_hThread = std::thread(
                [this]
                {
                    SetLowestThreadPriority();
                    Run();
                });
            return;
        }
        catch (const std::system_error&)
        {
            m_bOwnThread = false;
            m_pHandler->ThreadEnded();
        }
    }
    Run();
}

bool CEnumWorker::IsStopRequested() const
{
    return m_pHandler && m_pHandler->m_pRunner &&
           ::IsStopRequested(m_pHandler->m_pRunner->GetStopEnum());
}

void CEnumWorker::Finished()
{
    if (m_bOwnThread)
        m_pHandler->ThreadEnded();
}

CEnumerateComputers::CEnumerateComputers(CEnumHandler* handler, const WString& domain,
                                         uint32_t depth, int32_t parent)
    : CEnumWorker(handler), m_strDomain(domain), m_nDepth(depth), m_nParent(parent)
{
}

void CEnumerateComputers::Run()
{
    NETRESOURCEW domain;
    domain.dwScope = RESOURCE_GLOBALNET;
    domain.dwType = RESOURCETYPE_ANY;
    domain.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
    domain.dwUsage = RESOURCEUSAGE_CONTAINER;
    domain.lpRemoteName = m_strDomain;
    std::vector<NETRESOURCEW> entries;
    if (!IsStopRequested() && EnumNetResources(&domain, entries) == 0)
    {
        for (const NETRESOURCEW& entry : entries)
        {
            const int32_t index =
                m_pHandler->Report(entry.lpRemoteName, m_nParent, FILE_ATTRIBUTE_DIRECTORY);
            if (IsStopRequested())
                break;
            if (entry.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER && m_nDepth > 1)
                (new CEnumerateShares(m_pHandler, entry.lpRemoteName, m_strDomain, m_nDepth - 1,
                                      index))
                    ->Start();
        }
    }
    Finished();
}

CEnumerateIPAddresses::CEnumerateIPAddresses(CEnumHandler* handler, uint32_t first, uint32_t last,
                                             uint32_t depth, int32_t parent)
    : CEnumWorker(handler), m_nFirst(first), m_nLast(last), m_nDepth(depth), m_nParent(parent)
{
}

void CEnumerateIPAddresses::Run()
{
    // The last address ends the walk, also when it is 255.255.255.255.
    for (uint32_t address = m_nFirst; m_nFirst <= m_nLast && !IsStopRequested(); ++address)
    {
        const WString text = ServerTextOfAddress(address);
        const WString dotted = text.substr(kSchemeLength);
        const bool answered =
            m_pHandler->m_echoProbe ? m_pHandler->m_echoProbe(dotted) : EchoHost(dotted);
        if (answered)
        {
            WString server = text;
            WString domain;
            CEnumerateShares::ResolveServerName(server, domain);
            const int32_t index = m_pHandler->Report(server, m_nParent, FILE_ATTRIBUTE_DIRECTORY);
            if (m_nDepth > 1)
                (new CEnumerateShares(m_pHandler, text, domain, m_nDepth - 1, index))->Start();
        }
        if (address == m_nLast)
            break;
    }
    Finished();
}

CEnumerateShares::CEnumerateShares(CEnumHandler* handler, const WString& server,
                                   const WString& domain, uint32_t depth, int32_t parent)
    : CEnumWorker(handler), m_strServer(server), m_strDomain(domain), m_nDepth(depth),
      m_nParent(parent)
{
    RemoveTrailingSeparators(m_strServer);
}

void CEnumerateShares::ResolveServerName(WString& server, WString& domain)
{
    size_t start = 0;
    size_t length = 0;
    if (!FindHost(server, start, length))
        return;
    in_addr parsed{};
    if (::inet_pton(AF_INET, WideToUtf8(server.substr(start, length)).c_str(), &parsed) != 1)
        return;
    const uint32_t address = ntohl(parsed.s_addr);
    std::string name;
    // 255.255.255.255 is no host's address.
    if (address == INADDR_NONE || !LookupHostName(address, name) || name.size() > kMaxHostName)
        return;
    WString upper = Utf8ToWide(name);
    MakeUpper(upper);
    const size_t dot = upper.find(u'.');
    if (dot == 0 || upper.empty())
        return;
    server.replace(start, length, upper.substr(0, dot));
    domain = dot == WString::npos ? WString() : upper.substr(dot + 1);
}

void CEnumerateShares::Run()
{
    ResolveServerName(m_strServer, m_strDomain);
    std::vector<SmbEntry> shares;
    // A text that long names no server.
    const bool listed = IsSmbPath(m_strServer) && m_strServer.size() <= MAX_PATH &&
                        !IsStopRequested() && ListSmbFolder(WideToUtf8(m_strServer), shares);
    if (listed && shares.size() <= kMaxShares)
    {
        for (const SmbEntry& share : shares)
        {
            if (IsStopRequested())
                break;
            if (share.name == "ADMIN$" || share.name == "IPC$")
                continue;
            const uint32_t type = ShareType(share);
            if (type != STYPE_DISKTREE && type != STYPE_PRINTQ)
                continue;
            const WString name = Utf8ToWide(share.name);
            const WString path = m_strServer + u'/' + name;
            if (!CanReadShare(path))
                continue;
            m_pHandler->Report(m_nParent == -1 ? path : name, m_nParent,
                               GetFileAttributesLong(path));
            if (m_nDepth > 1)
                (new CEnumerateShareFiles(m_pHandler, path,
                                          m_nDepth == kNoDepthLimit ? m_nDepth : m_nDepth - 1))
                    ->Start();
        }
    }
    Finished();
}

CEnumerateShareFiles::CEnumerateShareFiles(CEnumHandler* handler, const WString& share,
                                           uint32_t depth)
    : CEnumWorker(handler), m_strShare(share), m_nDepth(depth)
{
}

void CEnumerateShareFiles::Run()
{
    if (WalkRunner* runner = m_pHandler->m_pRunner)
    {
        SpiderProcessor spider(&runner->m_params);
        WString path = m_strShare;
        AddBackslashIfMissing(path);
        if (spider.SetStartPaths({path}))
        {
            std::lock_guard<std::mutex> lock(m_pHandler->ProcessorLock());
            // The processor is the handler's: the spider only borrows it.
            IResourceProcessor* processor = m_pHandler->m_pProcessor;
            runner->RunPart(spider, processor, processor ? processor->GetIndex2File() : nullptr,
                            SpiderDepth(m_nDepth));
        }
    }
    Finished();
}

void CDomainsCollect::Collect(const NETRESOURCEW* resource)
{
    std::vector<NETRESOURCEW> entries;
    if (EnumNetResources(resource, entries) != 0)
        return;
    for (const NETRESOURCEW& entry : entries)
    {
        if (entry.dwDisplayType == RESOURCEDISPLAYTYPE_DOMAIN)
            m_vecDomains.push_back(entry.lpRemoteName);
        else if (entry.dwUsage & RESOURCEUSAGE_CONTAINER)
            Collect(&entry);
    }
}

WString ServerTextOfAddress(uint32_t address)
{
    return u"smb://" + UIntToStr(address >> 24) + u'.' + UIntToStr((address >> 16) & 0xFF) + u'.' +
           UIntToStr((address >> 8) & 0xFF) + u'.' + UIntToStr(address & 0xFF);
}

bool CanReadShare(const WString& share)
{
    if (!IsSmbShareAddress(WideToUtf8(share)))
        return false;
    std::string address = WideToUtf8(share);
    if (address.back() != '/')
        address += '/';
    std::vector<SmbEntry> entries;
    return ListSmbFolder(address, entries);
}

bool EchoHost(const WString& address)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, WideToUtf8(address).c_str(), &parsed) != 1 ||
        parsed.s_addr == INADDR_NONE)
        return false;
    const EchoResult result = SendEcho(ntohl(parsed.s_addr));
    if (result == EchoResult::NoSocket)
    {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true))
            LogLine(u"EchoHost: neither a ping socket (net.ipv4.ping_group_range) nor a raw "
                    u"socket (CAP_NET_RAW) may be opened here: no host answers an echo",
                    LOG_ERROR);
    }
    return result == EchoResult::Answered;
}
