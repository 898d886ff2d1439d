// libFuzzer target for the GIF cutter: whatever the bytes, the walk stays
// inside them, every frame cut out is a GIF the cutter reads back as one
// frame, and the composer draws decoded-size frames without leaving its
// picture.
#include "filemanager/panes/GifCutter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the bytes given, so that a read past them is seen.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    GifCut cut;
    if (!CutGif(bytes, cut))
        return 0;
    std::vector<GifFramePixels> frames;
    for (const GifFrameSpan& frame : cut.frames)
    {
        if (frame.begin < cut.headerSize || frame.end > bytes.size() || frame.begin >= frame.end)
            std::abort();
        const std::string alone = MakeStandaloneGif(bytes, cut, frame);
        GifCut again;
        if (!CutGif(alone, again) || again.frames.size() != 1)
            std::abort();
        if (frames.size() < 8)
        {
            GifFramePixels pixels;
            pixels.left = frame.left;
            pixels.top = frame.top;
            pixels.width = frame.width % 64;
            pixels.height = frame.height % 64;
            pixels.delay = frame.delay;
            pixels.disposal = frame.disposal;
            pixels.argb.assign(size_t(pixels.width) * size_t(pixels.height), 0xFF000000u);
            frames.push_back(std::move(pixels));
        }
    }
    GifComposer composer(cut.width % 256, cut.height % 256, 0xFFF0F0F0u, std::move(frames));
    for (int step = 0; step < 2 * composer.FrameCount(); ++step)
    {
        composer.ShowCurrent();
        composer.Advance();
    }
    return 0;
}
