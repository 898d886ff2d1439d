// libFuzzer targets for the PDF and DjVu filters (built twice, once per
// filter, by FUZZ_PDF / FUZZ_DJVU), as the program runs them: through the
// filter host, so every input goes from a memory stream over the channel to
// the host's filter and its text back to a processor, and the same again
// for ReadText into a small buffer. The host runs with short limits; a
// document that crashes or hangs the library ends with no text and a log
// line. Nothing may crash or hang the program's side.
#include "kestrin/streams/DataStreamMem.h"
#include "sources/filters/FilterHost.h"
#include "sources/filters/GuardedFilters.h"
#include "tests/kestrin/RecordingProcessor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(FUZZ_PDF)
constexpr char16_t kFilter[] = u"Pdf Filter";
#elif defined(FUZZ_DJVU)
constexpr char16_t kFilter[] = u"Djvu Filter";
#else
#error "define FUZZ_PDF or FUZZ_DJVU"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FilterI* const filter = []
    {
        FilterHostLimits limits;
        limits.cpuSeconds = 5;
        limits.wallSeconds = 10;
        FilterHost::GetInstance().SetLimits(limits);
        return GetDocumentFilter(kFilter);
    }();
    std::vector<uint8_t> copy(data, data + size);
    DataStreamMem stream;
    stream.SetMemory(copy.data(), uint32_t(copy.size()));
    stream.SetName(u"fuzzed");
    stream.SetFullName(u"fuzzed");
    RecordingProcessor processor;
    filter->Process(&processor, &stream);
    BYTE out[64];
    uint32_t room = sizeof out;
    stream.SetMemory(copy.data(), uint32_t(copy.size()));
    filter->ReadText(out, room, &stream);
    return 0;
}
