// The documents LibreOffice made (fixtures/make-fixtures.sh), as a walk
// hands them to a processor.
#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPpt.h"
#include "tests/sources/filters/DocTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::string Fixture(const std::string& name)
{
    return std::string(VARKEL_FILTER_FIXTURES) + "/" + name;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

TEST(Fixtures, WordDocument)
{
    FilterDoc filter;
    // The empty paragraph after the Cyrillic one is dropped; the table's
    // cells end with tabs and its rows with line feeds; the hyperlink field
    // shows its code and its result.
    EXPECT_EQ(ProcessFile(filter, Fixture("fixture.doc")),
              "Varkel fixture document zanzibarite\n" +
                  Cp1251(u"Съешь же ещё этих мягких французских булок\n") + "alpha\tbeta\n" +
                  Cp1251(u"гамма\tdelta\n") +
                  "See   HYPERLINK \"http://example.com/\" link text  here\ncafe naive\n");
}

TEST(Fixtures, RichText)
{
    DiagnosticsCapture notes;
    FilterDoc filter;
    const std::string text = ProcessFile(filter, Fixture("fixture.rtf"));
    // Each Cyrillic letter comes as \u with one escaped fallback: once.
    EXPECT_EQ(Count(text, Cp1251(u"Съешь же ещё этих мягких французских булок\n")), 1u);
    EXPECT_EQ(Count(text, "Varkel fixture document zanzibarite\n"), 1u);
    EXPECT_EQ(Count(text, Cp1251(u"гамма")), 1u);
    for (const char* shown : {"alpha", "beta", "delta", "link text", "cafe naive"})
        EXPECT_EQ(Count(text, shown), 1u) << shown;
    // Font table, generator, field instructions and styles give no text.
    for (const char* hidden : {"Times New Roman", "LibreOffice", "HYPERLINK", "Heading"})
        EXPECT_EQ(Count(text, hidden), 0u) << hidden;
    EXPECT_TRUE(notes.Saw(DocStream::Error, "Unicode char 1057"));
}

TEST(Fixtures, Presentation)
{
    FilterPpt filter;
    const std::string text = ProcessFile(filter, Fixture("fixture.ppt"));
    const std::string slides = "First slide pterodactylous\n" + Cp1251(u"Привет мир\n") +
                               "cafe ole\nSecond slide\nfree text box\n";
    ASSERT_GE(text.size(), slides.size());
    EXPECT_EQ(text.substr(text.size() - slides.size()), slides);
}

TEST(Fixtures, TheDocFilterReadsTheWorkbookAsNoWordDocument)
{
    FilterDoc filter;
    EXPECT_EQ(ProcessFile(filter, Fixture("fixture.xls")), "");
}
