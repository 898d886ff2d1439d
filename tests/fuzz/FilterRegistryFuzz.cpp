// libFuzzer target for the filter registry file: any bytes give the two
// tables of the text-filter plug-ins without a crash, a hang or a read past
// the bytes, and the factory builds its filters from whatever they hold
// (nothing is loaded).
#include "sources/filters/ExternalIFilterFactory.h"
#include "sources/filters/RegistryFile.h"
#include "sources/filters/TextFilterImplementations.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    RegistryFile file;
    file.Parse(bytes);
    TextFilterImplementations tables;
    tables.ReadRegistry(file);
    ExternalIFilterFactory factory(tables);
    return 0;
}
