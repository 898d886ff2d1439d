// libFuzzer target for the hex editor's core against a plain byte array:
// typed bytes (overwrite and insert), pastes, deleted ranges, Backspace,
// undo and redo of whole steps, and finds of hex sequences typed with
// blanks, forward and back, over a file a little over 1 MiB long, at
// places drawn mostly next to the 64 KiB and 1 MiB lines where the
// editor's reads and the sequence's buffers change blocks. After every step
// the editor holds exactly the array's bytes, and a find lands where a
// search of the array does.
#include "base/FindReplaceRequest.h"
#include "platform/Utf8.h"
#include "viewers/hexview/HexViewCore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Drives a HexViewCore and a plain byte vector side by side, with Input handing out the fuzzer's
// bytes as operations, places and values. An editing step changes the editor first, then describes
// the same change as a Step, which Apply carries out on the vector before Check compares the two.
// Steps move between an undo and a redo list, and taking one back is Apply with its removed and
// inserted bytes swapped. The vector must stay untouched until the Step is filled, because the
// removed bytes are copied from it. Fail aborts, which libFuzzer reports as a crash.
constexpr uint64_t kBase = 0x100000 + 0x20000;

// Past the end Byte gives 0 instead of failing, so a step whose bytes run out midway still
// completes; the step loop asks Empty only between steps.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t Word() { return uint32_t(Byte()) << 8 | Byte(); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

[[noreturn]] void Fail(const char* what, uint64_t at)
{
    std::fprintf(stderr, "hex editor fuzz: %s (at %llu)\n", what, (unsigned long long)at);
    std::abort();
}

// A place next to a block line (64 KiB steps, 1 MiB, the end), or anywhere.
uint64_t Place(Input& in, uint64_t size)
{
    const uint8_t kind = in.Byte();
    // Runs from -8 to 7, so short edits and patterns can fall before, on or across the line.
    const int64_t delta = int64_t(in.Byte() % 16) - 8;
    int64_t base = 0;
    switch (kind % 4)
    {
    // kBase is 18 blocks of 64 KiB, so the factors 1 to 18 name the block lines of the starting
    // file; a byte of 15 gives 16 * 0x10000, the 1 MiB line.
    case 0: base = int64_t(0x10000) * (1 + in.Byte() % 18); break;
    case 1: base = 0x100000; break;
    case 2: base = int64_t(size); break;
    default: base = int64_t((uint64_t(in.Word()) << 5) % (size + 1)); break;
    }
    // The result may equal size, one past the last byte. Callers must cope with that: it means an
    // append, an empty range to delete or an empty pattern.
    return uint64_t(std::clamp<int64_t>(base + delta, 0, int64_t(size)));
}

// Turns {0x41, 0x00} into "41 00", with no blank at either end.
WString HexText(const std::vector<uint8_t>& bytes)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    WString text;
    for (uint8_t b : bytes)
    {
        if (!text.empty())
            text += u' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// One step of the array and how to take it back.
struct Step
{
    // Offset where the removed bytes began and the inserted ones start. An overwrite fills both
    // lists, an insertion only inserted, a deletion only removed.
    uint64_t position = 0;
    std::vector<uint8_t> removed;
    std::vector<uint8_t> inserted;
    // The editor's undo events before and after the step (a replace may
    // be one undo of two events).
    size_t eventsBefore = 0;
    size_t eventsAfter = 0;
};

// Erases before inserting, so the new bytes land where the old ones were; at + erase must not pass
// the model's end.
void Apply(std::vector<uint8_t>& model, uint64_t at, size_t erase, const std::vector<uint8_t>& put)
{
    model.erase(model.begin() + ptrdiff_t(at), model.begin() + ptrdiff_t(at + erase));
    model.insert(model.begin() + ptrdiff_t(at), put.begin(), put.end());
}

void Check(HexViewCore& hex, const std::vector<uint8_t>& model, uint64_t around)
{
    // The read below asks for model.size() bytes only, so without this test extra bytes at the
    // editor's end would go unnoticed.
    if (hex.GetSize() != model.size())
        Fail("the size differs", around);
    std::vector<uint8_t> shown(model.size());
    if (hex.GetDocument().ReadBytes(0, shown.data(), shown.size()) != shown.size() ||
        shown != model)
    {
        const auto diff = std::mismatch(shown.begin(), shown.end(), model.begin());
        Fail("the bytes differ", uint64_t(diff.first - shown.begin()));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    std::vector<uint8_t> model(size_t(kBase + in.Byte() * 97));
    uint32_t seed = 0x9E3779B9u ^ in.Byte();
    for (uint8_t& b : model)
    {
        // The byte is picked from the top bits because the lowest two bits of such a generator
        // repeat every four steps, which would fill the file with one short cycle.
        seed = seed * 1664525u + 1013904223u;
        // Few distinct values, so that finds meet many near misses.
        b = uint8_t("AZ\0\xFF"[(seed >> 24) % 4]);
    }
    char path[] = "/tmp/hex-fuzz-XXXXXX";
    // Only the unique name is wanted, so the descriptor is closed at once. If no file can be made,
    // the input is passed over rather than reported.
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    ::close(fd);
    {
        // The inner scope closes the stream, so the bytes are flushed before the editor opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(model.data()), std::streamsize(model.size()));
    }
    {
        // Lives in its own scope so that the editor is destroyed before the file is unlinked.
        HexViewCore hex;
        if (!hex.Open(Utf8ToWide(path), false, HexViewCore::kNone, HexViewCore::kNone, 0, 0))
            Fail("the file did not open", 0);
        EditSequence& sequence = hex.GetDocument().GetSequence();
        std::vector<Step> undo, redo;
        // Each recorded edit is followed by a read of the whole file, so the cap of 40 keeps one
        // input's run time bounded.
        for (int steps = 0; steps < 40 && !in.Empty(); ++steps)
        {
            const uint8_t op = in.Byte() % 8;
            // An edit merged into the previous step's event would leave the undo count as it was,
            // and the check after the switch takes that for a failure.
            sequence.BreakMerge();
            const size_t eventsBefore = sequence.GetUndoCount();
            Step step;
            // Undo, redo and find clear this and do their own checking; the other cases go on to
            // be recorded below the switch.
            bool edit = true;
            switch (op)
            {
            case 0: // a typed byte, overwriting or inserted
            case 1:
            {
                const uint64_t at = Place(in, model.size());
                const uint8_t value = in.Byte();
                static const char16_t digits[] = u"0123456789abcdef";
                hex.SetEditMode(op == 1 ? kHexInsert : kHexOverwrite);
                // Drops a selection left by an earlier delete step, so that the typing acts at the
                // caret alone.
                hex.SetSelection(HexViewCore::kNone, HexViewCore::kNone);
                hex.SetCaret(at);
                // The byte 0x3C is typed as 3 and then c, so the caret has to start on the high
                // digit.
                hex.SetCaretArea(kHexAreaHigh);
                hex.TypeChar(digits[value >> 4], false);
                hex.TypeChar(digits[value & 15], false);
                step.position = at;
                // Overwriting at the very end has nothing to replace, so the typed byte is
                // expected to lengthen the file.
                if (op == 0 && at < model.size())
                    step.removed.push_back(model[size_t(at)]);
                step.inserted.push_back(value);
                break;
            }
            case 2: // a paste, overwriting or inserted
            {
                const uint64_t at = Place(in, model.size());
                const bool insert = in.Byte() & 1;
                std::vector<uint8_t> bytes(1 + in.Byte() % 40);
                for (uint8_t& b : bytes)
                    b = in.Byte();
                hex.SetEditMode(insert ? kHexInsert : kHexOverwrite);
                hex.SetSelection(HexViewCore::kNone, HexViewCore::kNone);
                hex.SetCaret(at);
                hex.SetCaretArea(kHexAreaHigh);
                hex.PasteBytes(bytes.data(), bytes.size());
                step.position = at;
                // An overwriting paste replaces only what is there: 40 bytes pasted 8 before the
                // end remove 8 and insert 40, and the file grows by 32.
                const size_t erase =
                    insert ? 0 : size_t(std::min<uint64_t>(bytes.size(), model.size() - at));
                step.removed.assign(model.begin() + ptrdiff_t(at),
                                    model.begin() + ptrdiff_t(at + erase));
                step.inserted = bytes;
                break;
            }
            case 3: // a selected range deleted
            {
                const uint64_t at = Place(in, model.size());
                const uint64_t count = std::min<uint64_t>(1 + in.Word() % 300, model.size() - at);
                hex.SetEditMode(kHexOverwrite);
                hex.SetSelection(at, at + count);
                // The range is expected to vanish even in overwrite mode, not to be filled with
                // zeros, so inserted stays empty.
                hex.Command(kHexCmdClear);
                step.position = at;
                step.removed.assign(model.begin() + ptrdiff_t(at),
                                    model.begin() + ptrdiff_t(at + count));
                break;
            }
            case 4: // Backspace
            {
                const uint64_t at = Place(in, model.size());
                hex.SetSelection(HexViewCore::kNone, HexViewCore::kNone);
                hex.SetCaret(at);
                // The edit mode is whatever an earlier step left; in either one the byte before
                // the caret must go. At offset 0 the step stays empty.
                hex.TypeChar(8, false);
                if (at > 0)
                {
                    step.position = at - 1;
                    step.removed.push_back(model[size_t(at - 1)]);
                }
                break;
            }
            case 5: // undo a whole step
            case 6: // redo one
            {
                edit = false;
                std::vector<Step>& from = op == 5 ? undo : redo;
                std::vector<Step>& to = op == 5 ? redo : undo;
                if (from.empty())
                    break;
                Step back = from.back();
                from.pop_back();
                // The loop goes by the event count, not by calls, since one call may cover several
                // events. A step that raised the count from 3 to 5 is undone once it is back at 3.
                const size_t goal = op == 5 ? back.eventsBefore : back.eventsAfter;
                while (sequence.GetUndoCount() != goal)
                {
                    const size_t was = sequence.GetUndoCount();
                    op == 5 ? hex.Undo() : hex.Redo();
                    // Without progress the loop would never end, so a call that leaves the count
                    // alone is a failure.
                    if (sequence.GetUndoCount() == was)
                        Fail("an undo or redo did nothing", back.position);
                }
                if (op == 5)
                    Apply(model, back.position, back.inserted.size(), back.removed);
                else
                    Apply(model, back.position, back.removed.size(), back.inserted);
                to.push_back(back);
                Check(hex, model, back.position);
                break;
            }
            default: // a find of bytes the array holds, typed with blanks
            {
                edit = false;
                const uint64_t at = Place(in, model.size());
                const uint64_t origin = Place(in, model.size());
                const bool up = in.Byte() & 1;
                // At the end of the array the length is 0, and the find is skipped because there
                // is no pattern to type.
                const size_t length =
                    size_t(std::min<uint64_t>(1 + in.Byte() % 6, model.size() - at));
                if (length == 0)
                    break;
                const std::vector<uint8_t> pattern(model.begin() + ptrdiff_t(at),
                                                   model.begin() + ptrdiff_t(at + length));
                FindReplaceRequest request(HexText(pattern), u"", false, false, up, false,
                                           FIND_HEX_DIGITS, false, int64_t(origin));
                uint64_t matched = 0;
                const bool found = hex.Find(request, &matched);
                int64_t expected = -1;
                if (!up)
                {
                    // A forward find may match at the origin itself and is expected to report the
                    // match's first byte.
                    const auto hit = std::search(model.begin() + ptrdiff_t(origin), model.end(),
                                                 pattern.begin(), pattern.end());
                    if (hit != model.end())
                        expected = hit - model.begin();
                }
                else
                {
                    // A backward find takes the last match lying wholly before the origin and
                    // reports the offset after it: two bytes found at 100 give 102. find_end
                    // returns its end argument when nothing matches.
                    const auto end = model.begin() + ptrdiff_t(origin);
                    const auto hit = std::find_end(model.begin(), end, pattern.begin(), pattern.end());
                    if (hit != end)
                        expected = hit - model.begin() + int64_t(length);
                }
                // Whether there is a match, where it is and how long it is must all agree; -1 in
                // expected stands for no match.
                if (found != (expected >= 0) || (found && request.startOffset != expected) ||
                    (found && matched != length))
                    Fail("a find landed elsewhere", origin);
                break;
            }
            }
            if (!edit)
                continue;
            // Backspace at offset 0 or an empty range changes nothing. Such a step is not recorded
            // and leaves the redo list alone, so the editor must still be able to redo afterwards.
            if (step.removed.empty() && step.inserted.empty())
            {
                Check(hex, model, step.position);
                continue;
            }
            Apply(model, step.position, step.removed.size(), step.inserted);
            step.eventsBefore = eventsBefore;
            step.eventsAfter = sequence.GetUndoCount();
            // This holds even when the new bytes equal the old ones: typing 41 over 41 must still
            // add an event.
            if (step.eventsAfter <= eventsBefore)
                Fail("an edit left no undo step", step.position);
            undo.push_back(step);
            // A new edit ends the chance to redo the steps undone before it.
            redo.clear();
            Check(hex, model, step.position);
        }
        Check(hex, model, 0);
    }
    ::unlink(path);
    return 0;
}
