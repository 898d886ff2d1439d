/*
 * Answers a folder entry's name, preferring the one set over the find record's, and opens nothing
 * nested.
 */
#include "sources/archives/ResourceEnumEmpty.h"

void ResourceEnumEmpty::getObjectName(WString& name)
{
    if (!m_strName.empty())
        name = m_strName;
    else
        name.assign(m_findData.cFileName);
}

bool ResourceEnumEmpty::OpenCurrent(ResourceEnumI*& nested)
{
    nested = nullptr;
    m_bHasContent = false;
    return false;
}
