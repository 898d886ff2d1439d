// The viewer commands' decisions that need no window: font-size steps,
// stepping through the text filters, the go-to-line arithmetic of the hex
// editor, the checks before a content copy, the display-mode words of the
// special characters, the copy limit, and the encoding dialog's tree and
// its pick/OK/Cancel state.
#pragma once

#include "platform/LogFont.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

// A font height (negative: pixel height, positive: point size) one step
// larger or smaller; unchanged outside the range a step may take.
int32_t FontHeightPlus(int32_t height);
int32_t FontHeightMinus(int32_t height);
// Whether the size commands are enabled for a text font of that height.
bool CanFontPlus(int32_t height);
bool CanFontMinus(int32_t height);
// The same for a picture's zoom (only while its zoom mode is on).
bool CanZoomPlus(bool zoomMode, double zoom);
bool CanZoomMinus(bool zoomMode, double zoom);

// The next and previous filter index, wrapping; none when there are no
// filters.
std::optional<int> NextFilterIndex(int index, int count);
std::optional<int> PreviousFilterIndex(int index, int count);

// Copy is enabled for a selection of 1 to 104,857,599 characters or bytes.
bool CanCopySelection(int64_t length);

// Hex go-to-line: the row of the caret and the last row, 1-based, and the
// offset of a chosen row (row 0 counts as 1).
struct HexLineSpan
{
    int64_t current = 1;
    int64_t maximum = 1;
};
HexLineSpan GetHexLineSpan(int64_t caret, int64_t length, int bytesPerRow);
int64_t GetHexLineOffset(int64_t line, int bytesPerRow);

// The string id of the first content-copy check that fails (613 first source
// is a folder, 614 second source is a folder, 615 result is a folder, 616
// result exists); 0 when all pass.
uint32_t CheckContentCopyPaths(const WString& first, const WString& second,
                               const WString& result);

// The display mode of special characters: the five words by combo index,
// and the index a stored value stands for (a word, or else an index).
inline constexpr uint32_t kDisplayModeWords[5] = {256, 128, 64, 16, 32};
uint32_t DisplayModeWordOfIndex(int index);
int DisplayModeIndexOfValue(uint32_t value);

// The encoding dialog's tree: a group per keyword (its text without a final
// ")"), in name order, then "_All" with every page.
struct EncodingTreeLeaf
{
    uint32_t codePage = 0;
    WString text;
    bool supported = true; // a converter serves the page
};
struct EncodingTreeGroup
{
    WString text;
    std::vector<EncodingTreeLeaf> leaves;
};
std::vector<EncodingTreeGroup> BuildEncodingTree();

// What the encoding dialog sets on the view: a pick applies at once, OK
// keeps it, Cancel goes back to the page the view had when the dialog was
// shown (or last confirmed), whether or not the tree holds that page.
class EncodingChoice
{
public:
    void Show(uint32_t viewPage)
    {
        m_current = viewPage;
        m_restore = viewPage;
    }
    void Pick(uint32_t page) { m_current = page; }
    void Confirm() { m_restore = m_current; }
    uint32_t Cancel()
    {
        m_current = m_restore;
        return m_restore;
    }
    uint32_t GetCurrent() const { return m_current; }
    uint32_t GetRestore() const { return m_restore; }

private:
    uint32_t m_current = 0;
    uint32_t m_restore = 0;
};

// What Console, Editor and Compare start for the shown file: each value is
// one argument of the program, never a shell's text, so a blank, a leading
// "-" or "$(...)" in a file name stays part of the name. Console runs in the
// file's folder (the program's, not ours); a login shell, which needs a
// terminal to be of use, runs inside the terminal when one is installed.
struct ViewerExternalStart
{
    WString program;
    std::vector<WString> args;
    WString folder; // empty: ours
};
// Empty when the command's program setting is empty.
std::optional<ViewerExternalStart> PlanViewerExternalStart(UINT command, const WString& program,
                                                           const WString& filePath,
                                                           bool programIsShell,
                                                           const WString& terminal);
// Whether the program is one of the login shells the file lists (by path,
// or by name for a bare name such as "bash").
bool IsListedShell(const WString& program, const std::string& shellsFile = "/etc/shells");

// The stored viewer font after the font dialog: the other fields of `base`
// kept, the height as a negative pixel height (the character's height), the
// face cut to the 31 characters the record holds (never between the two
// halves of a surrogate pair).
LOGFONTW MakeViewerLogFont(const LOGFONTW& base, const WString& face, int pixelSize, int weight,
                           bool italic, bool underline, bool strikeOut);

// The overwrite pane's text for an edit mode of the text or the hex editor
// (0 read-only, 1 insert, 2 overwrite); any other value (no editable
// child) shows "OVR".
WString OverwritePaneText(int editMode);
