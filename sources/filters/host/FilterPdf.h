// "Pdf Filter": the text of PDF documents, through the PDF library.
//
// Process reads the document from the walk's data stream (FileStreamDSI)
// and hands the text of each page to the processor in Windows-1251
// (PdfTextSink, the "CP1251" map), through the calling thread's "IFILTER"
// buffer; a stop request ends the work after the current page. ReadText
// opens the document by the stream's disk path (in the filter host, which
// sees no names, through the stream it is given) and puts its text into
// the caller's buffer; a document the library refuses gives the text of
// its error code instead. Documents it cannot open give no text, never a
// failure of the walk.
//
// The library's state is process-wide (its global parameters): the
// prototype makes it (quiet, UTF-8 text) and deletes it, and one lock
// serialises every PDF extraction of the process from start to end.
#pragma once

#include "kestrin/filters/FilterI.h"

class FilterPdf : public FilterI
{
public:
    explicit FilterPdf(bool prototype = false);
    ~FilterPdf() override;

    bool ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream) override;
    bool Process(IResourceProcessor* processor, DataStreamI* stream) override;
    void GetName(WString& name) const override;
    FilterI* Clone() const override;
    uint32_t Convert(BYTE*, uint32_t length) override { return length; }

    static const WString& Name();
    // ReadText reads the document through the stream, as Process does,
    // instead of by its name.
    void SetReadsThroughStream(bool through) { m_bThroughStream = through; }
    // The text ReadText gives for the library's error codes 1-10; null for
    // any other code.
    static const char* ErrorText(int code);

private:
    bool m_bThroughStream = false;
};

// The process-wide prototype, with the extension "pdf".
FilterPdf* GetFilterPdf();
