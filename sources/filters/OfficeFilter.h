// The frame the office document filters share ("Doc Filter", "Ppt Filter",
// and the Excel filter built on it).
//
// Process opens the stream, begins the resource at the processor, points
// the extraction's text sink at the calling thread's "IFILTER" buffer (4
// MiB) and the processor, runs the format's Extract, hands the last text
// over, closes the stream, gives the file name when the job asks for names
// and ends the resource. ReadText runs the same extraction into the
// caller's buffer (text beyond its capacity is dropped); without a buffer
// it answers the file's size. The text is Windows-1251: the filter's
// current charset is "windows-1251" and the processor is told so before
// each block.
//
// All state of an extraction lives in a DocExtraction made for the call, so
// one filter may extract on several threads at once.
#pragma once

#include "kestrin/filters/FilterI.h"
#include "sources/filters/DeviceStructDoc.h"
#include "sources/filters/DocInput.h"

class DocExtraction
{
public:
    // The stream must be open.
    explicit DocExtraction(DataStreamI* stream) : m_input(stream), m_read(m_input) {}
    DocExtraction(const DocExtraction&) = delete;
    DocExtraction& operator=(const DocExtraction&) = delete;

    StreamInput m_input;
    ReadFunctions m_read;
    DeviceStructDoc m_sink;
};

class OfficeFilter : public FilterI
{
public:
    using FilterI::FilterI;

    bool ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream) override;
    bool Process(IResourceProcessor* processor, DataStreamI* stream) override;
    uint32_t Convert(BYTE*, uint32_t length) override { return length; }

    // The charset name of the text the document filters deliver.
    static const WString& TextCharset();

protected:
    // Extracts the document of the extraction's stream into its sink.
    virtual void Extract(DocExtraction& extraction) = 0;
};
