// Writes the seed corpus of the document readers' fuzz target into the
// folder given as the first argument: small Word (8-bit, UTF-16, with a
// table and a field), Word 2, Write, RTF and PowerPoint files made with the
// test support's writers, and copies of the files named after it (the
// LibreOffice fixtures).
#include "tests/support/OfficeDocs.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
void Write(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: doc_fuzz_seeds FOLDER [FILE...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    using namespace office;
    Write(folder, "word8.doc",
          WordFile(WordStream("text\x07"
                              "cell\x07\x07\x13 F \x14x\x15\r",
                              0)));
    Write(folder, "word16.doc",
          WordFile(WordStream(Utf16(u"Привет, мир.\rsecond\r"), kExtendedChars), 12));
    Write(folder, "fast.doc", WordFile(WordStream("text\r", kFastSaved | 0x20)));
    Write(folder, "word2.doc", Word2File("Word two\r", 0));
    Write(folder, "write.wri", WriteFile("Write text\r\n"));
    Write(folder, "rich.rtf",
          "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 T;}}{\\*\\g x}\\uc1 \\u1040\\'c0 a\\'e9"
          "\\par{\\b b}\\cell\\row\\emdash\\tab}");
    Write(folder, "slides.ppt",
          PptFile(PptContainer(1000,
                               PptContainer(4080, PptChars(u"Title\rbody") + PptBytes("caf\xE9")) +
                                   PptContainer(1036, PptContainer(0xF002, PptChars(u"x"))))));
    for (int i = 2; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::string name = argv[i];
        Write(folder, name.substr(name.rfind('/') + 1), bytes);
    }
    return 0;
}
