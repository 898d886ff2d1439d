// Damaged and hostile PDFs: each gives no text (or the text the library
// could still recover), never a crash, within a time limit; actions in a
// document are never run.
#include "kestrin/streams/DataStreamMem.h"
#include "sources/filters/host/FilterPdf.h"
#include "tests/sources/filters/PdfDjvuFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>

using namespace pdfdjvu;

namespace
{
// A PDF of the given objects (object i + 1 is objects[i]) with a classic
// cross-reference table; startxref may be moved.
std::string BuildPdf(const std::vector<std::string>& objects, int64_t startxrefShift = 0)
{
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Noted before the object is appended, so the offset points at its "N 0 obj" line, as the
        // cross-reference table requires.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The count is one higher than the number of objects because entry 0, the head of the free
    // list, comes first.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets)
    {
        char line[24];
        // Each entry must be exactly 20 bytes, since readers find entry n by multiplying: 10
        // digits, a space, 5 digits, a space, the letter n, a space and the line feed.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    // The sum is signed, so a shift of minus 1 MB prints a negative offset and does not wrap to a
    // huge one.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(int64_t(xref) + startxrefShift) +
           "\n%%EOF\n";
    return pdf;
}

// The length covers the body alone; the line break before "endstream" is not counted.
std::string Stream(const std::string& body, const std::string& dict = "")
{
    return "<< /Length " + std::to_string(body.size()) + dict + " >>\nstream\n" + body +
           "\nendstream";
}

const char kContent[] = "BT /F1 24 Tf 72 700 Td (plainword) Tj ET";

// Catalog, pages, page, font, content.
std::vector<std::string> SimpleObjects(const std::string& catalogExtra = "",
                                       const std::string& pagesBody = "/Kids [3 0 R] /Count 1")
{
    // The position in this list fixes the object number, and the objects refer to each other by
    // it. Callers that append get 6 and then 7, the numbers their extra dictionary text already
    // names.
    return {
        "<< /Type /Catalog /Pages 2 0 R" + catalogExtra + " >>",
        "<< /Type /Pages " + pagesBody + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        Stream(kContent),
    };
}

// The same page with its font inside an object stream that claims, through
// a cross-reference stream, to live inside itself.
std::string ObjectStreamLoop()
{
    std::vector<std::string> objects = SimpleObjects();
    // Keeps number 4 taken, so the content stream remains object 5 while the font moves to object
    // 7.
    objects[3] = "null";
    // The first four bytes, "7 0 ", are the stream's index: object 7 at offset 0, counted from
    // /First 4.
    const std::string inside = "7 0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                 "/F1 7 0 R >> >> /Contents 5 0 R >>";
    objects.push_back(Stream(inside, " /Type /ObjStm /N 1 /First 4")); // 6
    std::string pdf = "%PDF-1.5\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xrefAt = pdf.size();
    // Entries of 1 + 4 + 2 bytes: type, field 2, field 3.
    auto entry = [](int type, uint32_t f2, uint16_t f3)
    {
        std::string e(1, char(type));
        for (int s = 24; s >= 0; s -= 8)
            e += char((f2 >> s) & 0xFF);
        // Both numeric fields are written high byte first, as cross-reference streams hold them.
        e += char(f3 >> 8), e += char(f3 & 0xFF);
        return e;
    };
    std::string table = entry(0, 0, 0xFFFF);
    // Only objects 1 to 5 get their true file offsets. Object 6 is in the file as well, but its
    // entry below hides that.
    for (size_t i = 0; i < 5; ++i)
        table += entry(1, uint32_t(offsets[i]), 0);
    // To reach the font, a reader must open stream 6, and to find stream 6 it is sent to stream 6
    // again.
    table += entry(2, 6, 0); // object 6 inside object stream 6
    table += entry(2, 6, 0); // object 7 inside object stream 6
    // The table lists itself as object 8, which makes nine entries of 7 bytes, matching /Size 9
    // and /W [1 4 2].
    table += entry(1, uint32_t(xrefAt), 0);
    pdf += "8 0 obj\n" + Stream(table, " /Type /XRef /Size 9 /W [1 4 2] /Root 1 0 R") +
           "\nendobj\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return pdf;
}
} // namespace

TEST(PdfHostile, DamagedAndHostileDocuments)
{
    const std::string dir = PdfDir();
    const std::string marker = dir + "launched";
    // A marker left in the folder by an earlier run would look like an action that ran.
    std::remove(marker.c_str());
    const std::string sound = Slurp(dir + "text.pdf");
    // Stops early if the fixture was not made; the cuts below subtract from its size and would
    // wrap around on an empty string.
    ASSERT_GT(sound.size(), 1000u);
    ASSERT_NE(BuildPdf(SimpleObjects()).find("plainword"), std::string::npos);

    struct Case
    {
        std::string what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"sound, built here", BuildPdf(SimpleObjects())},
        {"empty", ""},
        {"header only", "%PDF-1.4\n"},
        {"xref past the end", BuildPdf(SimpleObjects(), 1 << 20)},
        {"xref before the start", BuildPdf(SimpleObjects(), -(1 << 20))},
        {"page tree naming itself", BuildPdf(SimpleObjects("", "/Kids [3 0 R 2 0 R] /Count 2"))},
        {"page tree cycle through a child",
         []
         {
             // The root names node 6 as its child, and node 6 names the root again ahead of the
             // real page, so a walk without a check would never reach the end.
             auto o = SimpleObjects("", "/Kids [6 0 R] /Count 1");
             o.push_back("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 3 0 R] /Count 1 >>");
             return BuildPdf(o);
         }()},
        {"huge page count", BuildPdf(SimpleObjects("", "/Kids [3 0 R] /Count 2147483647"))},
        {"negative page count", BuildPdf(SimpleObjects("", "/Kids [3 0 R] /Count -5"))},
        {"object stream inside itself", ObjectStreamLoop()},
        {"launch and script actions",
         [&]
         {
             // Ties the two actions to opening the document, to closing it and to the script
             // names, so several triggers lead to them. The launch action would create the marker
             // file, whose absence is checked at the end.
             auto o = SimpleObjects(" /OpenAction 6 0 R /AA << /WC 7 0 R >> /Names << /JavaScript "
                                    "<< /Names [(js) 7 0 R] >> >>");
             o.push_back("<< /S /Launch /F (/usr/bin/touch) /Win << /F (/usr/bin/touch) /P (" +
                         marker + ") >> /Unix (/usr/bin/touch " + marker + ") >>");
             o.push_back("<< /S /JavaScript /JS (app.launchURL\\(\"file://" + marker +
                         "\"\\);) >>");
             return BuildPdf(o);
         }()},
    };
    for (size_t cut : {size_t(9), size_t(100), sound.size() / 3, sound.size() / 2,
                       sound.size() - 40, sound.size() - 1})
        cases.push_back({"cut at " + std::to_string(cut), sound.substr(0, cut)});
    // Flipping starts at byte 20, which leaves the header readable, so the library gets past it
    // and meets the damage further in. XOR with a nonzero value changes every byte it touches.
    for (size_t step : {size_t(7), size_t(61), size_t(997)})
    {
        std::string flipped = sound;
        for (size_t i = 20; i < flipped.size(); i += step)
            flipped[i] = char(flipped[i] ^ 0x5A);
        cases.push_back({"every " + std::to_string(step) + "th byte flipped", flipped});
    }
    // Needs qpdf on the path; without it the test stops here, before any case has run.
    ASSERT_TRUE(pdfdjvu::Run("qpdf --encrypt user owner 128 --use-aes=y -- '" + dir +
                             "text.pdf' '" + dir + "locked.pdf'"));
    cases.push_back({"encrypted without the password", Slurp(dir + "locked.pdf")});

    // One filter serves all the cases in turn, so anything a damaged document left in it could
    // show in the next.
    FilterPdf filter;
    // Not const, because the memory stream takes a pointer to writable bytes.
    for (Case& c : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        // Through the data stream...
        DataStreamMem stream;
        stream.SetMemory(reinterpret_cast<BYTE*>(c.bytes.data()), uint32_t(c.bytes.size()));
        stream.SetName(u"hostile.pdf");
        RecordingProcessor processor;
        // Even a document that cannot be read counts as processed: the answer is true and the
        // processor still gets its End.
        EXPECT_TRUE(filter.Process(&processor, &stream)) << c.what;
        EXPECT_EQ(processor.m_calls.back(), "End") << c.what;
        // ... and by the file's name.
        const std::string path = dir + "hostile.pdf";
        // Overwrites the same file for each case, so the read that follows sees this case's bytes.
        Spit(path, c.bytes);
        const std::string read = ReadPath(filter, path, 4096);
        EXPECT_NE(read, "<failed>") << c.what;
        if (c.what == "sound, built here")
        {
            EXPECT_NE(processor.Text().find("plainword"), std::string::npos);
            EXPECT_EQ(read, processor.Text());
        }
        if (c.what == "encrypted without the password")
        {
            EXPECT_EQ(processor.Text(), "");
            // The two ways in differ here: the processor receives no text, while ReadText puts the
            // filter's error text into the buffer.
            EXPECT_EQ(read, FilterPdf::ErrorText(4));
        }
        // The limit covers both runs of the case together.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
    }
    // A failing stat means that the marker was never created.
    struct stat st;
    EXPECT_NE(::stat(marker.c_str(), &st), 0) << "an action ran";
}
