// Writes the charset files into the folder given as the only argument: one
// per charset name of a single-byte code page that a converter supports.
#include "sources/filters/CharsetFiles.h"

#include "platform/Utf8.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_charsets FOLDER\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
    {
        std::printf("usage: make_charsets FOLDER\n");
        return 0;
    }
    const std::string folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int written = 0;
    for (const CharsetFileSpec& charset : GetCharsetFileSpecs())
    {
        const std::string path = folder + "/" + WideToUtf8(charset.name) + ".txt";
        if (!WriteCharsetFile(charset.codePage, path))
        {
            std::fprintf(stderr, "make_charsets: cannot write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("make_charsets: %d charset files in %s\n", written, folder.c_str());
    return 0;
}
