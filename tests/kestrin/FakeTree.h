// An in-memory folder tree with an enumerator over it, so the walk can be
// tested without touching the disk.
#pragma once

#include "base/PathNames.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/DataStreamMem.h"
#include "kestrin/walk/ResourceEnumI.h"

#include <string>
#include <vector>

// A node holds its children by value, so the root owns the whole tree. Enumerators and streams
// point into it, so it must outlive them and stay unchanged during a walk.
struct FakeNode
{
    WString name;
    bool folder = false;
    std::string content;
    std::vector<FakeNode> children;
};

inline FakeNode Folder(WString name, std::vector<FakeNode> children)
{
    return FakeNode{std::move(name), true, {}, std::move(children)};
}

inline FakeNode File(WString name, std::string content)
{
    return FakeNode{std::move(name), false, std::move(content), {}};
}

inline WIN32_FIND_DATAW FindDataOf(const FakeNode& node)
{
    WIN32_FIND_DATAW fd;
    fd.dwFileAttributes = node.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    SetFindDataSize(fd, node.content.size());
    // Longer names are cut to MAX_PATH - 1 characters in the find data; the node keeps the full
    // name.
    node.name.copy(fd.cFileName, std::min<size_t>(node.name.size(), MAX_PATH - 1));
    return fd;
}

class FakeEnum : public ResourceEnumI
{
public:
    // Until First is called the find data describes the folder itself, and getObjectName answers
    // with the folder's own name.
    explicit FakeEnum(const FakeNode* node) : m_node(node) { m_findData = FindDataOf(*node); }

    bool First() override
    {
        m_index = 0;
        m_opened = true;
        return Settle();
    }
    bool Next() override
    {
        ++m_index;
        return Settle();
    }
    bool Close() override
    {
        ReleaseDataStream();
        return true;
    }
    void getObjectName(WString& name) override
    {
        name = m_opened ? Current().name : WString(m_findData.cFileName);
    }
    bool OpenCurrent(ResourceEnumI*& nested) override
    {
        nested = nullptr;
        m_filter = nullptr;
        m_bHasContent = false;
        // Valid only after First or Next returned true; otherwise m_index may be past the last
        // child.
        const FakeNode& item = Current();
        if (item.folder)
        {
            auto* e = new FakeEnum(&item);
            // The nested enumerator gets the same managers, filter and stop as this one, so the
            // rules of the walk hold at every depth.
            e->m_pFiltersManager = m_pFiltersManager;
            e->m_pResourceEnumAbstractFactory = m_pResourceEnumAbstractFactory;
            e->m_pFileFilter = m_pFileFilter;
            e->m_pStopEnum = m_pStopEnum;
            // The slash at the end matters because full names are made by plain joining: "/r/" and
            // folder "a" give "/r/a/", and a file "b.txt" in it becomes "/r/a/b.txt".
            e->SetPath(m_strPath + item.name + u"/");
            e->SetRemainingDepth(NestedDepth());
            nested = e;
            return true;
        }
        m_filter =
            m_pFiltersManager ? m_pFiltersManager->GetFilter(GetFileExtension(item.name)) : nullptr;
        // With no manager, or no filter for the extension, the file is still read, through the
        // bits filter.
        if (!m_filter)
            m_filter = GetFilterBits();
        auto* stream = static_cast<DataStreamMem*>(GetDataStream());
        // SetMemory wants a writable pointer, hence the casts. The stream reads the node's own
        // bytes.
        stream->SetMemory(reinterpret_cast<BYTE*>(const_cast<char*>(item.content.data())),
                          uint32_t(item.content.size()));
        stream->SetName(item.name);
        stream->SetFullName(m_strPath + item.name);
        stream->SetFindData(m_findData);
        m_bHasContent = true;
        return false;
    }
    FilterI* GetFilter() override { return m_filter; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_findData; }
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_findData = data; }
    DataStreamI* GetDataStream() override
    {
        // Created on first use and then reused for each file of this folder, so opening the next
        // file replaces the contents of the one before.
        if (!m_pDataStream)
            m_pDataStream = new DataStreamMem;
        return m_pDataStream;
    }

    // Number of enumerators alive: m_counter adds one on construction and the destructor takes one
    // away. A test can compare it before and after a walk to find enumerators that were not
    // deleted.
    static inline int s_alive = 0;
    // A copied m_counter would not count itself while the destructor would still subtract, so
    // copying is ruled out.
    FakeEnum(const FakeEnum&) = delete;
    ~FakeEnum() override { --s_alive; }

private:
    const FakeNode& Current() const { return m_node->children[m_index]; }
    // Stands on the first accepted item from m_index on.
    bool Settle()
    {
        for (; m_index < m_node->children.size(); ++m_index)
        {
            m_findData = FindDataOf(Current());
            // Folders pass without asking the filter, so files below them can still be reached; a
            // file needs a match when a filter is set. For an empty folder, or one with all its
            // files rejected, the loop runs out and the result is false.
            if (Current().folder || !m_pFileFilter || m_pFileFilter->Match(m_findData))
                return true;
        }
        return false;
    }

    const FakeNode* m_node;
    size_t m_index = 0;
    bool m_opened = false;
    FilterI* m_filter = nullptr;
    WIN32_FIND_DATAW m_findData;

public:
    struct Counter
    {
        Counter() { ++s_alive; }
    } m_counter;
};

class FakeEnumFactory : public ResourceEnumFactoryI
{
public:
    explicit FakeEnumFactory(const FakeNode* root) : m_root(root) {}
    ResourceEnumI* Create() override
    {
        auto* e = new FakeEnum(m_root);
        // The root gets its file filter here; nested enumerators take theirs from their parent in
        // OpenCurrent.
        e->m_pFileFilter = m_pFileFilter;
        return e;
    }
    void GetMask(WString& mask) const override { mask = u"*?folder"; }
    void GetName(WString& name) const override { name = u"fake"; }

private:
    const FakeNode* m_root;
};

// Rejects items whose name starts with the given letter.
class RejectLetterFilter : public ResourceFilterI
{
public:
    explicit RejectLetterFilter(WChar letter) : m_letter(letter) {}
    bool Match(const WIN32_FIND_DATAW& item) const override
    {
        // Compares the first character exactly, so 'a' does not reject "Alpha". FakeEnum asks this
        // for files only.
        return item.cFileName[0] != m_letter;
    }
    bool IsAcceptAll() const override { return false; }
    bool MatchSize(uint64_t) const override { return true; }
    bool AreFilesExcluded() const override { return false; }

private:
    WChar m_letter;
};
