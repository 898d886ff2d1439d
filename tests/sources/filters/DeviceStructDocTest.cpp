/*
 * Checks how the text sink passes on what is appended to it through a small fixed buffer. Without
 * a processor the buffer is the final destination and the sink closes once text no longer fits.
 * With a processor the buffer is handed over in blocks and reused, until the text ends or a block
 * is refused. Flush comes after the last Append and reports whether the processor still accepts
 * text.
 */
#include "sources/filters/DeviceStructDoc.h"

#include "tests/kestrin/RecordingProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DeviceStructDoc, WithoutAProcessorTheTextStopsAtTheCapacity)
{
    struct Case
    {
        std::vector<std::string> appends;
        std::string kept;
        bool closed; // text was dropped: the readers may stop
    };
    // Filling the buffer exactly does not close the sink; only dropped text does. "abcdef" leaves
    // two bytes free, so "gh" is kept and "ijkl" lost.
    const Case cases[] = {
        {{"abc", "de"}, "abcde", false},          {{"abcdefgh"}, "abcdefgh", false},
        {{"abcdef", "ghijkl"}, "abcdefgh", true}, // cut in the middle of a paragraph
        {{"abcdefghij", "k"}, "abcdefgh", true},  {{"", "ab"}, "ab", false},
    };
    for (const Case& c : cases)
    {
        std::string buffer(8, '\0');
        DeviceStructDoc sink;
        sink.Init(reinterpret_cast<BYTE*>(buffer.data()), 8, nullptr);
        for (const auto& a : c.appends)
            sink.Append(a.data(), uint32_t(a.size()));
        EXPECT_TRUE(sink.Flush());
        EXPECT_EQ(buffer.substr(0, sink.GetUsed()), c.kept);
        EXPECT_EQ(sink.IsClosed(), c.closed);
    }
}

TEST(DeviceStructDoc, WithAProcessorNothingIsLost)
{
    RecordingProcessor processor;
    processor.BeginResource();
    std::string buffer(4, '\0');
    const WString charset = u"windows-1251";
    DeviceStructDoc sink;
    sink.Init(reinterpret_cast<BYTE*>(buffer.data()), 4, &processor, &charset);
    std::string all;
    for (const char* piece : {"ab", "cdefghijk", "l", "", "mnopqrstuvwxyz"})
    {
        sink.Append(piece, uint32_t(std::string(piece).size()));
        all += piece;
    }
    // The 26 letters do not divide evenly into 4-byte blocks, so the last ones may still be in the
    // buffer until Flush hands them over.
    sink.Flush();
    EXPECT_EQ(processor.Text(), all);
    for (const WString& c : processor.m_charsets)
        EXPECT_EQ(c, charset);
    // Without this check the loop above would also pass if no block had arrived.
    EXPECT_FALSE(processor.m_charsets.empty());
}

TEST(DeviceStructDoc, AProcessorThatRefusesEndsTheResource)
{
    RecordingProcessor processor;
    processor.BeginResource();
    // One block is accepted, yet eight letters are expected below: the recorder also keeps the
    // refused block, so "abcd" and "efgh" both show.
    processor.m_nAcceptBlocks = 1;
    std::string buffer(4, '\0');
    DeviceStructDoc sink;
    sink.Init(reinterpret_cast<BYTE*>(buffer.data()), 4, &processor);
    sink.Append("abcdefghijklmnop", 16);
    EXPECT_TRUE(sink.IsClosed());
    sink.Append("more", 4);
    EXPECT_FALSE(sink.Flush());
    // The first block was taken, the second refused, nothing came after.
    EXPECT_EQ(processor.Text(), "abcdefgh");
}
