// The empty enumerator: what a folder entry inside an archive hands to the
// walk. It carries the folder's find record and its name, and lists nothing
// (the archive's enumerator lists every file below it in one flat sequence).
#pragma once

#include "kestrin/walk/ResourceEnumI.h"

class ResourceEnumEmpty : public ResourceEnumI
{
public:
    ResourceEnumEmpty() = default;

    bool First() override { return false; }
    bool Close() override { return false; }
    // The name the walk records: the folder's path relative to the
    // enumerator that made it, so that a folder deeper inside the archive is
    // recorded where it lies.
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override { return false; }
    FilterI* GetFilter() override { return nullptr; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_findData; }
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_findData = data; }
    DataStreamI* GetDataStream() override { return nullptr; }

    void SetObjectName(const WString& name) { m_strName = name; }

private:
    WIN32_FIND_DATAW m_findData;
    WString m_strName;
};
