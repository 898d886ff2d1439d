// The enumerator factory of archives and compound documents: the key "7z",
// the name "7z Archive Filter", and the extensions it opens, which also
// make those extensions "Archive" in the extension categories.
//
// Create answers a new archive enumerator (ResourceEnum7z). Without the
// system's 7-Zip library that enumerator opens nothing, and the walk reads
// the archive as a plain file.
#pragma once

#include "kestrin/walk/ResourceEnumI.h"

class ResourceEnumAbstractFactory;

class ResourceEnum7zFactory : public ResourceEnumFactoryI
{
public:
    ResourceEnum7zFactory();

    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = DefaultKey(); }
    void GetName(WString& name) const override { name = Name(); }

    static const WString& DefaultKey();
    static const WString& Name();
};

// The process-wide factory, built on first use.
ResourceEnum7zFactory* GetResourceEnum7zFactory();

// Binds the process-wide factory in the registry under its key and each of
// its extensions, as start-up's extension map does.
void RegisterResourceEnum7zFactory(ResourceEnumAbstractFactory& registry);
