/*
 * Binds keys to enumerator factories and makes enumerators through them. Registration keeps two
 * records: a table with the current binding of a key, and a set of the factories ever given, which
 * serves the lookup by name and the full list. Rebinding changes the table alone, so the two may
 * differ. The private Find takes no lock, because its callers already hold the mutex, which is not
 * recursive.
 */
#include "kestrin/walk/ResourceEnumAbstractFactory.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/walk/ResourceEnumI.h"

namespace
{
constexpr uint32_t kKeyTableSize = 1000;
} // namespace

ResourceEnumAbstractFactory::ResourceEnumAbstractFactory()
{
    m_keys.Init(kKeyTableSize);
}

ResourceEnumAbstractFactory::~ResourceEnumAbstractFactory() = default;

ResourceEnumAbstractFactory* ResourceEnumAbstractFactory::ConstructSingleton()
{
    static ResourceEnumAbstractFactory* instance = []
    {
        static ResourceEnumAbstractFactory registry;
        // The flag is set inside the initializer of the outer static, so no caller sees the
        // registry before it is marked.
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
    auto* e = m_keys.Find(key);
    // Null stands both for an unknown key and for one bound to no factory.
    return e ? e->value : nullptr;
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
    // Null stays out of the set, since FindFactoryByName calls through every member.
    if (factory)
        m_setFactories.insert(factory);
    if (auto* e = m_keys.Find(key))
    {
        // Registering "zip" with a factory and then with null returns true, then false; afterwards
        // CreateEnumerator gives null for "zip", while GetFactories still reports the factory.
        e->value = factory;
        return false;
    }
    m_keys.Insert(key, factory, true);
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

ResourceEnumFactoryI* ResourceEnumAbstractFactory::FindFactory(const WString& key)
{
    std::lock_guard lock(m_cs);
    return Find(key);
}

void ResourceEnumAbstractFactory::GetFactories(std::vector<ResourceEnumFactoryI*>& factories)
{
    std::lock_guard lock(m_cs);
    factories.assign(m_setFactories.begin(), m_setFactories.end());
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
    // Only this registry is locked, so the source must not change during the copy.
    std::lock_guard lock(m_cs);
    m_setFactories = source.m_setFactories;
    m_keys.Init(source.m_keys.GetBucketCount());
    // Null bindings are copied too, so a key switched off in the source stays off here.
    for (auto* e = source.m_keys.GetHead(); e; e = e->listNext)
        m_keys.Insert(WStringView(e->key, e->keyLength), e->value, true);
    return true;
}

void ResourceEnumAbstractFactory::GetKeysOf(std::set<WString>& keys,
                                            ResourceEnumFactoryI* factory) const
{
    // A null factory collects the switched-off keys.
    for (auto* e = m_keys.GetHead(); e; e = e->listNext)
        if (e->value == factory)
            keys.emplace(e->key, e->keyLength);
}
