// The enumerator and spider factories the search-library configuration
// defines itself, the file filter of the plug-in walk, and the process-wide
// spider list.
//
// SearchInFtpResultsFactory ("SearchInFtpResultsFactory", the start path
// "SearchFtpResults" in any case) makes the FTP source's spider through its
// slot in the source table; without the slot it makes nothing, and the
// configuration does not register it.
#pragma once

#include "kestrin/walk/ResourceEnumI.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/walk/SpiderProcessorFactory.h"

class SearchInFtpResultsFactory : public SpiderProcessorFactory
{
public:
    static constexpr const char16_t* kStartPath = u"SearchFtpResults";

    SearchInFtpResultsFactory() { m_nPriority = 10; }
    SpiderProcessor* Create(ParamsHolder* params) override;
    void GetName(WString& name) const override { name = u"SearchInFtpResultsFactory"; }
    bool Accepts(const WString& path) const override;
    SpiderProcessorFactory* Clone() const override;
};

// The file filter of the plug-in walk: folders and the files whose
// extension is "so" in any case (shared libraries: "X.SO" passes,
// "x.so.txt" and "libx.so.1" do not).
class DllFilter : public ResourceFilterI
{
public:
    bool Match(const WIN32_FIND_DATAW& item) const override;
    bool IsAcceptAll() const override { return false; }
    bool MatchSize(uint64_t) const override { return true; }
    bool AreFilesExcluded() const override { return false; }
};

// The process-wide spider factory list, empty until the configuration
// fills it; the jobs clone it.
SpiderProcessorAbstractFactory& GetSpiderProcessorAbstractFactory();
