// "Djvu Filter": the text layers of DjVu documents, through DjVuLibre.
//
// The document is decoded from the walk's data stream: the library asks
// for its main data by a stream message and gets the data stream's bytes.
// Requests for other files (the pages of an indirect document) are
// answered with closed streams, never read from disk. Each page's text is
// handed over as UTF-8, one page at a time; a stop request ends the work
// after the current page, and an error message from the library ends it
// with false (the text given so far stays with the processor).
//
// The library keeps one context per process here: a lock serialises every
// DjVu extraction of the process, the context lives for one resource, and
// the s-expressions a resource made are released with it.
#pragma once

#include "kestrin/filters/FilterI.h"

class FilterDjvu : public FilterI
{
public:
    explicit FilterDjvu(bool prototype = false);
    ~FilterDjvu() override;

    bool ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream) override;
    bool Process(IResourceProcessor* processor, DataStreamI* stream) override;
    void GetName(WString& name) const override;
    FilterI* Clone() const override;
    uint32_t Convert(BYTE*, uint32_t length) override { return length; }

    static const WString& Name();

private:
    enum class Outcome
    {
        NoContext,  // the library's context could not be made
        NoDocument, // nor its document
        Done,
    };
    // Decodes the open stream's document and gives each page's text to
    // onText while it answers true; result: false after an error message
    // or a refused text. Called under the lock.
    template <typename OnText> Outcome Extract(DataStreamI* stream, bool& result, OnText&& onText);
};

// The process-wide prototype, with the extensions "djvu" and "djv".
FilterDjvu* GetFilterDjvu();
