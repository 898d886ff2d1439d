// An explicit list of paths as one container: the result-list spider walks
// the entries of an earlier result through it. An entry that names a file's
// stream ("file:stream", no file of that full name) is taken as that stream.
// Entries that no longer exist are skipped.
//
// Each entry gets a nested enumerator by its extension (an archive) or,
// failing that and with the use-default-key flag, the "*?file" one together
// with its own content.
#pragma once

#include "kestrin/walk/ResourceEnumI.h"

#include <vector>

class ResourceEnumFileList : public ResourceEnumI
{
public:
    ResourceEnumFileList() = default;

    bool First() override;
    bool Close() override;
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override;
    FilterI* GetFilter() override { return m_pCurrentFilter; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_current; }
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_current = data; }
    DataStreamI* GetDataStream() override;

    std::vector<WString> m_vecPaths;
    bool m_bUseDefaultKey = true;

private:
    bool Resolve();
    // From the current index on, the first entry that resolves and passes
    // the file filter.
    bool Settle();

    WIN32_FIND_DATAW m_current;
    uint32_t m_nIndex = 0;
    FilterI* m_pCurrentFilter = nullptr;
};

// The one process-wide factory ("*?file_list").
class ResourceEnumFileListFactory : public ResourceEnumFactoryI
{
public:
    static ResourceEnumFileListFactory& GetInstance();

    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = u"*?file_list"; }
    void GetName(WString& name) const override { name = u"file_list"; }
};
