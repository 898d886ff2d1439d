// The text sink of the document readers: every byte of extracted text
// leaves a reader through Append.
//
// The sink fills a buffer of a fixed capacity with text in the readers'
// 8-bit target character set (Windows-1251). With a processor, a full
// buffer is handed to it (ProcessData, after SetCharset with the sink's
// charset name) and starts empty again, so nothing is lost; without one the
// buffer is the caller's and the text simply stops at its capacity, possibly
// in the middle of a paragraph.
//
// Once the processor refuses a block, the filter is asked to stop, or the
// caller's buffer is full, the resource is over: later text is dropped and
// IsClosed tells the readers that they may end early.
#pragma once

#include "base/Types.h"

class FilterI;
class IResourceProcessor;

class DeviceStructDoc
{
public:
    DeviceStructDoc() = default;
    virtual ~DeviceStructDoc() = default;
    DeviceStructDoc(const DeviceStructDoc&) = delete;
    DeviceStructDoc& operator=(const DeviceStructDoc&) = delete;

    // buffer: capacity bytes, not owned. processor may be null. The charset
    // name and the filter (asked for stop requests) are borrowed and may be
    // null.
    void Init(BYTE* buffer, uint32_t capacity, IResourceProcessor* processor,
              const WString* charset = nullptr, const FilterI* filter = nullptr);

    void Append(const char* text, uint32_t length);
    // With a processor: hands the buffered text over and empties the buffer;
    // its answer. Without one: true, nothing is emptied.
    bool Flush();

    bool IsClosed() const { return m_bClosed; }
    uint32_t GetUsed() const { return m_nBuffOut; }
    uint32_t GetCapacity() const { return m_nBuff; }

private:
    void Copy(const char* text, uint32_t length);

    uint32_t m_nBuff = 0;    // capacity
    uint32_t m_nBuffOut = 0; // bytes written and not yet handed on
    BYTE* m_pBuff = nullptr;
    IResourceProcessor* m_pProcessor = nullptr;
    const WString* m_pCharset = nullptr;
    const FilterI* m_pFilter = nullptr;
    bool m_bClosed = false;
};
