// Classifier: names the document class a file belongs to.
//
// The file's own n-grams are counted once per kind that the loaded classes
// use, and every class is scored as in the search without an index: over
// the n-grams of the file, (T / f - 1) raised to c, where T is the class's
// total count, f the file's count and c the class's count of the n-gram,
// kept as a mantissa times a power of 8, with the search's own arithmetic
// (ScoreKeys.h: a base at or below 0, as a class whose total is below the
// file's count gives, makes the factor 0). The smallest score wins; a file
// with an n-gram no class has, a file without n-grams, or an empty class
// set gives "*".
//
// The classifier reads files through its own filters registry, copied from
// the process-wide one the first time it counts (by extension, whatever
// mode the find dialog left on the shared registry), so a document is
// classified by its text and not by its raw bytes.
#pragma once

#include "base/Types.h"

#include <map>
#include <memory>

class ClassesInfo;
class FiltersManager;
class ResourceIdxInfoI;

class Classifier
{
public:
    Classifier();
    virtual ~Classifier();
    Classifier(const Classifier&) = delete;
    Classifier& operator=(const Classifier&) = delete;

    // The class name, or "*".
    void Classify(WString& name, const WString& path);
    // The file's statistics for one kind; owned by the classifier's cache.
    ResourceIdxInfoI* CountFile(const WString& path, uint8_t kind);

    ClassesInfo& GetClassesInfo() { return *m_pClassesInfo; }
    // The private registry; empty until the first count fills it.
    FiltersManager& GetFiltersManager() { return *m_pFiltersManager; }

private:
    struct CacheEntry
    {
        bool stale = false;
        ResourceIdxInfoI* counter = nullptr;
    };

    std::map<uint8_t, CacheEntry> m_mapCache;
    ClassesInfo* m_pClassesInfo;
    uint32_t m_nCapacity = 0;
    std::unique_ptr<uint32_t[]> m_pExponents;
    std::unique_ptr<double[]> m_pMantissas;
    FiltersManager* m_pFiltersManager;
};
