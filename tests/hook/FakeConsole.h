// A console of the test's own, behind the console calls the hook makes: a
// buffer of cells with a window, kept by the console's rules (the window
// inside the buffer, no larger than the largest window; the buffer never
// smaller than the window), that logs every call the hook makes.
#pragma once

#include "console/protocol/ConsoleTypes.h"
#include "platform/FolderChanges.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

struct FakeConsole
{
    std::mutex lock;
    COORD buffer{80, 25};
    SMALL_RECT window{0, 0, 79, 24};
    COORD largest{250, 160};
    COORD cursor{0, 0};
    std::vector<CHAR_INFO> cells;
    // Calls, one line each: "size X Y", "window abs|rel L T R B", "read L T R B",
    // "key C", "mouse X Y", "post MSG WPARAM", "title", "folder", "info".
    std::vector<std::string> log;
    std::vector<KEY_EVENT_RECORD> keys;
    std::vector<std::tuple<UINT, DWORD, DWORD>> posted;
    std::u16string title;
    std::u16string folder;
    WChar killChar = 0x15;
    // The names of the console's objects.
    std::u16string instance;
    std::u16string runtimeFolder;
    // The most records WriteConsoleInputW takes in all.
    size_t inputRoom = SIZE_MAX;
    // When set, GetConsoleScreenBufferInfo reports this window instead.
    bool reportWindow = false;
    SMALL_RECT reportedWindow{};
    PollableEvent output;
    PollableEvent goAhead;

    void Reset(COORD size = COORD{80, 25});
    // Puts text into a buffer row from column `x` on.
    void Put(int row, int x, std::u16string_view text, WORD attributes = 7);
    std::vector<std::string> Log();
    std::u16string Typed();
};

FakeConsole& Fake();
constexpr DWORD kFakeWindowId = 0x5151;
