/*
 * Describes the archive enumerator to the rest of the program: the constructor fills the inherited
 * extension set, and the static functions supply the key and name that GetMask and GetName copy
 * out.
 */
#include "jobs/model/ResourceEnum7zFactory.h"

ResourceEnum7zFactory::ResourceEnum7zFactory()
{
    // "iso" is listed twice; the set keeps it once.
    static const char16_t* const kExtensions[] = {
        u"zip", u"jar", u"war", u"ear", u"xpi",  u"bz2", u"bzip2", u"tbz2", u"tbz",  u"rar",
        u"r00", u"arj", u"z",   u"taz", u"lzh",  u"lha", u"7z",    u"cab",  u"lzma", u"lzma86",
        u"iso", u"xar", u"hfs", u"dmg", u"msi",  u"doc", u"xls",   u"ppt",  u"wim",  u"swm",
        u"iso", u"chm", u"chi", u"chq", u"chw",  u"hxs", u"hxi",   u"hxr",  u"hxq",  u"hxw",
        u"lit", u"001", u"rpm", u"deb", u"cpio", u"tar", u"gz",    u"gzip", u"tgz",  u"tpz",
    };
    for (const char16_t* extension : kExtensions)
        m_setExtensions.insert(extension);
}

ResourceEnumI* ResourceEnum7zFactory::Create()
{
    // Null means that there is no enumerator, so callers have to check the result before using it.
    return nullptr;
}

const WString& ResourceEnum7zFactory::DefaultKey()
{
    static const WString key = u"7z";
    return key;
}

const WString& ResourceEnum7zFactory::Name()
{
    static const WString name = u"7z Archive Filter";
    return name;
}

ResourceEnum7zFactory* GetResourceEnum7zFactory()
{
    // The factory lives until the program ends; callers share this one object and must not delete
    // it.
    static ResourceEnum7zFactory factory;
    return &factory;
}
