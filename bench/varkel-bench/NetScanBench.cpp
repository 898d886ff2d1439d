// varkel-bench netscan: scans an IPv4 range the way a network search job
// does (one address worker, thread limit 50, share workers and share walks
// below it) into a resource tree, and prints the path of every reported
// item, one per line, sorted. Compare its probing half (--depth 1) with
// fping -a -q -g FIRST LAST.
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "jobs/core/NetworkScan.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/tree/Index2FileBase.h"
#include "platform/Utf8.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

namespace
{
// Records every resource handed over, from any thread.
class ReportCollector : public QuietProcessor
{
public:
    bool ResourceDone(uint32_t first, uint32_t, bool) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_records.insert(first);
        return true;
    }
    void SetIndex2File(Index2FileBase* tree) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pTree = tree;
    }
    Index2FileBase* GetIndex2File() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pTree;
    }
    void GetName(WString& name) override { name = u"Reports"; }

    std::set<std::string> Paths()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::set<std::string> paths;
        for (uint32_t record : m_records)
            paths.insert(WideToUtf8(m_pTree->GetResourcePath(record)));
        return paths;
    }

private:
    std::mutex m_lock;
    Index2FileBase* m_pTree = nullptr;
    std::set<uint32_t> m_records;
};

bool ParseAddress(const std::string& text, uint32_t& address)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}
} // namespace

int RunNetScan(const std::vector<std::string>& args)
{
    uint32_t depth = 0xFFFFFFFF;
    std::vector<std::string> texts;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--depth" && i + 1 < args.size())
            depth = StrToUInt(Utf8ToWide(args[++i]));
        else
            texts.push_back(args[i]);
    }
    uint32_t first = 0;
    uint32_t last = 0;
    if (texts.size() != 2 || !ParseAddress(texts[0], first) || !ParseAddress(texts[1], last))
    {
        std::fprintf(stderr, "usage: varkel-bench netscan [--depth N] FIRST LAST\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    BenchJob job(FiltersManager::ModeNone);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    ReportCollector reports;
    reports.SetIndex2File(tree.get());
    // The range as a search names it, scanned as a search scans it.
    const WString range = u"\\\\[" + Utf8ToWide(texts[0]) + u"-" + Utf8ToWide(texts[1]) + u"]";
    reports.BeginWalk(0);
    RunNetworkScan(job, {range}, &reports, tree.get(), depth);
    reports.EndWalk();
    const std::set<std::string> paths = reports.Paths();
    for (const std::string& path : paths)
        std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "netscan: %zu items in %.3f s\n", paths.size(), seconds);
    return 0;
}
