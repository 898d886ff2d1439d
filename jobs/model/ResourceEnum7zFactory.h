// The enumerator factory of archives and compound documents: the key "7z",
// the name "7z Archive Filter", and the extensions it opens, which also
// make those extensions "Archive" in the extension categories.
//
// Until the archive source is built in, Create answers no enumerator: a
// walk then reads such a file as a plain file, as for any key without an
// enumerator.
#pragma once

#include "kestrin/walk/ResourceEnumI.h"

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
