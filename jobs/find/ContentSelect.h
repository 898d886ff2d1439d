// The pieces the content-select buttons put into a text field: menu 168
// (its eight popups), the texts of the external-command macros and of the
// expression pieces, and where an expression piece goes and where the
// caret ends up.
#pragma once

#include "base/Types.h"
#include "platform/CommandIds.h"

#include <cstdint>

namespace findfile
{
constexpr uint32_t kContentSelectMenu = 168;
// Popups of menu 168.
constexpr int kPopupSimple = 0;
constexpr int kPopupDir = 1;
constexpr int kPopupArg = 2;
constexpr int kPopupInit = 3;
constexpr int kPopupRegExp = 4;
constexpr int kPopupReplace = 5;
constexpr int kPopupWildcards = 6;
constexpr int kPopupHex = 7;

// Registers menu 168 with the menu table (once; any thread).
void RegisterContentSelectMenu();

// The macro a directory button inserts for a command; empty for others.
WString DirMacroText(uint32_t command);
// The piece an expression command inserts; empty for "Complete Character
// List", Hex, Simple and unknown commands.
WString ExpressionPieceText(uint32_t command);

struct Insertion
{
    WString text;
    // The caret, with no selection.
    size_t caret = 0;
};

// Puts an expression command's piece into a field whose selection is
// [start, end) (in either order). Hex and Simple convert the selection, or
// the whole field with nothing selected; any other piece with nothing
// selected goes in at the caret. False (nothing changes) for a command with
// no piece or a conversion that gives nothing.
bool InsertExpressionPiece(const WString& field, size_t start, size_t end, uint32_t command,
                           Insertion& out);
} // namespace findfile
