/*
 * Checks how a manager picks a filter for an extension and how a filter's loop over a stream's
 * blocks ends. The manager tests fill private managers from the process-wide prototypes, then look
 * filters up by extension, mode or name and compare names or pointers. The loop tests run one
 * filter against a BlockStream and read from a RecordingProcessor which calls, text and names
 * arrived. A file name reaches the processor only when the loop ran to its proper end, so an empty
 * name list marks a run cut short.
 */
#include "tests/kestrin/BlockStream.h"
#include "tests/kestrin/RecordingProcessor.h"

#include "base/OperationProgress.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"

#include <gtest/gtest.h>

namespace
{
// A null filter gives an empty name, so a failed lookup shows up as a mismatch instead of a crash.
WString NameOf(FilterI* f)
{
    WString name;
    if (f)
        f->GetName(name);
    return name;
}

// A private manager filled the way start-up fills the process-wide one.
void FillLikeStartUp(FiltersManager& m)
{
    for (const WString& ext : GetFilterBits()->GetExtensions())
        m.RegisterExtension(ext, GetFilterBits());
    // These come after the loop because a later registration rebinds a known key: html and htm end
    // at the Html filter whatever was bound before.
    m.RegisterExtension(u"html", GetFilterHtml());
    m.RegisterExtension(u"htm", GetFilterHtml());
    // Added without an extension, so only mode 1 reaches it in the lookups below.
    m.AddFilter(GetFilterNone());
}
} // namespace

TEST(FiltersManager, ModesAndExtensionLookup)
{
    FiltersManager m;
    EXPECT_EQ(m.GetFilter(u"txt"), nullptr) << "nothing bound, no default";
    FillLikeStartUp(m);
    struct Case
    {
        int32_t mode;
        const char16_t* ext;
        const char16_t* filter;
    };
    // Mode 0 goes by the extension, ignoring case, and falls back to the default; mode 1 answers
    // the none filter and mode 2 the Bytes filter, even for html.
    const Case cases[] = {
        {0, u"html", u"Html Filter"},     {0, u"HTM", u"Html Filter"},
        {0, u"txt", u"Bytes Filter"},     {0, u"unknown", u"Bytes Filter"},
        {0, u"", u"Bytes Filter"},        {1, u"html", u"<none>"},
        {1, u"txt", u"<none>"},           {2, u"html", u"Bytes Filter"},
        {2, u"unknown", u"Bytes Filter"},
    };
    for (const auto& c : cases)
    {
        m.m_nMode = c.mode;
        EXPECT_EQ(NameOf(m.GetFilter(c.ext)), c.filter) << c.mode << " " << int(c.ext[0]);
    }
    // A private manager holds clones, never the prototypes.
    EXPECT_NE(m.GetFilter(u"txt"), GetFilterBits());
    EXPECT_FALSE(m.GetBitsFilter()->IsPrototype());
}

TEST(FiltersManager, RegisterExtension)
{
    FiltersManager m;
    EXPECT_TRUE(m.RegisterExtension(u"  HTML ", GetFilterHtml()));
    FilterI* html = m.GetFilter(u"html");
    ASSERT_NE(html, nullptr);
    EXPECT_TRUE(html->GetExtensions().count(u"html"));
    // False here means the key was already known, not that the call failed: the next lookup gives
    // the new filter.
    EXPECT_FALSE(m.RegisterExtension(u"html", GetFilterBits())) << "a known key is rebound";
    EXPECT_EQ(NameOf(m.GetFilter(u"html")), u"Bytes Filter");
    EXPECT_TRUE(m.RegisterExtension(u"xhtml", GetFilterHtml())) << "the held clone is reused";
    // The clone outlived the loss of its only key, so the pointer taken before the rebinding still
    // compares equal.
    EXPECT_EQ(m.GetFilter(u"xhtml"), html);
    EXPECT_EQ(m.FindFilterByName(u"Html Filter"), html);
    EXPECT_EQ(m.FindFilterByName(u"html"), nullptr) << "names, not extensions";
    EXPECT_EQ(m.GetFilter(u"nothing"), nullptr);
    EXPECT_TRUE(m.RegisterExtension(u"*", GetFilterNone()));
    EXPECT_EQ(NameOf(m.GetFilter(u"nothing")), u"<none>");
    std::vector<FilterI*> all;
    m.GetFilters(all);
    // Four registrations leave three filters, as xhtml added none.
    EXPECT_EQ(all.size(), 3u);
    // The prototype's own extension set is untouched.
    EXPECT_EQ(GetFilterHtml()->GetExtensions(), (std::set<WString>{u"htm", u"html"}));
}

TEST(FiltersManager, CopyFrom)
{
    FiltersManager source;
    FillLikeStartUp(source);
    source.m_nMode = 2;
    FiltersManager job;
    ASSERT_TRUE(job.CopyFrom(source));
    EXPECT_EQ(job.m_nMode, 2);
    // The copied mode 2 would answer the Bytes filter for htm too, so extension lookup has to be
    // switched back on first.
    job.m_nMode = 0;
    EXPECT_EQ(NameOf(job.GetFilter(u"htm")), u"Html Filter");
    EXPECT_NE(job.GetFilter(u"htm"), source.GetFilter(u"htm"));
    EXPECT_EQ(NameOf(job.GetFilter(u"zzz")), u"Bytes Filter");
    EXPECT_NE(job.GetNoneFilter(), nullptr);
    job.SetDefaultCharset(u"koi8-r");
    job.SetProcessFileNames(true);
    EXPECT_EQ(job.GetFilter(u"txt")->GetDefaultCharset(), u"koi8-r");
    EXPECT_TRUE(job.GetFilter(u"txt")->GetProcessFileNames());
    EXPECT_EQ(source.GetFilter(u"txt")->GetDefaultCharset(), u"") << "the source is untouched";

    FiltersManager* global = FiltersManager::ConstructSingleton();
    EXPECT_EQ(global, GetFiltersManager());
    // The process-wide manager refuses to be the target of a copy.
    EXPECT_FALSE(global->CopyFrom(source));
}

TEST(FilterLoop, NoneFilterGivesOneNameAndNoContent)
{
    FilterNone none;
    none.SetProcessFileNames(true);
    BlockStream stream({"content that is never read"});
    stream.SetName(u"dir/weird\\name.txt");
    RecordingProcessor p;
    EXPECT_TRUE(none.Process(&p, &stream));
    EXPECT_EQ(p.m_calls, (std::vector<std::string>{"Begin", "Size", "Stream", "Name", "End"}));
    // The name is cut after the last '/', while a backslash counts as an ordinary character.
    EXPECT_EQ(p.m_names, (std::vector<std::string>{"weird\\name.txt"}));
    EXPECT_EQ(stream.m_opened, 0);
    EXPECT_FALSE(none.Process(&p, nullptr));
    EXPECT_TRUE(none.Process(nullptr, &stream));
    // Starts nonzero so that the 0 below must have been written by ReadText.
    uint32_t size = 9;
    EXPECT_TRUE(none.ReadText(nullptr, size, &stream));
    EXPECT_EQ(size, 0u);
}

TEST(FilterLoop, EndsOnFailuresAndStops)
{
    FilterBits bits;
    bits.SetProcessFileNames(true);

    BlockStream closed({"x"}, false);
    RecordingProcessor p1;
    EXPECT_FALSE(bits.Process(&p1, &closed)) << "a stream that cannot open";
    EXPECT_TRUE(p1.m_calls.empty());

    BlockStream endless({"a"});
    endless.m_endless = true;
    RecordingProcessor p2;
    EXPECT_FALSE(bits.Process(&p2, &endless)) << "more than 100 empty blocks";
    EXPECT_EQ(p2.Text(), "a");
    EXPECT_TRUE(p2.m_names.empty());
    EXPECT_FALSE(endless.m_lastCompleted);

    BlockStream three({"a", "b", "c"});
    RecordingProcessor p3;
    // The refused block "b" is still recorded, "c" is never delivered, and End is called despite
    // the failure.
    p3.m_nAcceptBlocks = 1;
    EXPECT_FALSE(bits.Process(&p3, &three)) << "the processor refuses the second block";
    EXPECT_EQ(p3.Text(), "ab");
    EXPECT_TRUE(p3.m_names.empty());
    EXPECT_EQ(p3.m_calls.back(), "End");

    StopFlag stop;
    // Requested before the loop starts, yet "a" still goes through: the stop takes effect only
    // after a block was handed over.
    stop.RequestStop();
    bits.SetStopEnum(&stop);
    BlockStream stopped({"a", "b"});
    RecordingProcessor p4;
    EXPECT_TRUE(bits.Process(&p4, &stopped)) << "the last answer of the processor";
    EXPECT_EQ(p4.Text(), "a");
    EXPECT_TRUE(p4.m_names.empty()) << "no name after a stop";
    // The same filter runs once more below, and the flag still set would end that run after its
    // first block.
    bits.SetStopEnum(nullptr);

    BlockStream fine({"a", "b"});
    fine.SetName(u"f.bin");
    RecordingProcessor p5;
    EXPECT_TRUE(bits.Process(&p5, &fine));
    EXPECT_EQ(p5.m_names, (std::vector<std::string>{"f.bin"}));
    EXPECT_TRUE(fine.m_lastCompleted);
}
