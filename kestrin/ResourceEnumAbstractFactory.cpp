/*
 * Maps string keys to enumerator factories and creates enumerators through them. m_vecKeys holds
 * the bindings in order of first registration, m_mapKeys gives a key's index in it, and
 * m_setFactories holds the factories for search by name. One program-wide registry exists, and
 * other instances can take over its bindings with CopyFrom.
 */
#include "kestrin/ResourceEnumAbstractFactory.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/ResourceEnumI.h"

ResourceEnumAbstractFactory::ResourceEnumAbstractFactory() = default;

ResourceEnumAbstractFactory::~ResourceEnumAbstractFactory() = default;

ResourceEnumAbstractFactory* ResourceEnumAbstractFactory::ConstructSingleton()
{
    static ResourceEnumAbstractFactory* instance = [] {
        static ResourceEnumAbstractFactory registry;
        registry.m_bSingleton = true;
        return &registry;
    }();
    return instance;
}

ResourceEnumAbstractFactory* GetResourceEnumAbstractFactory()
{
    return ResourceEnumAbstractFactory::ConstructSingleton();
}

ResourceEnumFactoryI* ResourceEnumAbstractFactory::Find(const WString& key) const
{
    // Takes no lock itself; CreateEnumerator calls it with m_cs held.
    auto it = m_mapKeys.find(key);
    return it == m_mapKeys.end() ? nullptr : m_vecKeys[it->second].second;
}

ResourceEnumI* ResourceEnumAbstractFactory::CreateEnumerator(const WString& key)
{
    std::lock_guard lock(m_cs);
    ResourceEnumFactoryI* factory = Find(key);
    return factory ? factory->Create() : nullptr;
}

bool ResourceEnumAbstractFactory::RegisterFactory(const WString& key, ResourceEnumFactoryI* factory)
{
    std::lock_guard lock(m_cs);
    if (factory)
        m_setFactories.insert(factory);
    // A known key is rebound in place and keeps its position, so false means "replaced", not
    // "failed". The former factory stays in m_setFactories and can still be found by name. A null
    // factory leaves the key present but unable to create anything.
    auto it = m_mapKeys.find(key);
    if (it != m_mapKeys.end())
    {
        m_vecKeys[it->second].second = factory;
        return false;
    }
    // The size before the append is the index the new pair will get.
    m_mapKeys.emplace(key, m_vecKeys.size());
    m_vecKeys.emplace_back(key, factory);
    return true;
}

ResourceEnumFactoryI* ResourceEnumAbstractFactory::FindFactoryByName(const WString& name)
{
    std::lock_guard lock(m_cs);
    WString other;
    for (ResourceEnumFactoryI* factory : m_setFactories)
    {
        factory->GetName(other);
        if (CompareCollate(other, name) == 0)
            return factory;
    }
    return nullptr;
}

bool ResourceEnumAbstractFactory::CopyFrom(const ResourceEnumAbstractFactory& source)
{
    if (m_bSingleton)
    {
        ReportAssertion(u"!m_bSingleton", u"ResourceEnumAbstractFactory", __LINE__);
        return false;
    }
    if (&source == this)
        return true;
    std::lock_guard lock(m_cs);
    // Copies the pointers, so both registries share the same factory objects.
    m_setFactories = source.m_setFactories;
    m_vecKeys = source.m_vecKeys;
    m_mapKeys = source.m_mapKeys;
    return true;
}

void ResourceEnumAbstractFactory::GetKeysOf(std::set<WString>& keys,
                                            ResourceEnumFactoryI* factory) const
{
    for (const auto& [key, bound] : m_vecKeys)
        if (bound == factory)
            keys.insert(key);
}
