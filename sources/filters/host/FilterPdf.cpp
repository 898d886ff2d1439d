#include "sources/filters/host/FilterPdf.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"
#include "platform/Utf8.h"
#include "sources/filters/host/FilterPdfStream.h"
#include "sources/filters/host/FilterPdfText.h"
#include "sources/filters/MemBuffHolder.h"
#include "sources/filters/OfficeFilter.h"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/TextOutputDev.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace
{
// Held for a whole extraction: the library's global state is shared.
std::mutex& PdfLock()
{
    static std::mutex lock;
    return lock;
}

void MakeGlobalParams()
{
    globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);
    globalParams->setTextEncoding("UTF-8");
}

// The library dereferences its global parameters everywhere: an extraction
// after the prototype is gone (or by a filter built without one) makes them
// again rather than crash. Called under the lock.
void EnsureGlobalParams()
{
    if (!globalParams)
        MakeGlobalParams();
}

// Displays pages first to last into the device at the resolutions, rotation
// 0, the library's other display options off; with a filter, its stop
// request ends the loop after the current page.
void DisplayPages(PDFDoc& doc, OutputDev& device, int first, int last, double hDPI, double vDPI,
                  const FilterI* stopper)
{
    for (int page = first; page <= last; ++page)
    {
        if (globalParams->getPrintCommands())
            std::printf("***** page %d *****\n", page);
        doc.displayPage(&device, page, hDPI, vDPI, 0, false, false, false);
        if (stopper && stopper->IsStopRequested())
            break;
    }
}

// The device over the sink, without physical layout or raw order, as the
// library's own text tool makes it.
std::unique_ptr<TextOutputDev> MakeDevice(TextOutputFunc func, PdfTextSink& sink)
{
    return std::make_unique<TextOutputDev>(func, &sink, false, 0, false);
}
} // namespace

FilterPdf::FilterPdf(bool prototype) : FilterI(prototype)
{
    if (!prototype)
        return;
    AddExtension(u"pdf");
    std::lock_guard lock(PdfLock());
    MakeGlobalParams();
}

FilterPdf::~FilterPdf()
{
    if (!m_bPrototype)
        return;
    std::lock_guard lock(PdfLock());
    globalParams.reset();
}

const WString& FilterPdf::Name()
{
    static const WString name = u"Pdf Filter";
    return name;
}

void FilterPdf::GetName(WString& name) const
{
    name = Name();
}

FilterI* FilterPdf::Clone() const
{
    auto* copy = new FilterPdf(false);
    copy->CopyFrom(*this);
    return copy;
}

const char* FilterPdf::ErrorText(int code)
{
    static const char* const texts[] = {
        "couldn't open the PDF file",
        "couldn't read the page catalog",
        "PDF file was damaged and couldn't be",
        "file was encrypted and password was",
        "nonexistent or invalid highlight file",
        "invalid printer",
        "error during printing",
        "PDF file doesn't allow that operation",
        "invalid page number",
        "file I/O error",
    };
    return code >= 1 && code <= 10 ? texts[code - 1] : nullptr;
}

bool FilterPdf::Process(IResourceProcessor* processor, DataStreamI* stream)
{
    ResetCharset();
    if (!stream)
        return false;
    if (!processor)
        return true;
    std::lock_guard lock(PdfLock());
    if (!stream->Open())
        return false;
    EnsureGlobalParams();
    // The text arrives in Windows-1251 whatever the ANSI code page is.
    m_strCharset = OfficeFilter::TextCharset();
    Begin();
    processor->BeginResource();
    processor->SetResourceSize(stream->GetSize());
    processor->SetDataStream(stream);
    {
        const Goffset size = FileStreamDSI::SizeOf(stream);
        auto doc =
            std::make_unique<PDFDoc>(new FileStreamDSI(stream, 0, false, size, Object(objNull)));
        if (doc->isOk())
        {
            LockedBuffer& buffer = MemBuffHolder::GetInstance().GetBuffer(kFilterBufferName);
            buffer.Reserve(kFilterBufferSize);
            PdfTextSink sink(buffer.GetData(), buffer.GetSize(), processor, &m_strCharset);
            auto device = MakeDevice(&PdfTextToProcessor, sink);
            if (device->isOk())
            {
                DisplayPages(*doc, *device, 1, doc->getNumPages(), 72, 72, this);
                sink.Flush();
            }
        }
    }
    stream->Close(true);
    bool result = true;
    if (m_bProcessFileNames)
        result = ProcessFileName(processor, stream);
    processor->EndResource();
    return result;
}

bool FilterPdf::ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream)
{
    if (!buffer || size == 0)
    {
        size = 0;
        if (!stream)
            return true;
        const uint64_t tmp = GetFileSize64(stream->GetFullName());
        if (tmp != uint64_t(uint32_t(tmp)))
            ReportAssertion(u"tmp == (UINT64)(size_t)(tmp)", u"FilterPdf", __LINE__);
        size = uint32_t(tmp & 0xFFFFFFFFu);
        return true;
    }
    const uint32_t room = size;
    size = 0;
    ResetCharset();
    if (!stream)
        return false;
    std::lock_guard lock(PdfLock());
    if (!stream->Open())
        return false;
    EnsureGlobalParams();
    Begin();
    {
        // The library reads the file itself, by its name's bytes.
        auto doc = m_bThroughStream
                       ? std::make_unique<PDFDoc>(new FileStreamDSI(
                             stream, 0, false, FileStreamDSI::SizeOf(stream), Object(objNull)))
                       : std::make_unique<PDFDoc>(
                             std::make_unique<GooString>(WideToUtf8(stream->GetFullName())));
        if (!doc->isOk())
        {
            if (const char* text = ErrorText(doc->getErrorCode()))
            {
                size = std::min<uint32_t>(room, uint32_t(std::strlen(text)));
                std::memcpy(buffer, text, size);
            }
        }
        else
        {
            PdfTextSink sink(buffer, room, nullptr, nullptr);
            auto device = MakeDevice(&PdfTextToBuffer, sink);
            if (device->isOk())
                DisplayPages(*doc, *device, 1, doc->getNumPages(), 72, 72, nullptr);
            size = sink.m_nUsed;
        }
    }
    stream->Close(true);
    return true;
}

FilterPdf* GetFilterPdf()
{
    static FilterPdf prototype(true);
    return &prototype;
}
