/*
 * Keeps the part of a resource tree that does not depend on how records are stored: appending
 * records, interning their names, handing out word blocks and filling the remap table. The add
 * functions cut the text into names and end in AppendRecord, which interns the name, has the
 * derived class write record m_nSize and only then counts it. cUIMax stands for nothing there: no
 * parent, a failed add, a remap entry not set. The mutex is recursive, so an override can lock it
 * again while an add holds it.
 */
#include "kestrin/tree/Index2FileBase.h"

#include "base/LogManager.h"
#include "base/Strings.h"

namespace
{
constexpr uint32_t kGrowStep = 100000;
constexpr uint32_t kCollationLimit = 10000;
} // namespace

Index2FileBase::Index2FileBase(uint32_t poolBlockSize) : m_dict(poolBlockSize) {}

Index2FileBase::~Index2FileBase() = default;

size_t Index2FileBase::GetDataMemoryUsage() const
{
    size_t total = m_strSourcePath.capacity() * 2;
    for (const auto& [name, block] : m_mapBlocks)
        total += name.capacity() * 2 + 32;
    if (m_pRIdxReMapper)
        total += size_t(m_nSizeMax) * 4;
    return total + size_t(m_dict.GetDataMemoryUsage());
}

const WChar* Index2FileBase::Intern(const WString& name)
{
    // The hook runs before the pool is touched, because an override may load a saved pool into
    // m_dict at this point.
    BeforeNewName();
    return m_dict.AddString(name.data(), uint32_t(name.size()));
}

uint32_t Index2FileBase::AppendRecord(const WChar* name, size_t length, uint32_t parent)
{
    BeforeNewName();
    if (m_nSize == m_nSizeMax)
        Reserve(kGrowStep);
    // The record is written at m_nSize before the count moves, so a failed SetItem leaves the size
    // as it was.
    if (SetItem(m_dict.AddString(name, length), parent) == cUIMax)
        return cUIMax;
    return m_nSize++;
}

uint32_t Index2FileBase::AddEmptyResource(const WString& path, uint32_t parent)
{
    if (!path.empty())
        ReportAssertion(u"resPath.empty()", u"Index2FileBase", __LINE__);
    return AppendRecord(u"", 0, parent);
}

// Inner separators are not cut here: "a/b/" becomes one record named "a/b", and "/" alone gives an
// empty name.
uint32_t Index2FileBase::AddResource(const WString& name, uint32_t parent)
{
    std::lock_guard lock(m_cs);
    if (name.empty())
        return AddEmptyResource(name, parent);
    // One trailing separator is dropped.
    return AppendRecord(name.data(), name.size() - (name.back() == u'/' ? 1 : 0), parent);
}

// With 20 records, "a//b/" under parent 7 adds "a" as record 20 under 7 and "b" as record 21 under
// 20, and returns 21. A path of separators only adds nothing and returns cUIMax.
uint32_t Index2FileBase::AddPath(const WString& path, uint32_t parent)
{
    std::lock_guard lock(m_cs);
    if (path.empty())
        return AddEmptyResource(path, parent);
    // Each run of characters between separators is a name (empty ones are
    // skipped), taken where it stands: a walk records many files so.
    uint32_t last = cUIMax;
    const WChar* text = path.data();
    const size_t size = path.size();
    for (size_t pos = 0;;)
    {
        while (pos < size && text[pos] == u'/')
            ++pos;
        if (pos == size)
            break;
        size_t end = pos;
        while (end < size && text[end] != u'/')
            ++end;
        const uint32_t added = AppendRecord(text + pos, end - pos, parent);
        if (added == cUIMax)
            break;
        last = parent = added;
        pos = end;
    }
    if (last == cUIMax && m_nSize == 0)
        ReportAssertion(u"m_nSize > 0", u"Index2FileBase", __LINE__);
    return last;
}

uint32_t Index2FileBase::AddResourceName(const WString& name, uint32_t parent)
{
    std::lock_guard lock(m_cs);
    if (name.find(u'/') != WString::npos)
        ReportAssertion(u"resName has no separator", u"Index2FileBase", __LINE__);
    return AppendRecord(name.data(), name.size(), parent);
}

void Index2FileBase::SetResourceAt(const WString& name, uint32_t record, uint32_t parent)
{
    std::lock_guard lock(m_cs);
    if (name.empty())
    {
        AddEmptyResource(name, parent);
        return;
    }
    // A root keeps its whole path as its name (the NTFS reader names a
    // volume's root folder so); only the names below it are single names.
    if (parent != cUIMax && name.find(u'/') != WString::npos)
        ReportAssertion(u"resName has no separator", u"Index2FileBase", __LINE__);
    SetItemAt(Intern(name), record, parent);
}

uint32_t Index2FileBase::AddRecords(uint32_t count)
{
    const uint32_t old = m_nSize;
    // Indexes must stay below cUIMax, which means no record. The limit is tested by subtraction
    // because m_nSize + count could wrap.
    if (count > cUIMax - 1 - m_nSize)
    {
        ReportAssertion(u"nSize <= m_nSizeMax", u"Index2FileBase", __LINE__);
        return old;
    }
    const uint32_t size = m_nSize + count;
    if (size > m_nSizeMax)
    {
        // Room for the shortage plus one percent of the new size: growing from a full 1000 by 500
        // asks for 15 + 500 = 515 more.
        const uint64_t extra = uint64_t(size) / 100 + size - m_nSizeMax;
        Reserve(uint32_t(std::min<uint64_t>(extra, cUIMax - 1 - m_nSizeMax)));
        // Reserve returns nothing, so the capacity tells whether it worked. On refusal the old
        // size is returned as well, and only GetSize shows that nothing was added.
        if (size > m_nSizeMax)
        {
            ReportAssertion(u"nSize <= m_nSizeMax", u"Index2FileBase", __LINE__);
            return old;
        }
    }
    m_nSize = size;
    ClearFrom(old);
    return old;
}

// A second call keeps the table and the places already set in it.
void Index2FileBase::PrepareRemap()
{
    std::lock_guard lock(m_cs);
    if (m_pRIdxReMapper)
        return;
    m_pRIdxReMapper.reset(new uint32_t[m_nSizeMax ? m_nSizeMax : 1]);
    std::fill_n(m_pRIdxReMapper.get(), m_nSizeMax, cUIMax);
}

uint32_t Index2FileBase::SetRemap(uint32_t record, uint32_t newPlace)
{
    std::lock_guard lock(m_cs);
    if (!m_pRIdxReMapper)
        return newPlace;
    if (record >= m_nSizeMax)
    {
        ReportAssertion(u"resIndex < m_nSizeMax", u"Index2FileBase", __LINE__);
        return newPlace;
    }
    // A record placed twice is reported, and the later place replaces the earlier one.
    if (m_pRIdxReMapper[record] != cUIMax)
        ReportAssertion(u"m_pRIdxReMapper[ resIndex ] == cUIMax", u"Index2FileBase", __LINE__);
    m_pRIdxReMapper[record] = newPlace;
    return newPlace;
}

// Blocks lie one after another in a record's words: a first block of 2 words starts at 0, a second
// of 3 words at 2, and m_nSymbols is then 5. Asking for a known name returns its start and
// reserves nothing.
uint32_t Index2FileBase::AllocateBlock(const WString& name, uint32_t words)
{
    std::lock_guard lock(m_cs);
    auto it = m_mapBlocks.find(name);
    if (it != m_mapBlocks.end())
    {
        if (it->second.m_nLen != words)
            ReportAssertion(u"it->second.m_nLen == nSize", u"Index2FileBase", __LINE__);
        return it->second.m_nStart;
    }
    Block block;
    block.m_nStart = m_nSymbols;
    block.m_nLen = words;
    m_mapBlocks.emplace(name, block);
    m_nSymbols += words;
    return block.m_nStart;
}

// An unknown name gives a block with start cUIMax and length 0.
Index2FileBase::Block Index2FileBase::GetBlock(const WString& name) const
{
    auto it = m_mapBlocks.find(name);
    return it == m_mapBlocks.end() ? Block() : it->second;
}

int Index2FileBase::CompareText(const WChar* a, const WChar* b) const
{
    if (m_nSize < kCollationLimit)
        return CompareNoCasePtr(a, b);
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    // The closing 0 takes part in the comparison, so a prefix sorts first: "ab" against "ABC"
    // meets 0 against 'c' and gives -1.
    for (;; ++a, ++b)
    {
        const WChar ca = ToLowerChar(*a);
        const WChar cb = ToLowerChar(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}
