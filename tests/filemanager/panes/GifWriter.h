// Small GIFs written by the tests themselves: a palette of four colours and
// an LZW stream that restarts its table every two pixels, so the code size
// never grows and any decoder reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestGifFrame
{
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    std::vector<uint8_t> indexes;  // width * height palette indexes (0..3)
    int delay = -1;                // -1: no control extension
    int disposal = 0;
    int transparent = -1;          // index drawn as transparent
};

inline void PutWord(std::string& out, int value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

inline std::string EncodeGifImageData(const std::vector<uint8_t>& indexes)
{
    // Minimum code size 2: clear 4, end 5, codes of 3 bits.
    std::vector<int> codes;
    for (size_t i = 0; i < indexes.size(); ++i)
    {
        if (i % 2 == 0)
            codes.push_back(4);
        codes.push_back(indexes[i] & 3);
    }
    codes.push_back(5);
    std::string bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes)
    {
        acc |= uint32_t(code) << bits;
        bits += 3;
        while (bits >= 8)
        {
            bytes.push_back(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        bytes.push_back(char(acc & 0xFF));
    std::string out(1, char(2));
    for (size_t pos = 0; pos < bytes.size(); pos += 255)
    {
        const size_t n = std::min<size_t>(255, bytes.size() - pos);
        out.push_back(char(n));
        out.append(bytes, pos, n);
    }
    out.push_back(char(0));
    return out;
}

// Colours: 0 white, 1 red, 2 green, 3 blue.
inline std::string MakeTestGif(int width, int height, const std::vector<TestGifFrame>& frames,
                               const std::string& version = "GIF89a")
{
    std::string out = version;
    PutWord(out, width);
    PutWord(out, height);
    out.push_back(char(0x81));  // global table of 4 entries
    out.push_back(char(0));
    out.push_back(char(0));
    const uint8_t palette[] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    out.append(reinterpret_cast<const char*>(palette), sizeof palette);
    for (const TestGifFrame& f : frames)
    {
        if (f.delay >= 0 || f.transparent >= 0 || f.disposal)
        {
            out += "\x21\xF9\x04";
            out.push_back(char((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
            PutWord(out, f.delay < 0 ? 0 : f.delay);
            out.push_back(char(f.transparent < 0 ? 0 : f.transparent));
            out.push_back(char(0));
        }
        out.push_back(char(0x2C));
        PutWord(out, f.left);
        PutWord(out, f.top);
        PutWord(out, f.width);
        PutWord(out, f.height);
        out.push_back(char(0));
        out += EncodeGifImageData(f.indexes);
    }
    out.push_back(';');
    return out;
}

inline TestGifFrame SolidFrame(int left, int top, int width, int height, uint8_t index, int delay,
                               int disposal = 0)
{
    TestGifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indexes.assign(size_t(width) * size_t(height), index);
    f.delay = delay;
    f.disposal = disposal;
    return f;
}
