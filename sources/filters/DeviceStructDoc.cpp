/*
 * Collects text in a fixed buffer and passes it on in blocks. Init starts a resource and reopens a
 * closed sink; Append fills the buffer and calls Flush when text does not fit. The last partial
 * block stays buffered until Flush is called.
 */
#include "sources/filters/DeviceStructDoc.h"

#include "base/LogManager.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/core/IResourceProcessor.h"

#include <algorithm>
#include <cstring>

void DeviceStructDoc::Init(BYTE* buffer, uint32_t capacity, IResourceProcessor* processor,
                           const WString* charset, const FilterI* filter)
{
    m_pBuff = buffer;
    m_nBuff = buffer ? capacity : 0;
    m_nBuffOut = 0;
    m_pProcessor = processor;
    m_pCharset = charset;
    m_pFilter = filter;
    m_bClosed = false;
}

void DeviceStructDoc::Copy(const char* text, uint32_t length)
{
    std::memcpy(m_pBuff + m_nBuffOut, text, length);
    m_nBuffOut += length;
}

void DeviceStructDoc::Append(const char* text, uint32_t length)
{
    if (m_bClosed || length == 0)
        return;
    // Flushing first keeps a text that fits the capacity within one block. The 64-bit sum cannot
    // wrap.
    if (uint64_t(m_nBuffOut) + length > m_nBuff)
        Flush();
    uint32_t rest = length;
    // With a processor, capacity 10 and 25 bytes, this sends two blocks of 10 and leaves 5 for the
    // copy below.
    while (!m_bClosed && m_nBuff - m_nBuffOut < rest && m_nBuffOut < m_nBuff)
    {
        const uint32_t n = m_nBuff - m_nBuffOut;
        Copy(text, n);
        text += n;
        rest -= n;
        Flush();
        // Without a processor the buffer stays full and the rest is dropped.
    }
    if (m_bClosed)
        return;
    if (uint64_t(m_nBuffOut) + rest <= m_nBuff)
        Copy(text, rest);
    else if (!m_pProcessor)
        m_bClosed = true; // the caller's buffer is full: nothing more fits
}

bool DeviceStructDoc::Flush()
{
    if (!m_pProcessor)
    {
        if (m_nBuffOut > m_nBuff)
            ReportAssertion(u"m_nBuffOut <= m_nBuff", u"DeviceStructDoc", __LINE__);
        return true;
    }
    if (m_bClosed)
    {
        m_nBuffOut = 0;
        return false;
    }
    bool goOn = true;
    if (m_nBuffOut > 0)
    {
        if (m_pCharset)
            m_pProcessor->SetCharset(*m_pCharset);
        goOn = m_pProcessor->ProcessData(m_pBuff, m_nBuffOut);
        // The same memory is refilled from the start, so the block is valid only during
        // ProcessData.
        m_nBuffOut = 0;
    }
    if (!goOn || (m_pFilter && m_pFilter->IsStopRequested()))
        m_bClosed = true;
    return goOn;
}
