// varkel-bench walk: walks folders, SMB shares ("smb://host/share/") or the
// network neighbourhood ("Network") the way a search job does, with the
// "<none>" filter mode (names and attributes, no content read), and prints
// the path of every resource handed to the processor once, one per line, as
// the exact bytes of the name. Compare with find PATH -printf '%s %T@ %p\n'.
// --threads T lists folders ahead on T threads (default: every core).
#include "base/FileQueries.h"
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
// Prints each resource the first time it is handed over.
class PrintingProcessor : public QuietProcessor
{
public:
    explicit PrintingProcessor(std::FILE* out) : m_out(out) {}
    ~PrintingProcessor() override { Flush(); }

    bool ResourceDone(uint32_t first, uint32_t, bool recordedBefore) override
    {
        if (recordedBefore || !m_pTree)
            return true;
        // Items come folder by folder: the parent's path is built once.
        const uint32_t parent = m_pTree->GetParent(first);
        if (parent == cUIMax)
            m_buffer += WideToUtf8(m_pTree->GetResourcePath(first));
        else
        {
            if (parent != m_nParent)
            {
                m_nParent = parent;
                m_parentPath = WideToUtf8(m_pTree->GetResourcePath(parent));
                m_parentPath += '/';
            }
            m_buffer += m_parentPath;
            const WChar* name = m_pTree->GetResourceName(first);
            m_buffer += WideToUtf8(name ? WStringView(name) : WStringView());
        }
        m_buffer += '\n';
        ++m_nCount;
        if (m_buffer.size() > (1u << 20))
            Flush();
        return true;
    }
    void EndWalk() override { Flush(); }
    void SetIndex2File(Index2FileBase* tree) override { m_pTree = tree; }
    Index2FileBase* GetIndex2File() override { return m_pTree; }
    void GetName(WString& name) override { name = u"Print"; }

    uint64_t GetCount() const { return m_nCount; }

private:
    void Flush()
    {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
        m_buffer.clear();
    }

    std::FILE* m_out;
    Index2FileBase* m_pTree = nullptr;
    std::string m_buffer;
    uint32_t m_nParent = cUIMax;
    std::string m_parentPath;
    uint64_t m_nCount = 0;
};

} // namespace

int RunWalk(const std::vector<std::string>& args)
{
    int32_t depth = -1;
    uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> texts;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--depth" && i + 1 < args.size())
            depth = StrToInt(Utf8ToWide(args[++i]));
        else if (args[i] == "--threads" && i + 1 < args.size())
            threads = std::max(1u, StrToUInt(Utf8ToWide(args[++i])));
        else
            texts.push_back(args[i]);
    }
    if (texts.empty())
    {
        std::fprintf(stderr, "usage: varkel-bench walk [--depth N] [--threads T] PATH...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    RegisterEngine();
    const std::vector<WString> paths = StartPathsFromArgs(texts);
    if (paths.empty())
        return 1;

    // The job's private copies, as a search job makes them.
    BenchJob job(FiltersManager::ModeNone);
    job.m_nReadThreads = threads;

    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    uint64_t resources = 0;
    bool ok = true;
    for (const WString& path : paths)
    {
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        PrintingProcessor printer(stdout);
        ok = job.Walk({path}, printer, tree.get(), 0, depth) && ok;
        resources += printer.GetCount();
    }
    std::fflush(stdout);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "walk: %llu resources in %.3f s%s\n", (unsigned long long)resources,
                 seconds, ok ? "" : " (a start path could not be listed or was empty)");
    return 0;
}
