// The two filters that do no conversion.
//
// FilterNone ("<none>") gives a processor the item without reading its
// content (find data and, when asked, the file name); FilterBits ("Bytes
// Filter") gives the raw bytes, except that UTF-8 text is transcoded into
// the ANSI code page (and its charset named so) for the symbol mappers.
// Both prototypes start registered for the same list of common extensions
// and for "*", the default.
#pragma once

#include "kestrin/filters/AnsiTranscoder.h"
#include "kestrin/filters/FilterI.h"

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
    void Begin() override { m_transcoder.Begin(); }
    uint32_t Convert(BYTE* bytes, uint32_t length) override;
    bool NeedsConversion() const override { return true; }
    uint32_t ConvertTail(BYTE*& data) override
    {
        return m_bTranscode ? m_transcoder.Tail(data) : 0;
    }
    // Off: the bytes pass exactly as stored, for checksums of the content.
    void SetTranscoding(bool on) { m_bTranscode = on; }
    bool GetTranscoding() const { return m_bTranscode; }

    static const WString& Name();

private:
    AnsiTranscoder m_transcoder;
    bool m_bTranscode = true;
};

// The extensions both prototypes start with ("*" included).
const std::set<WString>& GetDefaultFilterExtensions();

// The process-wide prototypes, built on first use.
FilterNone* GetFilterNone();
FilterBits* GetFilterBits();
