// libFuzzer target for list files: whatever the bytes hold, the entries
// read from them are written and read back the same.
#include "jobs/setup/ListFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<WString> entries =
        ParseListFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (ParseListFile(EncodeListFile(entries)) != entries)
        std::abort();
    return 0;
}
