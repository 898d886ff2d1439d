// Hand-made .idx images: every field under the test's control, so scores
// can be set exactly and single fields damaged. The tree is record 0, the
// root "/idx", and one record per name below it, each with its symbol
// total in the "IndexB_O" block; the word kind gets a saved dictionary of
// the given words (term id = position).
#pragma once

#include "base/ByteStream.h"
#include "kestrin/counting/TermDictionary.h"
#include "kestrin/counting/Varint.h"
#include "kestrin/tree/Index2File.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using IdxBytes = std::vector<uint8_t>;

struct IdxPosting
{
    uint32_t m_nResource;
    uint32_t m_nCount;
};

struct IdxList
{
    uint32_t m_nSymbol;
    std::vector<IdxPosting> m_postings;
    // The directory entry goes last, after IdxContents::m_after.
    bool m_bLate = false;
};

struct IdxContents
{
    uint8_t m_nKind = 1;
    uint32_t m_nBits = 3;
    uint32_t m_nMode = 0;
    std::vector<std::u16string> m_names;
    // Per record, the root's included.
    std::vector<uint32_t> m_totals;
    std::vector<IdxList> m_lists;
    std::vector<std::string> m_terms;
    // Directory entries of symbols left out of the lists (never a query's)
    // before the lists' entries, and raw entries (symbol, resources,
    // bytes, position) after them.
    uint32_t m_nFillerBefore = 0;
    std::vector<std::array<uint32_t, 4>> m_after;
};

struct IdxLayout
{
    uint32_t m_nDirectoryPos = 0;
    uint32_t m_nTreePos = 0;
    uint32_t m_nTermsPos = 0;
    // Where record i's four words (parent, pool block, offset, total) start.
    uint32_t RecordAt(uint32_t i) const { return m_nRecordsAt + i * 16; }
    uint32_t m_nRecordsAt = 0;
    std::vector<uint32_t> m_listPos;
};

inline void PutIdxU32(IdxBytes& b, size_t at, uint32_t v)
{
    if (at + 4 > b.size())
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

inline uint32_t GetIdxU32(const IdxBytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

inline void AppendIdxVarint(IdxBytes& b, uint32_t v)
{
    unsigned char buf[kMaxVarintBytes];
    unsigned char* end = PutVarint(v, buf);
    b.insert(b.end(), buf, end);
}

inline IdxBytes MakeIdxImage(const IdxContents& contents, IdxLayout* layout = nullptr)
{
    IdxLayout local;
    IdxLayout& at = layout ? *layout : local;
    IdxBytes b(31, 0);
    b[0] = contents.m_nKind;
    PutIdxU32(b, 3, 201403);
    PutIdxU32(b, 7, 10000000);
    PutIdxU32(b, 11, contents.m_nBits);
    PutIdxU32(b, 15, 1000000);
    const uint32_t mask = contents.m_nBits < 8 ? (1u << contents.m_nBits) - 1 : 0;
    std::vector<uint32_t> bytes;
    at.m_listPos.clear();
    for (const IdxList& list : contents.m_lists)
    {
        at.m_listPos.push_back(uint32_t(b.size()));
        uint32_t previous = 0;
        bool first = true;
        for (const IdxPosting& p : list.m_postings)
        {
            const uint32_t delta = first ? p.m_nResource : p.m_nResource - previous;
            first = false;
            previous = p.m_nResource;
            if (p.m_nCount >= 1 && p.m_nCount <= mask)
                AppendIdxVarint(b, delta << contents.m_nBits | p.m_nCount);
            else
            {
                AppendIdxVarint(b, delta << contents.m_nBits);
                AppendIdxVarint(b, p.m_nCount);
            }
        }
        bytes.push_back(uint32_t(b.size()) - at.m_listPos.back());
    }
    at.m_nDirectoryPos = uint32_t(b.size());
    for (uint32_t i = 0; i < contents.m_nFillerBefore; ++i)
    {
        const size_t e = b.size();
        PutIdxU32(b, e, 0x10000000u + i);
        PutIdxU32(b, e + 4, 0);
        PutIdxU32(b, e + 8, 0);
        PutIdxU32(b, e + 12, cUIMax);
    }
    auto entries = [&](bool late)
    {
        for (size_t i = 0; i < contents.m_lists.size(); ++i)
        {
            if (contents.m_lists[i].m_bLate != late)
                continue;
            const size_t e = b.size();
            PutIdxU32(b, e, contents.m_lists[i].m_nSymbol);
            PutIdxU32(b, e + 4, uint32_t(contents.m_lists[i].m_postings.size()));
            PutIdxU32(b, e + 8, bytes[i]);
            PutIdxU32(b, e + 12, at.m_listPos[i]);
        }
    };
    entries(false);
    for (const auto& raw : contents.m_after)
    {
        const size_t e = b.size();
        for (size_t w = 0; w < 4; ++w)
            PutIdxU32(b, e + 4 * w, raw[w]);
    }
    entries(true);
    at.m_nTreePos = uint32_t(b.size());
    Index2File tree(1, 64);
    tree.AllocateBlock(u"IndexB_O", 1);
    tree.AddResource(u"/idx", cUIMax);
    for (const std::u16string& name : contents.m_names)
        tree.AddResource(name, 0);
    for (uint32_t r = 0; r < contents.m_totals.size() && r < tree.GetSize(); ++r)
        tree.SetWord(r, contents.m_totals[r], 0);
    MemoryOutStream treeBytes;
    treeBytes.WriteUInt32(tree.GetSymbolsUsed());
    tree.Save(treeBytes);
    b.insert(b.end(), treeBytes.GetData().begin(), treeBytes.GetData().end());
    at.m_nTermsPos = uint32_t(b.size());
    at.m_nRecordsAt = at.m_nTermsPos - tree.GetSize() * 16;
    if (contents.m_nKind == 5)
    {
        TermDictionary terms;
        for (const std::string& w : contents.m_terms)
            terms.AddWord(reinterpret_cast<const unsigned char*>(w.data()), uint32_t(w.size()));
        MemoryOutStream out;
        terms.Save(out);
        b.insert(b.end(), out.GetData().begin(), out.GetData().end());
    }
    PutIdxU32(b, b.size(), contents.m_nMode);
    PutIdxU32(b, 19, at.m_nDirectoryPos);
    PutIdxU32(b, 23, at.m_nTreePos);
    PutIdxU32(b, 27, at.m_nTermsPos);
    return b;
}
