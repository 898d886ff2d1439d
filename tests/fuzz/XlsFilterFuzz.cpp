// libFuzzer target for the workbook reader: every input goes through the
// Xls Filter twice into a capped buffer, once as the file itself (the
// compound file and the records in it) and once as the "Workbook" stream of
// a compound file made around it, so that mutations reach the records
// directly; and once more with a small buffer. Nothing may crash, hang,
// read outside a buffer or allocate beyond the input's size.
#include "sources/filters/DocDiagnostics.h"
#include "sources/filters/FilterXls.h"
#include "tests/fuzz/FilterFuzzSupport.h"
#include "tests/support/XlsDocs.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = []
    {
        SetDocDiagnosticSink([](DocStream, std::string_view, void*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    static FilterXls filter;
    fuzz::Extract(filter, data, size, 1 << 16);
    const std::string wrapped =
        xls::XlsFile(std::string(reinterpret_cast<const char*>(data), size));
    fuzz::Extract(filter, reinterpret_cast<const uint8_t*>(wrapped.data()), wrapped.size(),
                  1 << 16);
    fuzz::Extract(filter, reinterpret_cast<const uint8_t*>(wrapped.data()), wrapped.size(), 100);
    return 0;
}
