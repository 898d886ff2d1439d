/*
 * Collects the extensions the 7-Zip library reports, hands out a new archive enumerator on request
 * and binds the factory in a registry under its mask and each extension.
 */
#include "sources/archives/ArchiveEnumFactory.h"

#include "kestrin/ResourceEnumAbstractFactory.h"
#include "sources/archives/CCodecs.h"
#include "sources/archives/ResourceEnum7z.h"

ArchiveEnumFactory::ArchiveEnumFactory()
{
    // Read once, when the factory is built; without codecs the set stays empty.
    if (const CCodecs* codecs = GetCodecs())
        for (const WString& extension : codecs->GetAllExtensions())
            m_setExtensions.insert(extension);
}

ResourceEnumI* ArchiveEnumFactory::Create()
{
    auto* e = new ResourceEnum7z;
    // Each enumerator gets the filter and progress set on the factory at this moment; later
    // changes do not reach it.
    e->m_pFileFilter = m_pFileFilter;
    e->m_pProgress = m_pProgress;
    return e;
}

ArchiveEnumFactory* GetArchiveEnumFactory()
{
    static ArchiveEnumFactory factory;
    return &factory;
}

void RegisterArchiveEnumFactory(ResourceEnumAbstractFactory& registry,
                                ResourceEnumFactoryI* factory)
{
    // The mask is bound as it stands, while extensions first go through RegistryKeyOf to get their
    // key form.
    WString key;
    factory->GetMask(key);
    registry.RegisterFactory(key, factory);
    for (const WString& extension : factory->m_setExtensions)
        registry.RegisterFactory(ResourceEnumI::RegistryKeyOf(extension), factory);
}
