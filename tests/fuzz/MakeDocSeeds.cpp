// Writes the seed corpus of the document readers' fuzz target into the
// folder given as the first argument: small Word (8-bit, UTF-16, with a
// table and a field), Word 2, Write, RTF and PowerPoint files made with the
// test support's writers, and copies of the files named after it (the
// LibreOffice fixtures).
#include "tests/fuzz/FilterFuzzSupport.h"
#include "tests/support/OfficeDocs.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: doc_fuzz_seeds FOLDER [FILE...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    using namespace office;
    fuzz::WriteSeed(folder, "word8.doc",
                    WordFile(WordStream("text\x07"
                                        "cell\x07\x07\x13 F \x14x\x15\r",
                                        0)));
    fuzz::WriteSeed(folder, "word16.doc",
                    WordFile(WordStream(Utf16(u"Привет, мир.\rsecond\r"), kExtendedChars), 12));
    fuzz::WriteSeed(folder, "fast.doc", WordFile(WordStream("text\r", kFastSaved | 0x20)));
    fuzz::WriteSeed(folder, "word2.doc", Word2File("Word two\r", 0));
    fuzz::WriteSeed(folder, "write.wri", WriteFile("Write text\r\n"));
    fuzz::WriteSeed(
        folder, "rich.rtf",
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 T;}}{\\*\\g x}\\uc1 \\u1040\\'c0 a\\'e9"
        "\\par{\\b b}\\cell\\row\\emdash\\tab}");
    fuzz::WriteSeed(folder, "slides.ppt",
                    PptFile(PptContainer(
                        1000, PptContainer(4080, PptChars(u"Title\rbody") + PptBytes("caf\xE9")) +
                                  PptContainer(1036, PptContainer(0xF002, PptChars(u"x"))))));
    fuzz::CopySeeds(folder, 2, argc, argv);
    return 0;
}
