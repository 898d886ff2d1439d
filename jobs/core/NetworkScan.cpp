/*
 * Turns network start paths into scanning workers and waits for them to end. The paths are first
 * searched for one that takes over the scan, a name of the whole network or an address range;
 * failing that, each path gets a share worker. The workers report to one handler, so its settings
 * must be in place before they start.
 */
#include "jobs/core/NetworkScan.h"

#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/core/IResourceProcessor.h"
#include "platform/Utf8.h"
#include "sources/network/EnumHandler.h"
#include "sources/network/EnumWorker.h"

#include <arpa/inet.h>

namespace
{
bool ParseAddress(const WString& text, uint32_t& address)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, WideToUtf8(text).c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}
} // namespace

bool NamesWholeNetwork(const WString& path)
{
    if (IsSmbPath(path) || path.starts_with(u"//") || path.starts_with(u"\\\\"))
        return false;
    if (IsNetworkPathName(path))
        return true;
    // The names of the network with a backslash behind them, as typed on
    // the other system.
    WString lower = path;
    MakeLower(lower);
    for (const WChar* head : {u"network\\", u"net\\", u"сеть\\"})
        if (lower.starts_with(head))
            return true;
    // This name must match exactly: unlike the heads above, it does not count with more text
    // behind it.
    return lower == u"microsoft windows network\\";
}

void StartNetworkWorkers(CEnumHandler& handler, const std::vector<WString>& paths, uint32_t depth)
{
    // No share worker starts in this loop, so a deciding path late in the list still finds none
    // running.
    for (const WString& path : paths)
    {
        if (NamesWholeNetwork(path))
        {
            CDomainsCollect domains;
            domains.Collect(nullptr);
            for (const WString& domain : domains.m_vecDomains)
                (new CEnumerateComputers(&handler, domain, depth, -1))->Start();
            return;
        }
        WString from, to;
        if (ParseIpRangePath(path, from, to))
        {
            uint32_t first = 0, last = 0;
            // An address that does not parse would otherwise stand for the
            // last address of all, and the scan would probe billions.
            if (!ParseAddress(from, first) || !ParseAddress(to, last))
            {
                LogLine(u"Not an address range: " + path, LOG_ERROR);
                return;
            }
            (new CEnumerateIPAddresses(&handler, first, last, depth, -1))->Start();
            return;
        }
    }
    for (const WString& path : paths)
        (new CEnumerateShares(&handler, path, WString(), depth, -1))->Start();
}

void RunNetworkScan(CEnumHandler& handler, const std::vector<WString>& paths, uint32_t depth)
{
    StartNetworkWorkers(handler, paths, depth);
    handler.WaitAllDone();
}

void RunNetworkScan(WalkRunner& runner, const std::vector<WString>& paths,
                    IResourceProcessor* processor, Index2FileBase* tree, uint32_t depth)
{
    // The workers keep a pointer to this local handler; the wait inside the call below keeps it
    // alive until they have ended.
    CEnumHandler handler;
    handler.m_nThreadLimit = kNetworkScanThreads;
    handler.m_pProcessor = processor;
    handler.m_pIndex2File = tree;
    handler.m_pRunner = &runner;
    if (processor)
        processor->SetIndex2File(tree);
    RunNetworkScan(handler, paths, depth);
}
