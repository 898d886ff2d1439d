// varkel-bench makedocs: writes the documents the text benchmark reads, with
// the compound-file writer of the test support: a Word file of Cyrillic and
// Latin paragraphs in UTF-16 (bench.doc), the same text as RTF with \u
// characters and 8-bit escapes the way word processors write it
// (bench.rtf), and a PowerPoint file of text records (bench.ppt), each about
// the size asked for.
#include "bench/varkel-bench/Commands.h"
#include "tests/support/OfficeDocs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// A paragraph of mixed Cyrillic and Latin words; n makes each differ.
std::u16string Paragraph(size_t n)
{
    static const char16_t* const words[] = {u"Съешь",       u"же",    u"ещё",   u"этих",  u"мягких",
                                            u"французских", u"булок", u"quick", u"brown", u"fox",
                                            u"jumps",       u"over",  u"the",   u"lazy",  u"dog",
                                            u"да",          u"выпей", u"чаю"};
    std::u16string p;
    for (size_t w = 0; w < 14; ++w)
    {
        if (w)
            p += u' ';
        p += words[(n * 7 + w * 3) % std::size(words)];
    }
    p += u'.';
    return p;
}

bool Save(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The RTF form of a character: ASCII as is, others as \uN with the
// Windows-1251 byte as a \'hh fallback.
void AppendRtf(std::string& rtf, char16_t c)
{
    if (c < 0x80)
    {
        rtf += char(c);
        return;
    }
    // Windows-1251 places U+0410..U+044F at 0xC0..0xFF and U+0451 at 0xB8.
    const unsigned fallback = c >= 0x410 && c <= 0x44F ? 0xC0 + (c - 0x410)
                              : c == 0x451             ? 0xB8
                                                       : '?';
    char escape[24];
    std::snprintf(escape, sizeof escape, "\\u%u\\'%02x", unsigned(c), fallback);
    rtf += escape;
}
} // namespace

int RunMakeDocs(const std::vector<std::string>& args)
{
    if (args.size() != 2)
    {
        std::fprintf(stderr, "usage: varkel-bench makedocs DIR MEGABYTES\n");
        return 2;
    }
    const std::string dir = args[0];
    const size_t target = size_t(std::strtoul(args[1].c_str(), nullptr, 10)) * 1000000;

    std::u16string wordText;
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n";
    std::string ppt;
    for (size_t n = 0; wordText.size() * 2 < target || rtf.size() < target || ppt.size() < target;
         ++n)
    {
        const std::u16string p = Paragraph(n);
        if (wordText.size() * 2 < target)
            wordText += p + u'\r';
        if (rtf.size() < target)
        {
            rtf += "\\pard\\plain ";
            for (char16_t c : p)
                AppendRtf(rtf, c);
            rtf += "\\par\n";
        }
        if (ppt.size() < target)
            ppt += office::PptChars(p);
    }
    rtf += "}\n";
    const bool ok =
        Save(dir + "/bench.doc", office::WordFile(office::WordStream(office::Utf16(wordText),
                                                                     office::kExtendedChars))) &&
        Save(dir + "/bench.rtf", rtf) &&
        Save(dir + "/bench.ppt",
             office::PptFile(office::PptContainer(1000, office::PptContainer(4080, ppt))));
    std::fprintf(stderr, "makedocs: %s/bench.doc, bench.rtf, bench.ppt%s\n", dir.c_str(),
                 ok ? "" : " (failed)");
    return ok ? 0 : 1;
}
