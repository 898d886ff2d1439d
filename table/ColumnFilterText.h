// The filter text of one list column as the column filter dialog edits it,
// without a window. The dialog's tick boxes, date pickers, attribute boxes
// and number fields are editors of one line in MaskProcessor's syntax:
// each rewrites the line at once, and typing the line sets the ticks.
//
// A line the dialog writes holds, each optional and in this order: the group
// prefix ("/$" or "/${n}"), the exclude prefix "/!", the case prefix "/-",
// the kind ("/@" regular expression, "/%" wildcard pattern) and the body (a
// mask, a "/[from-to]" range or the 17-character attribute mask).
#pragma once

#include "platform/WinTypes.h"

#include <array>

// The five ticks that mirror the line's prefixes.
struct ColumnFilterTicks
{
    bool group = false;   // "Group items:"
    bool include = true;  // "Filter type": clear means "/!"
    bool matchCase = false;
    bool regExp = false;
    bool wildcards = false;

    bool operator==(const ColumnFilterTicks&) const = default;
};

// The ticks a typed line sets: each prefix tested only at the very start of
// what the earlier ones left. The line itself stays as typed.
ColumnFilterTicks ReadColumnFilterTicks(const WString& text);

// "/$" for an empty number or one below 3 (a text that is no number reads as
// all bits set and is kept as typed), else "/${n}".
WString MakeColumnGroupPrefix(const WString& numberText);

// The prefix boxes: each answers the new line. The group prefix, "/!" and
// (for the later boxes) "/-" are split off and put back in their order.
WString SetColumnFilterInclude(const WString& text, bool include);
WString SetColumnFilterCase(const WString& text, bool matchCase);
// Either kind drops the other's prefix.
WString SetColumnFilterRegExp(const WString& text, bool regExp);
WString SetColumnFilterWildcards(const WString& text, bool wildcards);

// Ticking "Group items": the group prefix goes in front unless the line
// already starts with one; clearing removes it; a new number while ticked
// replaces it.
WString SetColumnFilterGroup(const WString& text, bool group, const WString& numberText);
WString ReplaceColumnGroupPrefix(const WString& text, const WString& numberText);

// What the range and attribute editors put around their body.
struct ColumnFilterFrame
{
    bool include = true;
    bool group = false;
    WString groupNumber;
};

// "/[" from "-" to "]" with each bound's date and time ("yyyy/MM/dd",
// "HH:mm:ss") when ticked.
struct ColumnDateBound
{
    bool on = false;
    WString date;
    WString time;
};
WString MakeColumnDateFilter(const ColumnDateBound& from, const ColumnDateBound& to,
                             const ColumnFilterFrame& frame);

// "/[" from "-" to "]", each edit's text untrimmed when its box is ticked.
struct ColumnNumberBound
{
    bool on = false;
    WString text;
};
WString MakeColumnNumberFilter(const ColumnNumberBound& from, const ColumnNumberBound& to,
                               const ColumnFilterFrame& frame);

// The attribute boxes in mask order: File, Folder, Stream, Read only,
// Archive, Hidden, System, Compressed, Encrypted, Not indexed, Sparse,
// Temporary.
constexpr size_t kColumnAttributeBoxes = 12;
using ColumnAttributeBoxes = std::array<bool, kColumnAttributeBoxes>;
// 17 characters, '?' (either) except each ticked box's letter at its place.
WString MakeColumnAttributeMask(const ColumnAttributeBoxes& boxes);
// The mask after "/-" when case is ticked, "/!" and the group prefix.
WString MakeColumnAttributeFilter(const ColumnAttributeBoxes& boxes, bool matchCase,
                                  const ColumnFilterFrame& frame);
