// libFuzzer target for the document readers: every input goes through the
// Doc Filter (Write, RTF, Word 2, compound Word files, plain text) and the
// Ppt Filter (compound files, PowerPoint records) into a capped buffer, and
// through the Doc Filter once more with a small buffer. Nothing may crash,
// hang, read outside a buffer or allocate beyond the input's size.
#include "kestrin/streams/DataStreamMem.h"
#include "sources/filters/DocDiagnostics.h"
#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPpt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void Extract(FilterI& filter, const uint8_t* data, size_t size, uint32_t room)
{
    std::vector<uint8_t> copy(data, data + size);
    DataStreamMem stream;
    stream.SetMemory(copy.data(), uint32_t(copy.size()));
    static std::vector<BYTE> out(1 << 16);
    uint32_t got = std::min<uint32_t>(room, uint32_t(out.size()));
    filter.ReadText(out.data(), got, &stream);
}
} // namespace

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
    Extract(doc, data, size, 1 << 16);
    Extract(ppt, data, size, 1 << 16);
    Extract(doc, data, size, 100);
    return 0;
}
