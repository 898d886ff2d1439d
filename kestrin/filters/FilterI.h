// Filters: turn the bytes of a resource into text for a processor.
//
// FiltersManager picks a filter by the item's extension. The common loop,
// Process, opens the stream, reads it block by block, lets the filter
// convert each block in place and hands the text to the processor with the
// block's charset name; at the end it gives the processor the file name when
// the job asks for names. Derived filters supply their name, a Clone for the
// jobs' private managers and, when they convert, Begin and Convert.
//
// The process-wide registry holds prototypes; each job works on clones, so
// the per-job settings (charset, names, stop interface) never touch them.
#pragma once

#include "base/Types.h"

#include <set>
#include <string>

class DataStreamI;
class IResourceProcessor;
class IStopEnum;

class FilterI
{
public:
    explicit FilterI(bool prototype = false) : m_bPrototype(prototype) {}
    virtual ~FilterI() = default;
    FilterI(const FilterI&) = delete;
    FilterI& operator=(const FilterI&) = delete;

    // Converts the whole resource into buffer; size in: the room, out: the
    // bytes written. Without a buffer, size is the resource's size.
    virtual bool ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream);
    // Feeds the stream's converted blocks to the processor; true when the
    // processor accepted everything.
    virtual bool Process(IResourceProcessor* processor, DataStreamI* stream);
    // The display name, unique among registered filters.
    virtual void GetName(WString& name) const = 0;
    virtual FilterI* Clone() const = 0;
    // Resets the per-resource conversion state.
    virtual void Begin() {}
    // Converts a block in place; returns the new length.
    virtual uint32_t Convert(BYTE* bytes, uint32_t length) = 0;
    virtual bool NeedsConversion() const { return false; }
    // Output that a conversion had to hold back because it did not fit in
    // its block; asked once after the last block. Returns its length and
    // points data at it (valid until the next call on the filter).
    virtual uint32_t ConvertTail(BYTE*& data) { return 0; }

    void CopyFrom(const FilterI& other);
    void AddExtension(const WString& extension) { m_setExtensions.insert(extension); }
    const std::set<WString>& GetExtensions() const { return m_setExtensions; }
    void ResetCharset() { m_strCharset = m_strDefaultCharset; }
    bool IsStopRequested() const;

    const WString& GetCharset() const { return m_strCharset; }
    void SetDefaultCharset(const WString& charset) { m_strDefaultCharset = charset; }
    const WString& GetDefaultCharset() const { return m_strDefaultCharset; }
    void SetProcessFileNames(bool on) { m_bProcessFileNames = on; }
    bool GetProcessFileNames() const { return m_bProcessFileNames; }
    void SetStopEnum(IStopEnum* stop) { m_pStopEnum = stop; }
    bool IsPrototype() const { return m_bPrototype; }

protected:
    // Gives the processor the file-name part of the stream's name in the
    // ANSI code page; returns its answer.
    bool ProcessFileName(IResourceProcessor* processor, DataStreamI* stream);

    WString m_strCharset;
    WString m_strDefaultCharset;
    bool m_bProcessFileNames = false;
    std::string m_strWork;
    IStopEnum* m_pStopEnum = nullptr;
    std::set<WString> m_setExtensions;
    bool m_bPrototype;
};
