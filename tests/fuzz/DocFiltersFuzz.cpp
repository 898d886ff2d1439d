// libFuzzer target for the document readers: every input goes through the
// Doc Filter (Write, RTF, Word 2, compound Word files, plain text) and the
// Ppt Filter (compound files, PowerPoint records) into a capped buffer, and
// through the Doc Filter once more with a small buffer. Nothing may crash,
// hang, read outside a buffer or allocate beyond the input's size.
#include "sources/filters/DocDiagnostics.h"
#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPpt.h"
#include "tests/fuzz/FilterFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = []
    {
        SetDocDiagnosticSink([](DocStream, std::string_view, void*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    static FilterDoc doc;
    static FilterPpt ppt;
    fuzz::Extract(doc, data, size, 1 << 16);
    fuzz::Extract(ppt, data, size, 1 << 16);
    fuzz::Extract(doc, data, size, 100);
    return 0;
}
