// The enumerator factory for archives: creates a ResourceEnum7z for every
// archive file a walk meets. Its key is "7z", its name "7z Archive Filter",
// and its extensions are those the 7-Zip library's formats report (none
// without the library, so archives are then walked as plain files).
//
// Start-up binds each of its extensions in the process-wide enumerator
// registry (RegisterArchiveEnumFactory); until the engine configuration
// does it, tests and varkel-bench register it themselves.
#pragma once

#include "kestrin/ResourceEnumI.h"

class ResourceEnumAbstractFactory;

class ArchiveEnumFactory : public ResourceEnumFactoryI
{
public:
    ArchiveEnumFactory();

    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = u"7z"; }
    void GetName(WString& name) const override { name = u"7z Archive Filter"; }
};

// The one factory of the process, built on first use.
ArchiveEnumFactory* GetArchiveEnumFactory();

// Binds the factory under its key and each of its extensions.
void RegisterArchiveEnumFactory(ResourceEnumAbstractFactory& registry,
                                ResourceEnumFactoryI* factory);
