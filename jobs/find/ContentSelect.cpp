/*
 * Builds menu 168 and turns a chosen command into text for a field. One table, kPieces, ties an
 * expression command to its menu label and to the text it inserts, so BuildMenu and
 * ExpressionPieceText draw on the same entries. The macro popups are written out in BuildMenu
 * instead, and DirMacroText maps their ids to texts separately. InsertExpressionPiece does the
 * placing: it looks the piece up, builds the new field text from a copy and says where the caret
 * goes. Apart from the registration flag, the functions keep no changing state.
 */
#include "jobs/find/ContentSelect.h"

#include "base/Strings.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/MenuResource.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace findfile
{
namespace
{
// One row of kPieces. An empty inserted text marks a command that has a menu entry but no fixed
// piece: InsertExpressionPiece converts text for Hex and Simple and returns false for the others.
struct Piece
{
    uint32_t command;
    const char16_t* menuText;
    const char16_t* inserted;
};

// Every expression command, its menu text and what it inserts.
const Piece kPieces[] = {
    {33471, u".   Any single character", u"."},
    {33470, u"*   Zero or more", u"*"},
    {33469, u"+   One or more", u"+"},
    {33468, u"^   Beginning of line", u"^"},
    {33467, u"$   End of line", u"$"},
    {33466, u"<   Beginning of word", u"<"},
    {33465, u">   End of word", u">"},
    {33464, u"\\n   Line break", u"\\n"},
    {33463, u"[ ]   Any one character in the set", u"[]"},
    {33462, u"[^ ]   Any one character not in the set", u"[^]"},
    {33461, u"|   Or", u"|"},
    {33460, u"\\   Escape Special Character", u"\\"},
    {33459, u"{ }   Tag expression", u"{}"},
    {33458, u":i   C/C++ identifier", u":i"},
    {33457, u":q   Quoted string", u":q"},
    {33456, u":b   Space or Tab", u":b"},
    {33455, u":z   Integer", u":z"},
    {33454, u"Complite Character List", u""},
    {33483, u"'Find What' Text", u"\\0"},
    {33473, u"Tagged Expression 1", u"\\1"},
    {33474, u"Tagged Expression 2", u"\\2"},
    {33475, u"Tagged Expression 3", u"\\3"},
    {33476, u"Tagged Expression 4", u"\\4"},
    {33477, u"Tagged Expression 5", u"\\5"},
    {33478, u"Tagged Expression 6", u"\\6"},
    {33479, u"Tagged Expression 7", u"\\7"},
    {33480, u"Tagged Expression 8", u"\\8"},
    {33481, u"Tagged Expression 9", u"\\9"},
    {33482, u"Complete Character List", u""},
    {ID_CONTENT_SELECT_WILDCARD_STAR, u"*   Zero or more of any character", u"*"},
    {33495, u"?   Any single character", u"?"},
    {33494, u"#   Any single digit", u"#"},
    {33493, u"[ ]   Any one character in the set", u"[]"},
    {33492, u"[!]   Any one character not in the set", u"[!]"},
    {33491, u"\\   Escape Special Character", u"\\"},
    {33490, u"Complete Character List", u""},
    {ID_CONTENT_SELECT_HEX, u"Hex", u""},
    {ID_CONTENT_SELECT_SIMPLE, u"Simple", u""},
};

// Walks the table from the front, because its rows are not sorted by id (33483 stands before
// 33473). Gives null for an id that has no row.
const Piece* FindPiece(uint32_t command)
{
    for (const Piece& piece : kPieces)
        if (piece.command == command)
            return &piece;
    return nullptr;
}

// The id must have a row in kPieces, since the lookup is dereferenced without a test. An id added
// to one of BuildMenu's loops therefore needs its row first.
MenuItem PieceItem(uint32_t command)
{
    return MenuCommand(command, FindPiece(command)->menuText);
}

MenuTree BuildMenu()
{
    MenuTree regexp;
    for (uint32_t c : {33471u, 33470u, 33469u})
        regexp.push_back(PieceItem(c));
    regexp.push_back(MenuSeparator());
    // The ids fall while the menu goes down: 33468 to 33464 give ^, $, <, > and the line break.
    for (uint32_t c = 33468; c >= 33464; --c)
        regexp.push_back(PieceItem(c));
    regexp.push_back(MenuSeparator());
    for (uint32_t c = 33463; c >= 33459; --c)
        regexp.push_back(PieceItem(c));
    regexp.push_back(MenuSeparator());
    for (uint32_t c = 33458; c >= 33455; --c)
        regexp.push_back(PieceItem(c));
    regexp.push_back(MenuSeparator());
    regexp.push_back(PieceItem(33454));

    // The tagged expressions count upwards, 33473 to 33481 for \1 to \9. The piece \0 has the
    // higher id 33483, so it is put in front by hand.
    MenuTree replace{PieceItem(33483)};
    for (uint32_t c = 33473; c <= 33481; ++c)
        replace.push_back(PieceItem(c));
    replace.push_back(MenuSeparator());
    replace.push_back(PieceItem(33482));

    MenuTree wildcards;
    // Runs from the star's id down to 33491, and each id on the way has to be in kPieces or
    // PieceItem would dereference null.
    for (uint32_t c = ID_CONTENT_SELECT_WILDCARD_STAR; c >= 33491; --c)
        wildcards.push_back(PieceItem(c));
    wildcards.push_back(MenuSeparator());
    wildcards.push_back(PieceItem(33490));

    // The order of these popups has to match the kPopup constants in the header, which number them
    // from 0: regexp is at 4, hexsequence at 7. A popup put in between would shift the ones after
    // it.
    return {
        MenuPopup(u"simple", {MenuCommand(32932, u"<Use original filter>"),
                              MenuCommand(32933, u"<none>"), MenuCommand(32934, u"Bytes Filter")}),
        MenuPopup(u"dir", {MenuCommand(ID_CONTENT_SELECT_BROWSE, u"Browse..."), MenuSeparator(),
                           MenuCommand(33279, u"Varkel Directory"), MenuSeparator(),
                           MenuCommand(33280, u"Environment Variable")}),
        MenuPopup(u"arg", {MenuCommand(33281, u"Full Name"), MenuCommand(33282, u"Drive"),
                           MenuCommand(33283, u"Path"), MenuCommand(33284, u"Name"),
                           MenuCommand(33290, u"Name Part"), MenuCommand(33289, u"Extension Part"),
                           MenuSeparator(), MenuCommand(33291, u"Full Path"), MenuSeparator(),
                           MenuCommand(33294, u"Environment Variable")}),
        MenuPopup(u"init",
                  {MenuCommand(33295, u"Drive"), MenuCommand(33296, u"Path"),
                   MenuCommand(33297, u"Full Path"), MenuCommand(33300, u"Varkel Directory"),
                   MenuSeparator(), MenuCommand(33301, u"Environment Variable")}),
        MenuPopup(u"regexp", std::move(regexp)),
        MenuPopup(u"repl_regexp", std::move(replace)),
        MenuPopup(u"wildcards", std::move(wildcards)),
        MenuPopup(u"hexsequence",
                  {PieceItem(ID_CONTENT_SELECT_HEX), PieceItem(ID_CONTENT_SELECT_SIMPLE)}),
    };
}
} // namespace

void RegisterContentSelectMenu()
{
    // Callers that arrive together wait here until the first has finished, so the menu is
    // registered when any of them returns.
    static std::once_flag once;
    std::call_once(once, [] { RegisterMenuResource(kContentSelectMenu, BuildMenu()); });
}

// The Windows and system folder macros are no longer offered (there are no
// such folders here), but their ids still give their text.
WString DirMacroText(uint32_t command)
{
    // The dir, arg and init popups use ids of their own for the same macro, so the cases are
    // grouped by text: 33280, 33294 and 33301 all give an empty pair of braces.
    switch (command)
    {
    case 33277:
    case 33292:
    case 33298:
        return u"${WinDir}";
    case 33278:
    case 33293:
    case 33299:
        return u"${SysDir}";
    case 33279:
    case 33300:
        return u"${VarkelDir}";
    case 33280:
    case 33294:
    case 33301:
        return u"${}";
    case 33281:
        return u"${FullName}";
    case 33282:
    case 33295:
        return u"${Drive}";
    case 33283:
    case 33296:
        return u"${Path}";
    case 33284:
        return u"${Name}";
    case 33290:
        return u"${NamePart}";
    case 33289:
        return u"${ExtPart}";
    case 33291:
    case 33297:
        return u"${FullPath}";
    default:
        return WString();
    }
}

// An unknown id and a row without a fixed piece both give an empty text; InsertExpressionPiece
// relies on that to refuse either with one test.
WString ExpressionPieceText(uint32_t command)
{
    const Piece* piece = FindPiece(command);
    return piece ? WString(piece->inserted) : WString();
}

// The new text is always the part before the selection, the replacement and the part after it. The
// field itself is not changed, and out is written only on the paths that return true.
bool InsertExpressionPiece(const WString& field, size_t start, size_t end, uint32_t command,
                           Insertion& out)
{
    // Positions past the end are pulled back before the two are put in order: with a field of 5
    // characters, start 10 and end 2 become 5 and 2, then 2 and 5. The substr calls below depend
    // on this, as they throw for a start beyond the size.
    start = std::min(start, field.size());
    end = std::min(end, field.size());
    if (start > end)
        std::swap(start, end);
    const bool selection = start != end;
    if (command == ID_CONTENT_SELECT_HEX || command == ID_CONTENT_SELECT_SIMPLE)
    {
        // A conversion works on the selection, or on the whole field.
        WString part = selection ? field.substr(start, end - start) : field;
        if (command == ID_CONTENT_SELECT_HEX)
            ToHexString(part);
        else
            FromHexString(part);
        // Checked before out is touched, so a conversion that yields nothing leaves the caller's
        // text as it was.
        if (part.empty())
            return false;
        if (!selection)
        {
            out.text = part;
            out.caret = part.size();
            return true;
        }
        // The converted part may differ in length from the selection, so the caret is counted from
        // start and the new size, not from end.
        out.text = field.substr(0, start) + part + field.substr(end);
        out.caret = start + part.size();
        return true;
    }
    const WString piece = ExpressionPieceText(command);
    if (piece.empty())
        return false;
    const WString selected = field.substr(start, end - start);
    // Unless a case below wraps it, selected text is replaced by the piece. With nothing selected
    // start equals end and the piece is simply inserted: ":b" at 1 in "ab" gives "a:bb" with the
    // caret at 3.
    WString replacement = piece;
    size_t caret = start + piece.size();
    if (selection)
    {
        // Compared by id and not by text, because the wildcard star also inserts "*" but must not
        // put the selection in parentheses.
        const bool regexRepeat = (command == 33470 || command == 33469);
        if (regexRepeat)
        {
            // The group makes the repeat apply to the whole selection. In "xab" with [1, 3)
            // selected, "+" gives "x(ab)+"; the three added characters put the caret at 3 + 3 = 6,
            // behind the piece.
            replacement = u"(" + selected + u")" + piece;
            caret = end + 3;
        }
        else if (command == ID_CONTENT_SELECT_WILDCARD_STAR)
        {
            caret = start + 1;
        }
        else if (piece == u"[]")
        {
            // The text "[]" belongs to both 33463 and 33493, so this one branch serves the regular
            // expression and the wildcard popup. The caret lands just inside the opening bracket,
            // before the wrapped text.
            replacement = u"[" + selected + u"]";
            caret = start + 1;
        }
        else if (piece == u"{}")
        {
            replacement = u"{" + selected + u"}";
            caret = start + 1;
        }
        else if (piece == u"[^]")
        {
            replacement = u"[^" + selected + u"]";
            // Two characters are added in front of the selection, so this is the place before the
            // closing bracket: "abc" with [1, 2) selected becomes "a[^b]c" with the caret at 4.
            caret = end + 2;
        }
        else if (piece == u"[!]")
        {
            replacement = u"[!" + selected + u"]";
            caret = end + 2;
        }
    }
    out.text = field.substr(0, start) + replacement + field.substr(end);
    out.caret = caret;
    return true;
}
} // namespace findfile
