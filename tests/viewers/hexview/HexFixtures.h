// The hex editor's core with its window hooks recorded: a client area of a
// size the test chooses, characters 8 x 16 pixels, the beeps, the clipboard
// and the notifications.
#pragma once

#include "tests/viewers/textview/TextFixtures.h"
#include "viewers/hexview/HexViewCore.h"

#include <gtest/gtest.h>

class RecordingHex : public HexViewCore
{
public:
    // With these metrics the default client area of 800 x 600 holds 100 columns and 37 full rows,
    // figures that tests can work out by hand.
    RecordingHex() { SetFontMetrics(8, 16); }

    using HexViewCore::ByteAt;
    using HexViewCore::ReadBytes;

    // Opens bytes written to a file of the tree.
    bool OpenBytes(TempTree& tree, const std::string& name, const std::string& bytes,
                   bool readOnly = false)
    {
        WriteFileBytes(tree.Path(name), bytes);
        const bool opened = Open(W(tree.Path(name)), readOnly, kNone, kNone, 0, 0);
        // The settings and the paint preparation run after Open, so the layout is worked out for
        // the new document before a test looks at it.
        ApplyViewSettings();
        PreparePaint();
        return opened;
    }

    std::string Bytes()
    {
        // The buffer gets its full size first because ReadBytes writes into it directly. The whole
        // document is held in memory, so this suits small fixtures.
        std::string bytes(size_t(GetSize()), '\0');
        ReadBytes(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
        return bytes;
    }

    int width = 800;
    int height = 600;
    int beeps = 0;
    int changes = 0;
    std::vector<uint32_t> notes;
    // Set to false to make copying fail. The clipboard then keeps its previous contents, and
    // reading it still works.
    bool clipboardWorks = true;
    HexClipboardData clipboard;
    int focusMoves = 0;

protected:
    void GetClientSize(int& w, int& h) const override
    {
        w = width;
        h = height;
    }
    bool HasWindow() const override { return true; }
    void Beep() override { ++beeps; }
    bool SetClipboard(const HexClipboardData& data) override
    {
        if (!clipboardWorks)
            return false;
        clipboard = data;
        return true;
    }
    bool GetClipboard(HexClipboardData& data) override
    {
        data = clipboard;
        return data.hasBinary || data.hasText;
    }
    bool FocusSibling(bool) override
    {
        ++focusMoves;
        // The attempt is counted, but the answer says that no sibling took the focus.
        return false;
    }
    void NotifyChange() override { ++changes; }
    void Notify(uint32_t code) override { notes.push_back(code); }
};

// Each byte equals its own offset, so a misplaced read or edit is visible from the value alone.
inline std::string AllByteValues()
{
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[size_t(i)] = char(i);
    return bytes;
}
