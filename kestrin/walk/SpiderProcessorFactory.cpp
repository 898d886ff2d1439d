/*
 * Picks the factory that builds the spider for a start path and keeps the list it picks from. A
 * factory's name is its key in the list, and each entry carries a flag that says whether the list
 * deletes the factory.
 */
#include "kestrin/walk/SpiderProcessorFactory.h"

#include "base/FilePaths.h"
#include "kestrin/walk/SpiderProcessor.h"

SpiderProcessor* SpiderProcessorFactory::Create(ParamsHolder* params)
{
    return new SpiderProcessor(params);
}

void SpiderProcessorFactory::GetName(WString& name) const
{
    name = u"SpiderProcessorFactory";
}

bool SpiderProcessorFactory::Accepts(const WString& path) const
{
    return !IsUrlPath(path);
}

SpiderProcessorFactory* SpiderProcessorFactory::Clone() const
{
    // The copy is of this base type, so a derived factory has to override Clone as well, or its
    // clone loses its own Accepts and Create.
    auto* copy = new SpiderProcessorFactory;
    copy->m_nPriority = m_nPriority;
    return copy;
}

SpiderProcessorAbstractFactory::~SpiderProcessorAbstractFactory()
{
    Clear();
}

SpiderProcessor* SpiderProcessorAbstractFactory::CreateSpiderProcessor(const WString& path,
                                                                       ParamsHolder* params)
{
    m_strPath = path;
    SpiderProcessorFactory* best = nullptr;
    // The strict comparison lets the earlier entry win a tie: with accepting factories of priority
    // 1, 5 and 5, the second is taken.
    for (const auto& [factory, owned] : m_vecFactories)
        if (factory->Accepts(path) && (!best || factory->m_nPriority > best->m_nPriority))
            best = factory;
    return best ? best->Create(params) : nullptr;
}

void SpiderProcessorAbstractFactory::AddFactory(SpiderProcessorFactory* factory, bool owned)
{
    if (!factory)
        return;
    WString name, other;
    factory->GetName(name);
    for (auto& entry : m_vecFactories)
    {
        entry.first->GetName(other);
        if (other != name)
            continue;
        // Adding the same pointer again must not delete it; only its owned flag changes then.
        if (entry.first != factory && entry.second)
            delete entry.first;
        entry = {factory, owned};
        return;
    }
    m_vecFactories.emplace_back(factory, owned);
}

void SpiderProcessorAbstractFactory::CloneFrom(const SpiderProcessorAbstractFactory& other)
{
    // The other list must not be this one, since it is emptied before the copying starts.
    Clear();
    for (const auto& entry : other.m_vecFactories)
        m_vecFactories.emplace_back(entry.first->Clone(), true);
}

void SpiderProcessorAbstractFactory::Clear()
{
    for (auto& [factory, owned] : m_vecFactories)
        if (owned)
            delete factory;
    m_vecFactories.clear();
}
