/*
 * Mounts index files and answers a query with one block of rows for each index that has hits.
 * Mounting passes each tree to the result holder, so the holder has to be set first and must
 * outlive the searches, which go on using the trees. Search maps the query once, counts it anew
 * for each index, and lets the base class fill the candidate arrays, which every index reuses. An
 * index that fails leaves a message through Skip, and the loop goes on with the next.
 */
#include "kestrin/search/SSearch_N.h"

#include "base/ErrorTexts.h"
#include "base/LogManager.h"
#include "kestrin/counting/ResourceIdxInfoI.h"
#include "kestrin/counting/SCounterI.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/IndexSource.h"
#include "kestrin/search/MountedIndex.h"
#include "kestrin/tree/Index2FileBase.h"
#include "platform/ProgramDir.h"

#include <algorithm>
#include <cerrno>

namespace
{
const WChar* const kSearchNSource = u"SSearch_N";
// Caps the size hint given to a counter: a query of 10 bytes gives 2 * 10 + 16 = 36, and from
// 500,302 bytes on the hint stays at this value.
constexpr uint32_t kLargestHint = 1000619;
} // namespace

struct SSearch_N::Mounted
{
    MountedIndex m_index;
    WString m_strPath;
};

SSearch_N::SSearch_N(uint32_t mapperContext, const WString& defaultCharset, bool processFileNames)
    : m_strDefaultCharset(defaultCharset), m_bProcessFileNames(processFileNames)
{
    m_mapper.SetContext(mapperContext);
}

// Defined here because Mounted is complete only in this file, and destroying m_vecIndexes needs
// the whole type.
SSearch_N::~SSearch_N()
{
    Clear();
}

void SSearch_N::Clear()
{
    // The counters outlive the indexes, so they let go of the dictionaries before the indexes are
    // destroyed. The paths are kept.
    for (auto& c : m_counters)
        if (c)
            c->SetTermDictionary(nullptr);
    m_vecIndexes.clear();
    m_vecMessages.clear();
    m_pResultHolder = nullptr;
}

bool SSearch_N::SetIndexFiles(const std::vector<WString>& paths)
{
    m_vecPaths.clear();
    for (const WString& p : paths)
    {
        // "./idx/a" becomes the program folder followed by "/idx/a". A path that starts with "../"
        // does not match and is kept as given.
        if (p.size() >= 2 && p[0] == u'.' && (p[1] == u'/' || p[1] == u'\\'))
            m_vecPaths.push_back(GetProgramDir() + u"/" + p.substr(2));
        else
            m_vecPaths.push_back(p);
    }
    return !m_vecPaths.empty();
}

void SSearch_N::SetResultHolder(ResultStructure* holder)
{
    SSearchBase::SetResultHolder(holder);
    if (!holder)
        return;
    // Rows are named by trees, so a holder set after mounting must already know the tree of every
    // mounted index.
    for (const auto& m : m_vecIndexes)
        if (holder->FindIndex2File(m->m_index.GetTree()) < 0)
            ReportAssertion(u"( n != (size_t)-1 )", kSearchNSource, __LINE__);
}

void SSearch_N::Skip(const WString& name, const WString& reason)
{
    WString line = u"Index skipped: " + name + u": " + reason;
    LogLine(line, LOG_ERROR);
    m_vecMessages.push_back(std::move(line));
}

bool SSearch_N::MountSource(std::unique_ptr<IndexSource> source, const WString& name)
{
    auto mounted = std::make_unique<Mounted>();
    mounted->m_strPath = name;
    if (!mounted->m_index.Mount(std::move(source)))
    {
        Skip(name, mounted->m_index.GetError());
        return false;
    }
    Index2FileBase* tree = mounted->m_index.GetTree();
    tree->SetSourcePath(name);
    if (!m_pResultHolder)
        ReportAssertion(u"0 != m_pResultHolder", kSearchNSource, __LINE__);
    else
    {
        // From here on the holder owns the tree.
        if (!m_pResultHolder->AddIndex2File(tree))
        {
            Skip(name, u"the result holds as many trees as it can");
            return false;
        }
        // The index gives up ownership only after the holder has accepted the tree. If the holder
        // refuses, the tree stays with mounted.
        mounted->m_index.ReleaseTree();
    }
    m_vecIndexes.push_back(std::move(mounted));
    return true;
}

void SSearch_N::MountIndexes()
{
    m_vecMessages.clear();
    for (const WString& path : m_vecPaths)
    {
        auto source = std::make_unique<IndexFileSource>();
        // Cleared so that an error left by an earlier call is not reported for this file; EIO
        // stands in when Open fails without setting errno.
        errno = 0;
        if (!source->Open(path))
        {
            Skip(path, u"cannot be opened: " + GetSystemErrorText(errno != 0 ? errno : EIO));
            continue;
        }
        MountSource(std::move(source), path);
    }
}

ResourceIdxInfoI* SSearch_N::CounterOf(uint8_t kind)
{
    if (kind < 1 || kind > 5)
    {
        ReportAssertion(u"0 <= n && n < 5", kSearchNSource, __LINE__);
        return nullptr;
    }
    // A counter is kept for later indexes and queries of the same kind. If creation fails, the
    // slot stays empty and the next call tries again.
    if (!m_counters[kind])
    {
        m_counters[kind].reset(CreateResourceIdxInfo(kind));
        if (!m_counters[kind])
            ReportAssertion(u"0 != pInfoSearch[ n ]", kSearchNSource, __LINE__);
    }
    return m_counters[kind].get();
}

bool SSearch_N::Search(const std::string& query)
{
    if (!m_pResultHolder)
    {
        ReportAssertion(u"0 != m_pResultHolder", kSearchNSource, __LINE__);
        return true;
    }
    m_nResult = 0;
    // A writable copy, since the mapper works on the buffer itself while the query is const.
    std::vector<unsigned char> mapped(query.begin(), query.end());
    auto length = uint32_t(mapped.size());
    m_mapper.Reset();
    m_mapper.Map(mapped.data(), length);
    // The query's own size bounds its distinct symbols.
    const uint32_t hint =
        length > 0 ? uint32_t(std::min<uint64_t>(2 * uint64_t(length) + 16, kLargestHint)) : 0;
    const bool tolerant = m_nMaxMissing > 0;
    bool scored = false;
    for (auto& m : m_vecIndexes)
    {
        MountedIndex& index = m->m_index;
        ResourceIdxInfoI* counter = CounterOf(index.GetKind());
        if (!counter)
            continue;
        counter->SetSegmentMode(index.GetSegmentMode());
        counter->SetTermDictionary(index.GetTermDictionary());
        counter->Init(hint);
        counter->ProcessData(mapped.data(), length);
        counter->Collect();
        SCounterI* symbols = counter->GetCounter();
        bool ok = true;
        if (symbols->GetNonZeros() != 0)
        {
            ok = Intersect(*symbols, index);
            // Stays set for the rest of the loop: the same query can count to symbols in one index
            // and to none in a later one, whose records are then listed with k 1.
            scored = true;
        }
        else if (index.LoadTree() && index.LoadAllRecords())
            AllRecords(index, scored);
        else
            ok = false;
        // The rows name only sound records: the hits and their ancestors
        // are read and checked before they are handed on.
        if (ok && m_nResult > 0 && !index.LoadRecords(m_vecResource.data(), m_nResult))
        {
            ok = false;
            m_nResult = 0;
        }
        // Done before ok is tested, so that a failed index also leaves the counter empty and
        // without its dictionary.
        counter->Clear();
        counter->SetTermDictionary(nullptr);
        if (!ok)
        {
            Skip(m->m_strPath, index.GetError());
            continue;
        }
        if (m_nResult == 0)
            continue;
        // The next index overwrites these arrays, so the holder must be done with them when
        // AddBlock returns.
        m_pResultHolder->Reserve(m_nResult, scored, tolerant);
        m_pResultHolder->AddBlock(m_nResult, m_vecResource.data(), m_vecK.data(), m_vecProb.data(),
                                  tolerant ? m_vecMissing.data() : nullptr, index.GetTree());
    }
    return true;
}
