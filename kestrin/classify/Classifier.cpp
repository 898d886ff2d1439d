/*
 * Scores a file against the loaded classes and picks the smallest score. Classify marks the cached
 * counters stale and empties them, then asks CountFile for a counter per class; the file is read
 * at the first class of a kind, and later classes of that kind share the result. Scores lie in two
 * parallel arrays, indexed like the class vectors and kept between calls.
 */
#include "kestrin/classify/Classifier.h"

#include "base/LogManager.h"
#include "base/PathNames.h"
#include "kestrin/classify/ClassesInfo.h"
#include "kestrin/core/ResourceProcessorImpl.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/search/ScoreKeys.h"
#include "kestrin/streams/DataStreamPlain.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace
{
// The score of a class that lacks an n-gram of the file.
constexpr double kImpossibleMantissa = DBL_MAX;
constexpr uint32_t kImpossibleExponent = cUIMax;
// The largest exponent a possible score keeps.
constexpr uint64_t kMaxExponent = uint64_t(cUIMax) - 1;
// The table size of a kind-4 file counter (prime, as the searches use).
constexpr uint32_t kNgramTableSize = 1000619;
} // namespace

Classifier::Classifier() : m_pClassesInfo(new ClassesInfo), m_pFiltersManager(new FiltersManager) {}

Classifier::~Classifier()
{
    delete m_pClassesInfo;
    delete m_pFiltersManager;
    // Pointers handed out by CountFile end here, with the cache that owns them.
    for (auto& [kind, entry] : m_mapCache)
        delete entry.counter;
}

// The cache is keyed by kind and not by path: a counter that is not stale is returned whatever
// path is given. Classify is what marks entries stale, so it has to run between two files.
ResourceIdxInfoI* Classifier::CountFile(const WString& path, uint8_t kind)
{
    auto it = m_mapCache.find(kind);
    if (it == m_mapCache.end())
    {
        ResourceIdxInfoI* counter = CreateResourceIdxInfo(kind);
        if (!counter)
        {
            ReportAssertion(u"0 != res", u"Classifier", __LINE__);
            return nullptr;
        }
        counter->Init(kind == 4 ? kNgramTableSize : 0);
        counter->Clear();
        it = m_mapCache.emplace(kind, CacheEntry{false, counter}).first;
    }
    else if (!it->second.stale)
        return it->second.counter;
    // Cleared before the file is read, so a file that yields nothing is not read again for the
    // next class of this kind.
    it->second.stale = false;
    ResourceIdxInfoI* counter = it->second.counter;

    // The private registry starts empty: without filters nothing would be
    // read. It takes the shared registry's filters, read by extension, and
    // the plain bytes where not even a default filter is bound.
    std::vector<FilterI*> held;
    m_pFiltersManager->GetFilters(held);
    if (held.empty())
    {
        m_pFiltersManager->CopyFrom(*::GetFiltersManager());
        m_pFiltersManager->m_nMode = FiltersManager::ModeByExtension;
        if (!m_pFiltersManager->GetFilter(u"\x01"))
            m_pFiltersManager->RegisterExtension(u"*", GetFilterBits());
    }
    FilterI* filter = m_pFiltersManager->GetFilter(GetFileExtension(path));
    if (!filter)
        filter = m_pFiltersManager->GetNoneFilter();
    // The counter is still empty here, so a class scored with it keeps its starting score, which
    // Classify answers with "*".
    if (!filter)
        return counter;

    RPDefault processor(counter, true);
    DataStreamPlain stream;
    stream.SetName(ExtractFileName(path));
    stream.SetFullName(path);
    filter->Process(&processor, &stream);
    return counter;
}

void Classifier::Classify(WString& name, const WString& path)
{
    // Set first, so the early returns below already carry the answer for no class.
    name.assign(1, u'*');
    ClassesInfo& classes = *m_pClassesInfo;
    // The smallest size keeps the indexes below valid in all the vectors; the map can be shorter
    // than they are when names repeat.
    const size_t count = std::min({classes.m_mapClass.size(), classes.m_vecClass.size(),
                                   classes.m_vecClassInfo.size(), classes.m_vecClassType.size()});
    if (count == 0)
        return;
    // The counters are emptied here because CountFile counts into a reused one without clearing
    // it.
    for (auto& [kind, entry] : m_mapCache)
    {
        entry.stale = true;
        entry.counter->Clear();
    }
    if (count > 0xFF)
        ReportAssertion(u"nNumberOfClasses == ((GUChar)nNumberOfClasses)", u"Classifier", __LINE__);
    if (count > m_nCapacity)
    {
        // The arrays only grow. The exponents start without a value, which is fine as the scoring
        // loop sets each one before the comparison reads it.
        m_pExponents.reset(new uint32_t[count]);
        m_pMantissas.reset(new double[count]);
        m_nCapacity = uint32_t(count);
    }
    for (size_t i = 0; i < count; ++i)
        m_pMantissas[i] = 0.0;

    for (size_t i = 0; i < count; ++i)
    {
        double mantissa = 1.0;
        // Wide: a large power can move it past the end of a u32.
        uint64_t exponent = 0;
        bool impossible = false;
        SCounterI* classStats =
            classes.m_vecClassInfo[i] ? classes.m_vecClassInfo[i]->GetCounter() : nullptr;
        ResourceIdxInfoI* fileInfo =
            classStats ? CountFile(path, classes.m_vecClassType[i]) : nullptr;
        if (!fileInfo)
        {
            ReportAssertion(u"0 != fileInfo", u"Classifier", __LINE__);
            impossible = true;
        }
        else
        {
            // With T = 100, f = 4 and c = 2 the base is 100 / 4 - 1 = 24, so this n-gram
            // multiplies the score by 576.
            const double total = classStats->GetSymbols();
            SCounterIteratorI* it = fileInfo->GetCounter()->GetIterator();
            for (; it->IsValid(); it->Next())
            {
                const uint32_t fileCount = it->GetCount();
                if (fileCount == 0)
                    continue;
                // The loop runs over the file's n-grams, so one that only the class has does not
                // affect the score, while one that the class lacks rules it out at once.
                const uint32_t c = classStats->GetCount(it->GetSymbol());
                if (c == 0)
                {
                    impossible = true;
                    break;
                }
                // The class's statistics play the resource's part of the
                // search: (T / f - 1) to the power c.
                const ScoreStep step =
                    MultiplyScore(mantissa, exponent, total / double(fileCount) - 1.0, c);
                if (step.tinyFactor)
                    ReportAssertion(u"cdNegLBound >= dTmp || dTmp >= cdLBound", u"Classifier",
                                    __LINE__);
                if (step.tinyProduct)
                    ReportAssertion(u"cdNegLBound >= dProbability || dProbability >= cdLBound",
                                    u"Classifier", __LINE__);
            }
        }
        if (impossible)
        {
            m_pMantissas[i] = kImpossibleMantissa;
            m_pExponents[i] = kImpossibleExponent;
        }
        else
        {
            m_pMantissas[i] = mantissa;
            // The cap keeps a huge but possible score one below the impossible exponent, so it
            // still ranks ahead of a class that was ruled out.
            m_pExponents[i] = uint32_t(std::min(exponent, kMaxExponent));
        }
    }

    // Smallest exponent, then smallest mantissa; of equal scores the later.
    size_t best = count;
    // The exponent decides before the mantissa: exponent 1 with mantissa 7 (56) beats exponent 2
    // with mantissa 1 (64).
    for (size_t i = 0; i < count; ++i)
        if (best == count || m_pExponents[i] < m_pExponents[best] ||
            (m_pExponents[i] == m_pExponents[best] && m_pMantissas[i] <= m_pMantissas[best]))
            best = i;
    if (best == count)
        return;
    // These are the starting values, left as they were when the file gave no n-grams. Comparing
    // doubles exactly works here because the value was assigned, not computed.
    const bool untouched = m_pMantissas[best] == 1.0 && m_pExponents[best] == 0;
    // A possible score has a smaller exponent, so an impossible winner means that no class was
    // possible.
    const bool impossible =
        m_pMantissas[best] == kImpossibleMantissa && m_pExponents[best] == kImpossibleExponent;
    if (!untouched && !impossible)
        name = classes.m_vecClass[best];
}
