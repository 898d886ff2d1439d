// The two filters that do no conversion.
//
// FilterNone ("<none>") gives a processor the item without reading its
// content (find data and, when asked, the file name); FilterBits ("Bytes
// Filter") gives the raw bytes. Both prototypes start registered for the same
// list of common extensions and for "*", the default.
#pragma once

#include "kestrin/FilterI.h"

class FilterNone : public FilterI
{
public:
    explicit FilterNone(bool prototype = false);

    bool ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream) override;
    bool Process(IResourceProcessor* processor, DataStreamI* stream) override;
    void GetName(WString& name) const override;
    FilterI* Clone() const override;
    uint32_t Convert(BYTE* bytes, uint32_t length) override { return 0; }
    bool NeedsConversion() const override { return true; }

    static const WString& Name();
};

class FilterBits : public FilterI
{
public:
    explicit FilterBits(bool prototype = false);

    void GetName(WString& name) const override;
    FilterI* Clone() const override;
    uint32_t Convert(BYTE* bytes, uint32_t length) override { return length; }

    static const WString& Name();
};

// The extensions both prototypes start with ("*" included).
const std::set<WString>& GetDefaultFilterExtensions();

// The process-wide prototypes, built on first use.
FilterNone* GetFilterNone();
FilterBits* GetFilterBits();
