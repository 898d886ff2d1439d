/*
 * Cuts an animated GIF into single-image GIFs and plays the decoded frames back onto one canvas.
 * CutGif walks the blocks once and records byte offsets, timing and disposal; MakeStandaloneGif
 * turns one such span back into bytes, so it needs the same data the cut was made from.
 * GifComposer works later, on decoded pixels: ShowCurrent draws a frame and answers its wait, then
 * Advance disposes of it and moves on. The two must alternate, because they share the canvas and
 * the copy saved for restoring it.
 */
#include "filemanager/panes/GifCutter.h"

#include <algorithm>
#include <optional>

namespace
{
// Little-endian: the bytes 0x40 0x01 give 320. The casts stop a signed char of 0x80 or more from
// spreading its sign bit over the result. The caller checks that pos + 1 lies inside the data.
uint16_t Word(std::string_view data, size_t pos)
{
    return uint16_t(uint8_t(data[pos]) | (uint8_t(data[pos + 1]) << 8));
}

// The end of a chain of data sub-blocks starting at pos, after its zero
// length byte; none when the chain runs past the data.
std::optional<size_t> SkipSubBlocks(std::string_view data, size_t pos)
{
    while (pos < data.size())
    {
        const size_t length = uint8_t(data[pos]);
        ++pos;
        if (length == 0)
            return pos;
        // The jump may land past the end; the loop condition then stops the walk and the answer is
        // none, as it is when the data ends just before the zero byte.
        pos += length;
    }
    return std::nullopt;
}

size_t ColourTableSize(uint8_t packed)
{
    // Bit 7 says that a table is present, the low three bits give its size: 0xF7 gives 3 * (2 <<
    // 7) = 768 bytes, 0x80 gives 6, and 0x77 gives 0.
    return (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0;
}
}  // namespace

bool IsGifData(std::string_view data)
{
    return data.size() >= 6 && (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a");
}

bool CutGif(std::string_view data, GifCut& cut)
{
    // Cleared first so that a failed cut leaves no frames of an earlier one. Width and height may
    // still be filled in when the answer is false.
    cut = GifCut();
    if (!IsGifData(data) || data.size() < 13)
        return false;
    cut.width = Word(data, 6);
    cut.height = Word(data, 8);
    // Widened before multiplying: two 16-bit sides of 65535 would overflow an int.
    const uint64_t screenPixels = uint64_t(cut.width) * uint64_t(cut.height);
    if (screenPixels > gif::MaxScreenPixels)
        return false;
    cut.headerSize = 13 + ColourTableSize(uint8_t(data[10]));
    if (cut.headerSize > data.size())
        return false;
    // The larger the screen, the fewer frames: 4096 x 4096 leaves 64M / 16M = 4, while a small
    // screen gets the full MaxFrames. An empty screen takes MaxFrames too, which avoids dividing
    // by zero.
    const size_t maxFrames = std::min<uint64_t>(
        gif::MaxFrames, screenPixels ? gif::MaxTotalPixels / screenPixels : gif::MaxFrames);

    size_t pos = cut.headerSize;
    std::optional<GifFrameSpan> control;  // a control extension waiting for its image
    while (pos < data.size())
    {
        const uint8_t kind = uint8_t(data[pos]);
        if (kind == 0x21)
        {
            if (pos + 2 > data.size())
                break;
            const uint8_t label = uint8_t(data[pos + 1]);
            std::optional<size_t> next;
            // Control, application and plain text extensions have headers of fixed length, so
            // these are stepped over without reading their size byte. Each length is checked
            // against the data before the sub-blocks are followed.
            if (label == 0xF9)
            {
                if (pos + 8 > data.size())
                    break;
                GifFrameSpan span;
                span.begin = pos;
                // Disposal sits in bits 2 to 4: a packed byte of 0x09 gives 2.
                span.disposal = (uint8_t(data[pos + 3]) >> 2) & 7;
                span.delay = Word(data, pos + 4);
                // A later control extension replaces one still waiting. Other extensions leave it
                // waiting, so the image's span then covers them as well.
                control = span;
                next = pos + 8;
            }
            else if (label == 0xFF)
                next = pos + 14 <= data.size() ? SkipSubBlocks(data, pos + 14) : std::nullopt;
            else if (label == 0x01)
                next = pos + 15 <= data.size() ? SkipSubBlocks(data, pos + 15) : std::nullopt;
            else
                next = SkipSubBlocks(data, pos + 2);  // comments and unknown extensions
            if (!next || *next > data.size())
                break;
            pos = *next;
        }
        else if (kind == 0x2C)
        {
            if (pos + 11 > data.size())
                break;
            GifFrameSpan span = control.value_or(GifFrameSpan());
            if (!control)
                span.begin = pos;
            // A control extension serves one image; the next one without its own gets the
            // defaults.
            control.reset();
            span.left = Word(data, pos + 1);
            span.top = Word(data, pos + 3);
            span.width = Word(data, pos + 5);
            span.height = Word(data, pos + 7);
            // Descriptor (10 bytes), local colour table, code size byte.
            const size_t dataStart = pos + 10 + ColourTableSize(uint8_t(data[pos + 9])) + 1;
            if (dataStart > data.size())
                break;
            const std::optional<size_t> end = SkipSubBlocks(data, dataStart);
            if (!end || *end > data.size())
                break;
            span.end = *end;
            pos = *end;
            // Tested after the image has been walked to its end, so capped is set only when a
            // complete further image exists, not for a truncated tail.
            if (cut.frames.size() >= maxFrames)
            {
                cut.capped = true;
                break;
            }
            cut.frames.push_back(span);
        }
        else
            break;  // the trailer, or bytes that are no block
    }
    return !cut.frames.empty();
}

std::string MakeStandaloneGif(std::string_view data, const GifCut& cut, const GifFrameSpan& frame)
{
    std::string out;
    out.reserve(cut.headerSize + (frame.end - frame.begin) + 1);
    out.append(data.substr(0, cut.headerSize));
    // The span starts at the control extension when there is one, so the transparent colour stays
    // with the image.
    out.append(data.substr(frame.begin, frame.end - frame.begin));
    out.push_back(';');
    return out;
}

int GifFrameWaitMs(int delay)
{
    // A frame without a control extension (-1) must not read as a huge
    // unsigned delay: it would hold the animation until the control stops.
    return delay > 4 ? delay * 10 : 100;
}

// Members are initialised in the order they are declared, so m_pixels can rely on the clamped
// sizes. A negative side becomes 0 and gives an empty canvas.
GifComposer::GifComposer(int width, int height, uint32_t background,
                         std::vector<GifFramePixels> frames)
    : m_width(std::max(0, width)),
      m_height(std::max(0, height)),
      m_background(background),
      m_frames(std::move(frames)),
      m_pixels(size_t(m_width) * size_t(m_height), background)
{
}

void GifComposer::Fill(int left, int top, int width, int height, uint32_t colour)
{
    // Both edges are clamped, and the right and bottom ones are exclusive: left -5 with width 10
    // fills columns 0 to 4.
    const int x0 = std::clamp(left, 0, m_width), x1 = std::clamp(left + width, 0, m_width);
    const int y0 = std::clamp(top, 0, m_height), y1 = std::clamp(top + height, 0, m_height);
    for (int y = y0; y < y1; ++y)
        std::fill(m_pixels.begin() + ptrdiff_t(size_t(y) * size_t(m_width) + size_t(x0)),
                  m_pixels.begin() + ptrdiff_t(size_t(y) * size_t(m_width) + size_t(x1)), colour);
}

int GifComposer::ShowCurrent()
{
    if (m_frames.empty())
        return GifFrameWaitMs(-1);
    const GifFramePixels& frame = m_frames[size_t(m_current)];
    // The copy has to be taken before drawing. A second call for the same frame would save a
    // picture that already contains it, and Advance would then restore the wrong one.
    if (frame.disposal == 3)
    {
        m_saved = m_pixels;
        m_hasSaved = true;
    }
    // A frame with fewer pixels than its rectangle needs is not drawn, but its delay and disposal
    // still count.
    if (frame.argb.size() >= size_t(std::max(0, frame.width)) * size_t(std::max(0, frame.height)))
    {
        for (int y = 0; y < frame.height; ++y)
        {
            const int sy = frame.top + y;
            if (sy < 0 || sy >= m_height)
                continue;
            for (int x = 0; x < frame.width; ++x)
            {
                const int sx = frame.left + x;
                if (sx < 0 || sx >= m_width)
                    continue;
                const uint32_t pixel = frame.argb[size_t(y) * size_t(frame.width) + size_t(x)];
                // There is no blending: a pixel with any alpha above 0 replaces what is there.
                if (pixel >> 24)
                    m_pixels[size_t(sy) * size_t(m_width) + size_t(sx)] = pixel;
            }
        }
    }
    return GifFrameWaitMs(frame.delay);
}

void GifComposer::Advance()
{
    if (m_frames.empty())
        return;
    const GifFramePixels& frame = m_frames[size_t(m_current)];
    // Disposal 2 clears just the frame's rectangle and 3 brings back the saved picture; other
    // values leave the frame in place for the next one to cover.
    if (frame.disposal == 2)
        Fill(frame.left, frame.top, frame.width, frame.height, m_background);
    else if (frame.disposal == 3 && m_hasSaved)
    {
        m_pixels = std::move(m_saved);
        m_saved.clear();
        m_hasSaved = false;
    }
    if (++m_current >= int(m_frames.size()))
    {
        m_current = 0;
        std::fill(m_pixels.begin(), m_pixels.end(), m_background);
    }
}
