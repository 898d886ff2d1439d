// The enumerator registry: factories by key.
//
// Keys are lower-case file extensions ("zip", "7z", registered by the archive
// source) or masks that start with "*?" ("*?folder", "*?file",
// "*?file_list", and those of the network and FTP sources). The process-wide
// registry is filled at start-up; each job copies it into a private one,
// where it may switch keys off by binding them to no factory. A registry
// never owns its factories. Every operation but GetKeysOf and the read of
// CopyFrom's source takes the registry's lock.
#pragma once

#include "base/HashtableStr.h"
#include "base/Types.h"

#include <mutex>
#include <set>
#include <vector>

class ResourceEnumFactoryI;
class ResourceEnumI;

class ResourceEnumAbstractFactory
{
public:
    ResourceEnumAbstractFactory();
    ~ResourceEnumAbstractFactory();
    ResourceEnumAbstractFactory(const ResourceEnumAbstractFactory&) = delete;
    ResourceEnumAbstractFactory& operator=(const ResourceEnumAbstractFactory&) = delete;

    // Builds the process-wide registry (once).
    static ResourceEnumAbstractFactory* ConstructSingleton();

    // A new enumerator of the factory bound to the key; null when the key is
    // unknown or bound to no factory.
    ResourceEnumI* CreateEnumerator(const WString& key);
    // True when the key was new; a known key is rebound. A null factory
    // switches the key off.
    bool RegisterFactory(const WString& key, ResourceEnumFactoryI* factory);
    ResourceEnumFactoryI* FindFactoryByName(const WString& name);
    // The factory bound to the key, or null.
    ResourceEnumFactoryI* FindFactory(const WString& key);
    // Every factory ever registered (a switched-off key keeps its factory here).
    void GetFactories(std::vector<ResourceEnumFactoryI*>& factories);
    // Fills a private registry from another one; false on the process-wide one.
    bool CopyFrom(const ResourceEnumAbstractFactory& source);
    // Every key bound to the factory, in the order they were bound.
    void GetKeysOf(std::set<WString>& keys, ResourceEnumFactoryI* factory) const;

    bool IsSingleton() const { return m_bSingleton; }

private:
    ResourceEnumFactoryI* Find(const WString& key) const;

    mutable std::mutex m_cs;
    bool m_bSingleton = false;
    std::set<ResourceEnumFactoryI*> m_setFactories;
    // Factory by key; iterates in the order the keys were first bound.
    hashtableStr<elem_str, ResourceEnumFactoryI*> m_keys;
};

// The process-wide registry, built on first use.
ResourceEnumAbstractFactory* GetResourceEnumAbstractFactory();
