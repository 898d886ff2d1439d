// "Djvu Filter": the text layers of DjVu documents, through DjVuLibre.
//
// The document is decoded from the walk's data stream: the library asks
// for its main data by a stream message and gets the data stream's bytes.
// Requests for other files (the pages of an indirect document) are
// answered from the document's own folder only: a name with "/" or ".."
// is refused, and so are files that make the document's includes loop;
// such a document gives no text and one log line. Text zones that cover
// more text than their page has are clipped before the library reads them
// (DjvuStructure.h). Each page's text is handed over as UTF-8, one page at
// a time; a stop request ends the work after the current page, and an
// error message from the library ends it with false (the text given so
// far stays with the processor).
//
// The library keeps one context per process here: a lock serialises every
// DjVu extraction of the process, the context lives for one resource, and
// the s-expressions a resource made are released with it.
#pragma once

#include "kestrin/filters/FilterI.h"
#include "platform/FileHandle.h"

#include <functional>
#include <string>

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

    // Opens a file of the document's own folder for reading, by a name
    // already found to be a plain file name (IsDocumentFileName); -1 when
    // there is none.
    using ComponentOpener = std::function<int(const std::string& name)>;
    // How the document's own files (an indirect document's pages) are
    // opened; an empty opener: none are. Without a call, the files of the
    // folder of the stream's local file are.
    void SetComponentOpener(ComponentOpener opener)
    {
        m_opener = std::move(opener);
        m_bOpenerSet = true;
    }

private:
    // The opener for the stream's document (`folder` holds a folder opened
    // here for it).
    ComponentOpener GetOpener(DataStreamI* stream, FileHandle& folder) const;

    ComponentOpener m_opener;
    bool m_bOpenerSet = false;

    enum class Outcome
    {
        NoContext,  // the library's context could not be made
        NoDocument, // nor its document
        Done,
        Refused, // a component outside the folder, or includes that loop
    };
    // Decodes the open stream's document and gives each page's text to
    // onText while it answers true; result: false after an error message
    // or a refused text. Called under the lock.
    template <typename OnText> Outcome Extract(DataStreamI* stream, bool& result, OnText&& onText);
};

// The process-wide prototype, with the extensions "djvu" and "djv".
FilterDjvu* GetFilterDjvu();
