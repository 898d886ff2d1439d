// libFuzzer targets for the PDF and DjVu filters (built twice, once per
// filter, by FUZZ_PDF / FUZZ_DJVU): every input goes through the filter's
// Process from a memory stream into a processor, so that the PDF filter's
// stream class, text sink, conversion and page loop, and the DjVu filter's
// stream feeding and page loop, see hostile data. The libraries themselves
// are not instrumented. Nothing may crash or hang.
#include "kestrin/streams/DataStreamMem.h"
#include "tests/kestrin/RecordingProcessor.h"

#if defined(FUZZ_PDF)
#include "sources/filters/FilterPdf.h"
using FuzzedFilter = FilterPdf;
#elif defined(FUZZ_DJVU)
#include "sources/filters/FilterDjvu.h"
using FuzzedFilter = FilterDjvu;
#else
#error "define FUZZ_PDF or FUZZ_DJVU"
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzedFilter filter(true);
    std::vector<uint8_t> copy(data, data + size);
    DataStreamMem stream;
    stream.SetMemory(copy.data(), uint32_t(copy.size()));
    stream.SetName(u"fuzzed");
    RecordingProcessor processor;
    filter.Process(&processor, &stream);
    // A small caller's buffer: the DjVu filter's ReadText reads the stream.
    BYTE out[64];
    uint32_t room = sizeof out;
    stream.SetMemory(copy.data(), uint32_t(copy.size()));
    filter.ReadText(out, room, &stream);
    return 0;
}
