// The GIF cutter over GIFs the test writes, whole, cut short and lying
// about their sizes; the wait rule and the composer's disposal methods.
#include "filemanager/panes/GifCutter.h"
#include "tests/filemanager/panes/GifWriter.h"

#include <gtest/gtest.h>

namespace
{
std::string TwoFrames()
{
    return MakeTestGif(4, 4, {SolidFrame(0, 0, 4, 4, 1, 50), SolidFrame(1, 1, 2, 2, 2, 3, 2)});
}
}  // namespace

TEST(GifCutter, FramesCarryTheirRectangleDelayAndDisposal)
{
    const std::string data = TwoFrames();
    GifCut cut;
    ASSERT_TRUE(CutGif(data, cut));
    EXPECT_EQ(cut.width, 4);
    EXPECT_EQ(cut.height, 4);
    EXPECT_EQ(cut.headerSize, 13u + 12u);
    ASSERT_EQ(cut.frames.size(), 2u);
    EXPECT_EQ(cut.frames[0].delay, 50);
    EXPECT_EQ(cut.frames[1].delay, 3);
    EXPECT_EQ(cut.frames[1].disposal, 2);
    EXPECT_EQ(cut.frames[1].left, 1);
    EXPECT_EQ(cut.frames[1].width, 2);
    EXPECT_EQ(cut.frames[1].end, data.size() - 1);  // up to the trailer

    // A frame alone: the header and table, its bytes from its extension on,
    // and a trailer; cutting that again finds just it.
    const std::string alone = MakeStandaloneGif(data, cut, cut.frames[1]);
    EXPECT_EQ(alone.substr(0, cut.headerSize), data.substr(0, cut.headerSize));
    EXPECT_EQ(alone.substr(cut.headerSize, 3), "\x21\xF9\x04");
    EXPECT_EQ(alone.back(), ';');
    GifCut again;
    ASSERT_TRUE(CutGif(alone, again));
    ASSERT_EQ(again.frames.size(), 1u);
    EXPECT_EQ(again.frames[0].delay, 3);

    // Comments and application blocks between frames are walked over; a
    // frame without a control extension has no delay.
    std::string withBlocks = MakeTestGif(2, 2, {SolidFrame(0, 0, 2, 2, 1, -1)});
    withBlocks.insert(25, std::string("\x21\xFE\x03" "abc\x00", 7));
    withBlocks.insert(25, std::string("\x21\xFF\x0B" "NETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    ASSERT_TRUE(CutGif(withBlocks, cut));
    ASSERT_EQ(cut.frames.size(), 1u);
    EXPECT_EQ(cut.frames[0].delay, -1);
    EXPECT_EQ(cut.frames[0].begin, 25u + 26u);
}

TEST(GifCutter, HostileDataIsBoundedByTheFileAndTheCaps)
{
    const std::string data = TwoFrames();
    // Cut at every byte: never a read past the end, never a frame past it.
    for (size_t n = 0; n < data.size(); ++n)
    {
        GifCut cut;
        const std::string part = data.substr(0, n);
        if (CutGif(part, cut))
        {
            for (const GifFrameSpan& f : cut.frames)
                EXPECT_LE(f.end, n);
        }
    }

    std::string other = data;
    other.replace(0, 6, "GIF88a");  // another version: not cut, the decoder gets it whole
    GifCut cut;
    EXPECT_FALSE(IsGifData(other));
    EXPECT_FALSE(CutGif(other, cut));

    std::string huge = data;
    huge[6] = huge[7] = huge[8] = huge[9] = char(0xFF);  // 65535 x 65535
    EXPECT_FALSE(CutGif(huge, cut));

    // A sub-block that claims more than is left.
    std::string longBlock = MakeTestGif(2, 2, {SolidFrame(0, 0, 2, 2, 1, -1)});
    longBlock[13 + 12 + 11] = char(0xFF);
    longBlock.pop_back();
    EXPECT_FALSE(CutGif(longBlock, cut));

    // 100,000 frames: the list stops at the cap.
    std::vector<TestGifFrame> many(100000, SolidFrame(0, 0, 1, 1, 1, -1));
    const std::string manyData = MakeTestGif(1, 1, many);
    ASSERT_TRUE(CutGif(manyData, cut));
    EXPECT_TRUE(cut.capped);
    EXPECT_EQ(cut.frames.size(), gif::MaxFrames);
}

TEST(GifCutter, WaitRule)
{
    struct Case
    {
        int delay;
        int ms;
    };
    for (const Case c : {Case{50, 500}, Case{3, 100}, Case{5, 50}, Case{4, 100}, Case{0, 100},
                         Case{-1, 100}, Case{1000, 10000}})
        EXPECT_EQ(GifFrameWaitMs(c.delay), c.ms) << c.delay;
}

namespace
{
constexpr uint32_t Face = 0xFFF0F0F0;
constexpr uint32_t Red = 0xFFFF0000;
constexpr uint32_t Green = 0xFF00FF00;

GifFramePixels Pixels(int left, int top, int w, int h, uint32_t colour, int delay, int disposal)
{
    GifFramePixels f;
    f.left = left;
    f.top = top;
    f.width = w;
    f.height = h;
    f.delay = delay;
    f.disposal = disposal;
    f.argb.assign(size_t(w) * size_t(h), colour);
    return f;
}
}  // namespace

TEST(GifComposer, DisposalMethodsAndTheRestartOnTheBackground)
{
    // Frame 0 fills red; frame 1 (disposal 2) a green square; frame 2
    // (disposal 3) a green corner that is put back afterwards.
    GifComposer composer(4, 4, Face,
                         {Pixels(0, 0, 4, 4, Red, 50, 0), Pixels(1, 1, 2, 2, Green, 3, 2),
                          Pixels(0, 0, 1, 1, Green, 10, 3)});
    const auto at = [&](int x, int y) { return composer.Pixels()[size_t(y * 4 + x)]; };

    EXPECT_EQ(composer.ShowCurrent(), 500);
    EXPECT_EQ(at(2, 2), Red);
    composer.Advance();
    EXPECT_EQ(composer.ShowCurrent(), 100);
    EXPECT_EQ(at(2, 2), Green);
    composer.Advance();
    EXPECT_EQ(at(2, 2), Face);  // disposal 2: the button face
    EXPECT_EQ(at(0, 0), Red);
    composer.ShowCurrent();
    EXPECT_EQ(at(0, 0), Green);
    composer.Advance();        // disposal 3 puts back, then the loop restarts
    EXPECT_EQ(composer.Current(), 0);
    EXPECT_EQ(at(0, 0), Face);
    EXPECT_EQ(at(3, 3), Face);

    // A frame outside the screen and one short of pixels draw nothing.
    GifFramePixels shortFrame = Pixels(0, 0, 2, 2, Red, 0, 0);
    shortFrame.argb.resize(1);
    GifComposer odd(2, 2, Face, {Pixels(5, 5, 2, 2, Red, 0, 0), shortFrame});
    odd.ShowCurrent();
    odd.Advance();
    odd.ShowCurrent();
    for (uint32_t p : odd.Pixels())
        EXPECT_EQ(p, Face);
}
