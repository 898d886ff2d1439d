// A processor for tests: records every call it gets, in order.
#pragma once

#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"
#include "kestrin/tree/Index2FileBase.h"

#include <string>
#include <vector>

class RecordingProcessor : public IResourceProcessor
{
public:
    struct Done
    {
        uint32_t record;
        bool recordedBefore;
        std::string data; // the text the resource delivered
        DWORD attributes; // of the find data the stream carried
        WIN32_FIND_DATAW findData;
    };

    void Clear() override {}
    void SetCharset(const WString& charset) override
    {
        IResourceProcessor::SetCharset(charset);
        m_charsets.push_back(charset);
    }
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return m_bNeedsContent; }
    void BeginResource() override
    {
        m_current.clear();
        m_attributes = 0;
        m_findData = WIN32_FIND_DATAW();
        m_calls.push_back("Begin");
    }
    void SetResourceSize(uint64_t size) override { m_calls.push_back("Size"); }
    bool ProcessData(BYTE* bytes, uint32_t length) override
    {
        m_current.append(reinterpret_cast<const char*>(bytes), length);
        m_calls.push_back("Data");
        return m_nAcceptBlocks < 0 || int(++m_blocks) <= m_nAcceptBlocks;
    }
    bool ProcessName(BYTE* bytes, uint32_t length) override
    {
        m_names.emplace_back(reinterpret_cast<const char*>(bytes), length);
        m_calls.push_back("Name");
        return true;
    }
    bool IsReady() override { return true; }
    void SetDataStream(DataStreamI* stream) override
    {
        m_calls.push_back("Stream");
        if (stream && stream->HasFindData())
        {
            m_findData = stream->GetFindDataRecord();
            m_attributes = m_findData.dwFileAttributes;
        }
    }
    void EndResource() override { m_calls.push_back("End"); }
    void DetachDataStream() override { m_calls.push_back("Detach"); }
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override
    {
        m_done.push_back({first, recordedBefore, m_current, m_attributes, m_findData});
        m_calls.push_back("Done");
        return true;
    }
    void EndWalk() override {}
    void SetIndex2File(Index2FileBase* tree) override { m_pTree = tree; }
    Index2FileBase* GetIndex2File() override { return m_pTree; }
    void GetName(WString& name) override { name = u"Recording"; }
    uint32_t GetBlockSize() override { return 0; }
    int32_t GetBlockStart() override { return -1; }
    bool WritesIndex() override { return false; }

    // false: a processor that looks at names and sizes only (a copy then
    // goes from file to file without the bytes passing through here).
    bool m_bNeedsContent = true;

    // Paths of the resources handed over, in order, rebuilt from the tree.
    std::vector<WString> Paths() const
    {
        std::vector<WString> paths;
        for (const auto& d : m_done)
            paths.push_back(m_pTree ? m_pTree->GetResourcePath(d.record) : WString());
        return paths;
    }

    // The text of the current (or last) resource.
    const std::string& Text() const { return m_current; }

    std::vector<std::string> m_calls;
    std::vector<Done> m_done;
    std::vector<std::string> m_names;
    std::vector<WString> m_charsets;
    // How many ProcessData calls answer true (-1: all).
    int m_nAcceptBlocks = -1;

private:
    Index2FileBase* m_pTree = nullptr;
    std::string m_current;
    DWORD m_attributes = 0;
    WIN32_FIND_DATAW m_findData;
    unsigned m_blocks = 0;
};
