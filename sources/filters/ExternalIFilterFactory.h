// The filters of the text-filter plug-ins: one prototype ExternalIFilter per
// declared filter class with a name, named after it with " *" and claiming
// its extensions. Built once by the engine configuration.
#pragma once

#include "base/Types.h"

#include <map>

class ExternalIFilter;
class TextFilterImplementations;

class ExternalIFilterFactory
{
public:
    explicit ExternalIFilterFactory(const TextFilterImplementations& tables);
    virtual ~ExternalIFilterFactory();
    ExternalIFilterFactory(const ExternalIFilterFactory&) = delete;
    ExternalIFilterFactory& operator=(const ExternalIFilterFactory&) = delete;

    void Fill(const TextFilterImplementations& tables);

    // Filter class id -> its filter (owned).
    std::map<WString, ExternalIFilter*> m_mapClsid2Filter;
    // The first extension met for each filter -> the filter.
    std::map<WString, ExternalIFilter*> m_mapExtention2Filter;

private:
    void Release();
};
