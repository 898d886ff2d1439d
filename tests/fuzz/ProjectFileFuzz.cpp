// libFuzzer target for project files: the bytes are a ".prj" (8-bit lines or
// UTF-8 behind its mark); reading them, writing the lists back and reading
// that again must go through cleanly, whatever the lines hold.
#include "app/core/SearchProject.h"
#include "platform/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/varkel-project-fuzz-" +
           std::to_string(::getpid()) + name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string in = TempPath(".in.prj");
    static const std::string out = TempPath(".out.prj");
    FILE* file = std::fopen(in.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::vector<WString> indexFiles, folders, classificatorFiles;
    // No existence check: listed paths would be looked up on disk and network.
    ReadProjectFile(Utf8ToWide(in), indexFiles, folders, classificatorFiles, false);
    std::remove(out.c_str());
    WriteProjectFile(Utf8ToWide(out), indexFiles, folders, classificatorFiles);
    ReadProjectFile(Utf8ToWide(out), indexFiles, folders, classificatorFiles, false);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
