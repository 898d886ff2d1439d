// Choosing the spider for a start path.
//
// Each source registers a SpiderProcessorFactory with a priority; a job's
// SpiderProcessorAbstractFactory holds clones of them and, for a start path,
// asks the highest-priority factory that accepts it (the first one added on
// a tie) to create the spider. The generic factory (priority 1) serves every
// path but FTP and HTTP addresses.
#pragma once

#include "base/Types.h"

#include <utility>
#include <vector>

class ParamsHolder;
class SpiderProcessor;

class SpiderProcessorFactory
{
public:
    SpiderProcessorFactory() = default;
    virtual ~SpiderProcessorFactory() = default;
    SpiderProcessorFactory(const SpiderProcessorFactory&) = delete;
    SpiderProcessorFactory& operator=(const SpiderProcessorFactory&) = delete;

    virtual SpiderProcessor* Create(ParamsHolder* params);
    virtual void GetName(WString& name) const;
    virtual bool Accepts(const WString& path) const;
    virtual SpiderProcessorFactory* Clone() const;

    int32_t m_nPriority = 1;
};

class SpiderProcessorAbstractFactory
{
public:
    SpiderProcessorAbstractFactory() = default;
    ~SpiderProcessorAbstractFactory();
    SpiderProcessorAbstractFactory(const SpiderProcessorAbstractFactory&) = delete;
    SpiderProcessorAbstractFactory& operator=(const SpiderProcessorAbstractFactory&) = delete;

    // A new spider from the best factory that accepts the path, or null.
    SpiderProcessor* CreateSpiderProcessor(const WString& path, ParamsHolder* params);
    // A factory of the same name is replaced (and deleted when owned).
    void AddFactory(SpiderProcessorFactory* factory, bool owned);
    // Owned clones of every factory of the other list.
    void CloneFrom(const SpiderProcessorAbstractFactory& other);
    void Clear();

    const WString& GetLastPath() const { return m_strPath; }
    size_t GetFactoryCount() const { return m_vecFactories.size(); }

private:
    std::vector<std::pair<SpiderProcessorFactory*, bool>> m_vecFactories;
    WString m_strPath;
};
