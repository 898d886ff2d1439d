// A processor for scans: takes calls from several threads at once, records
// every resource handed over (its record and the attributes its find data
// carried), and, in strict mode, checks that the calls come only as reports
// do: BeginResource, SetDataStream, ResourceDone and DetachDataStream from
// one thread, with no other call in between. It yields inside each report, so that a report
// made without the handler's lock would be caught interleaving.
#pragma once

#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"
#include "kestrin/tree/Index2FileBase.h"
#include "platform/Utf8.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ScanRecorder : public IResourceProcessor
{
public:
    explicit ScanRecorder(Index2FileBase* tree, bool strict = false)
        : m_pTree(tree), m_bStrict(strict)
    {
    }

    void Clear() override {}
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return false; }
    // A report may begin its resource; nothing else may be under way then.
    void BeginResource() override
    {
        if (!m_bStrict)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_step != 0)
            ++m_nViolations;
    }
    void SetResourceSize(uint64_t) override { Other(); }
    bool ProcessData(BYTE*, uint32_t) override
    {
        Other();
        return true;
    }
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    bool IsReady() override { return true; }
    void SetDataStream(DataStreamI* stream) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_attributes[std::this_thread::get_id()] =
                stream && stream->HasFindData() ? stream->GetFindDataRecord().dwFileAttributes : 0;
            if (m_bStrict)
            {
                if (m_step != 0)
                    ++m_nViolations;
                m_step = 1;
                m_reporter = std::this_thread::get_id();
            }
        }
        std::this_thread::yield();
    }
    void EndResource() override { Other(); }
    void DetachDataStream() override { Step(2, 0); }
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t first, uint32_t, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done.push_back({first, m_attributes[std::this_thread::get_id()]});
        }
        Step(1, 2);
        std::this_thread::yield();
        return true;
    }
    void EndWalk() override {}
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
    void GetName(WString& name) override { name = u"ScanRecorder"; }
    uint32_t GetBlockSize() override { return 0; }
    int32_t GetBlockStart() override { return -1; }
    bool WritesIndex() override { return false; }

    // The path of every resource handed over, with the attributes it came
    // with; call once the scan has ended.
    std::map<std::string, DWORD> Found()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::map<std::string, DWORD> found;
        for (const auto& [record, attributes] : m_done)
            found[WideToUtf8(m_pTree->GetResourcePath(record))] = attributes;
        return found;
    }
    std::set<std::string> Paths()
    {
        std::set<std::string> paths;
        for (const auto& [path, attributes] : Found())
            paths.insert(path);
        return paths;
    }
    size_t DoneCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_done.size();
    }
    int Violations()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nViolations + (m_step != 0 ? 1 : 0);
    }

private:
    // A report's next call: from the same thread, at the step expected.
    void Step(int expected, int next)
    {
        if (!m_bStrict)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_step != expected || m_reporter != std::this_thread::get_id())
            ++m_nViolations;
        m_step = next;
    }
    void Other()
    {
        if (!m_bStrict)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nViolations;
    }

    std::mutex m_lock;
    Index2FileBase* m_pTree;
    const bool m_bStrict;
    std::map<std::thread::id, DWORD> m_attributes;
    std::vector<std::pair<uint32_t, DWORD>> m_done;
    int m_step = 0;
    std::thread::id m_reporter;
    int m_nViolations = 0;
};
