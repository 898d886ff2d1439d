// The data streams of one file: its named streams (extended attributes in
// the "user." namespace) and, for a file given as a start path, its own
// content (the unnamed stream, listed first with the empty name).
//
// Made by ResourceEnumFileFactory ("*?file"): for every file of a folder
// (which handles the file's content itself, so only the named streams are
// listed) and for a start path that is not a folder. A stream is listed as
// a child of its file and opened as "file:stream".
#pragma once

#include "kestrin/walk/ResourceEnumI.h"
#include "platform/XattrStreams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Items that are listed but never opened and never descended: links and
// devices.
constexpr DWORD kNoContentAttributes = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

// The file systems of one walk that said they keep no user attributes (by
// device): their files are not asked for named streams, which spares a
// call per file. A walk's folder enumerators share one; the first "not
// supported" answer of a file system decides for the rest of the walk.
// Every reading thread asks it for every file, so it is read without a
// lock: the threads do not hand one cache line around between them.
class StreamSupport
{
public:
    bool Possible(uint64_t device) const { return Wanted() && !Known(device); }
    // A walk that needs no named streams (one that only sums sizes, which
    // leave streams out) asks no file for them.
    void SetWanted(bool wanted) { m_bWanted.store(wanted, std::memory_order_relaxed); }
    bool Wanted() const { return m_bWanted.load(std::memory_order_relaxed); }
    void NoteUnsupported(uint64_t device)
    {
        std::lock_guard lock(m_cs);
        const uint32_t n = m_nNone.load(std::memory_order_relaxed);
        // Past that many such file systems in one walk, the files of the
        // others are asked one by one, as before the first answer.
        if (Known(device) || n == kMaxNone)
            return;
        m_none[n].store(device, std::memory_order_relaxed);
        m_nNone.store(n + 1, std::memory_order_release);
    }

private:
    static constexpr uint32_t kMaxNone = 16;

    bool Known(uint64_t device) const
    {
        const uint32_t n = m_nNone.load(std::memory_order_acquire);
        for (uint32_t i = 0; i < n; ++i)
            if (m_none[i].load(std::memory_order_relaxed) == device)
                return true;
        return false;
    }

    std::mutex m_cs; // one writer at a time
    std::atomic<bool> m_bWanted{true};
    std::array<std::atomic<uint64_t>, kMaxNone> m_none{};
    std::atomic<uint32_t> m_nNone{0};
};

// The text after the last ':' (the whole text without one), and before it.
WString GetTextAfterLastColon(const WString& name);
WString GetTextBeforeLastColon(const WString& name);

class ResourceEnumFile : public ResourceEnumI
{
public:
    ResourceEnumFile() = default;
    ~ResourceEnumFile() override = default;

    bool First() override;
    bool Close() override;
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override;
    FilterI* GetFilter() override { return m_pCurrentFilter; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_fileData; }
    // The file's record: only its named streams will be listed.
    void SetFindData(const WIN32_FIND_DATAW& data) override;
    DataStreamI* GetDataStream() override;
    // A file whose record is not known yet is looked up, and its own content
    // is listed too.
    void SetPath(const WString& path) override;
    // The path's native form, when the creator has it at hand.
    void SetNativePath(std::string path) { m_nativePath = std::move(path); }
    // What the walk knows of the file system the file lies on.
    void SetStreamSupport(std::shared_ptr<StreamSupport> support, uint64_t device)
    {
        m_streamSupport = std::move(support);
        m_nDevice = device;
    }

    // The file's named streams, listed ahead of the walk (null: none).
    void SetListedStreams(std::unique_ptr<std::vector<StreamInfo>> streams)
    {
        m_bStreamsListed = true;
        m_listedStreams = std::move(streams);
    }

private:
    bool Settle();
    // The current stream as an item: the file's record with the stream's
    // size and name, marked as a stream item when it is a named one.
    void MakeStreamRecord();

    std::string m_nativePath;
    WIN32_FIND_DATAW m_fileData;
    // Made when there is a stream to list: a walk keeps one enumerator per
    // file waiting, so the waiting ones stay small.
    std::unique_ptr<WIN32_FIND_DATAW> m_streamData;
    std::vector<StreamInfo> m_streams; // [0] is the unnamed stream
    size_t m_index = 0;
    bool m_bListed = false;
    FilterI* m_pCurrentFilter = nullptr;
    bool m_bFindDataKnown = false;
    bool m_bIncludeUnnamed = false;
    std::shared_ptr<StreamSupport> m_streamSupport;
    uint64_t m_nDevice = 0;
    bool m_bStreamsListed = false;
    std::unique_ptr<std::vector<StreamInfo>> m_listedStreams;
};

class ResourceEnumFileFactory : public ResourceEnumFactoryI
{
public:
    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = GetDefaultKey(); }
    void GetName(WString& name) const override { name = u"file"; }

    // "*?file", the key the factory is registered under and the one walks
    // ask for when a file's extension has no enumerator of its own.
    static const WString& GetDefaultKey();
};
