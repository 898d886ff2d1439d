// Animated GIFs without a window: the cutter walks the blocks of a GIF and
// makes each image a GIF of its own (so any still-picture decoder reads it),
// the wait rule says how long a frame stays, and the composer lays the
// decoded frames over each other with their disposal methods.
//
// Hostile files are expected: every block is bounded by the data, the
// logical screen and the frame list are capped, and a block that runs past
// the end ends the walk with the frames found before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gif
{
// Pixels of the logical screen a GIF may claim (a 4096 x 4096 picture).
constexpr uint64_t MaxScreenPixels = 4096ull * 4096ull;
// Frames kept of one GIF, and frames times screen pixels over all of them.
constexpr size_t MaxFrames = 4096;
constexpr uint64_t MaxTotalPixels = 64ull * 1024ull * 1024ull;
}  // namespace gif

struct GifFrameSpan
{
    size_t begin = 0;  // its control extension, or its image descriptor without one
    size_t end = 0;    // just after its image data
    int delay = -1;    // hundredths of a second; -1 without a control extension
    int disposal = 0;  // 0 without a control extension
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct GifCut
{
    int width = 0;  // the logical screen
    int height = 0;
    size_t headerSize = 0;  // header, screen descriptor and global colour table
    std::vector<GifFrameSpan> frames;
    bool capped = false;  // frames were left out to stay within the caps
};

// Whether the data starts with "GIF87a" or "GIF89a" (anything else goes
// whole to the picture decoder).
bool IsGifData(std::string_view data);

// Walks the blocks. False for data that is not a GIF, a screen over the cap
// or a GIF without any image.
bool CutGif(std::string_view data, GifCut& cut);

// The frame as a GIF of its own: header, screen descriptor and global colour
// table, the frame's bytes and a trailer.
std::string MakeStandaloneGif(std::string_view data, const GifCut& cut, const GifFrameSpan& frame);

// How long a frame stays: its delay when above 4 hundredths, else 100 ms
// (a frame without a delay included).
int GifFrameWaitMs(int delay);

// A decoded frame: its rectangle on the screen and its pixels (ARGB, width
// times height, row after row; alpha 0 is transparent).
struct GifFramePixels
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delay = -1;
    int disposal = 0;
    std::vector<uint32_t> argb;
};

// The composed picture of an animation, frame after frame.
class GifComposer
{
public:
    GifComposer(int width, int height, uint32_t background, std::vector<GifFramePixels> frames);

    // Draws the current frame over the picture (keeping what lies under it
    // first when its disposal restores it); answers how long it stays.
    int ShowCurrent();
    // Disposes the current frame and moves to the next; after the last one
    // the picture starts again from the background.
    void Advance();

    int Current() const { return m_current; }
    int FrameCount() const { return int(m_frames.size()); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

private:
    void Fill(int left, int top, int width, int height, uint32_t colour);

    int m_width;
    int m_height;
    uint32_t m_background;
    std::vector<GifFramePixels> m_frames;
    std::vector<uint32_t> m_pixels;
    std::vector<uint32_t> m_saved;  // the picture before a frame that restores it
    bool m_hasSaved = false;
    int m_current = 0;
};
