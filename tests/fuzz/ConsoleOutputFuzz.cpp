// libFuzzer target for the console host's screen: the first byte picks the
// screen's size and scrollback, the rest is what a program writes to the
// terminal, fed in pieces of varying size. The screen that leaves scrolled
// output out must equal the one that feeds every byte, and every cell of
// the buffer must read back.
#include "console/host/ConsoleScreen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
std::vector<CHAR_INFO> Cells(ConsoleScreen& screen, CONSOLE_SCREEN_BUFFER_INFO& info)
{
    info = screen.GetInfo();
    std::vector<CHAR_INFO> cells(size_t(info.dwSize.X) * size_t(info.dwSize.Y));
    SMALL_RECT all{0, 0, SHORT(info.dwSize.X - 1), SHORT(info.dwSize.Y - 1)};
    if (!screen.ReadOutput(cells.data(), info.dwSize, COORD{0, 0}, all))
        std::abort();
    return cells;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int rows = 1 + (data[0] & 7);
    const int columns = 4 + ((data[0] >> 3) & 15);
    const int bufferRows = (data[0] & 0x80) ? rows + 5 : 0;
    ConsoleScreen skipping(rows, columns, bufferRows, 0);
    ConsoleScreen feeding(rows, columns, bufferRows, 0);
    feeding.SetSkipScrolledOutput(false);
    std::string answers[2];
    skipping.SetInputSink([&answers](const char* b, size_t n) { answers[0].append(b, n); });
    feeding.SetInputSink([&answers](const char* b, size_t n) { answers[1].append(b, n); });
    size_t at = 1;
    size_t piece = 1;
    while (at < size)
    {
        const size_t n = std::min(piece, size - at);
        skipping.Write(reinterpret_cast<const char*>(data + at), n);
        feeding.Write(reinterpret_cast<const char*>(data + at), n);
        at += n;
        piece = piece * 3 % 97 + 1;
    }
    CONSOLE_SCREEN_BUFFER_INFO a;
    CONSOLE_SCREEN_BUFFER_INFO b;
    const std::vector<CHAR_INFO> ca = Cells(skipping, a);
    const std::vector<CHAR_INFO> cb = Cells(feeding, b);
    if (std::memcmp(&a, &b, sizeof a) != 0 || ca.size() != cb.size() ||
        std::memcmp(ca.data(), cb.data(), ca.size() * sizeof(CHAR_INFO)) != 0 ||
        answers[0] != answers[1])
        std::abort();
    return 0;
}
