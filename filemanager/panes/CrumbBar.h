// A path as a row of clickable parts: how it is cut, what each part shows,
// which parts fit in a width (the leading ones hide behind a marker), what a
// point hits and what a click asks for. Widths come from the caller, so the
// rules run without a window.
//
// A leading separator is a part of its own with an empty text (the root), so
// every part's path is absolute: "/a/b" gives "", "a" and "b", shown "/",
// "a/" and "b". The separator search skips a doubled separator, so an
// address keeps its "scheme://login@host" together as the first part (a
// '/' in the password included), shown without the password.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace crumbs
{
constexpr uint32_t EditOnlyOutsideParts = 0x10;
constexpr uint32_t EditOnLeftClick = 0x100;
constexpr uint32_t EditOnLeftDoubleClick = 0x200;
constexpr uint32_t EditOnRightClick = 0x400;
constexpr uint32_t EditOnRightDoubleClick = 0x800;
constexpr uint32_t EditOnMiddleClick = 0x1000;
constexpr uint32_t EditOnMiddleDoubleClick = 0x2000;
constexpr uint32_t LastNeverHot = 0x10000;
constexpr uint32_t LastNotClickable = 0x20000;
constexpr uint32_t LastBare = 0x40000;
constexpr uint32_t KeepDoubledSeparators = 0x80000;

// The panels' navigation bar: edit on a left double-click; the last part
// bare, never highlighted and not clickable.
constexpr uint32_t NavigationBarFlags = 0x70200;

constexpr int CodeLeftClick = 1000;
constexpr int CodeRightClick = 1001;
constexpr int CodeMiddleClick = 1002;
constexpr int CodeLeftDoubleClick = 1003;
constexpr int CodeRightDoubleClick = 1004;
constexpr int CodeMiddleDoubleClick = 1005;
constexpr int CodePathTyped = 1010;

enum class Button
{
    Left,
    Right,
    Middle
};
}  // namespace crumbs

struct Crumb
{
    WString text;
    WString shown;
    int width = -1;
    int index = 0;
};

// Cuts the path into parts (separator mode 1: separator + part, 2: part +
// separator, other: the part alone).
std::vector<Crumb> ParseCrumbs(const WString& path, const WString& separator, int separatorMode,
                               uint32_t flags);

// What a click on the bar asks the window to do.
struct CrumbClick
{
    bool startEdit = false;
    bool notify = false;
    int code = 0;
    int crumb = -1;  // the part hit, -1 for none
    WString path;    // its path, or the whole path when none was hit
};

class CrumbBarModel
{
public:
    WString separator = u"/";
    int separatorMode = 2;
    uint32_t flags = 0;
    int margin = 0;
    int gap = 0;
    WString markerText = u"[<<]";

    // Replaces the path and cuts it again.
    void SetPath(const WString& path);
    const WString& GetPath() const { return m_path; }
    const std::vector<Crumb>& GetCrumbs() const { return m_crumbs; }

    // The texts of the parts up to the given one, each followed by the
    // separator; empty for an index outside the parts.
    WString GetCrumbPath(int index) const;

    // Measures what has no width yet and decides which parts show in the
    // width. `measure` answers the width of a shown text.
    void Layout(int clientWidth, const std::function<int(const WString&)>& measure);
    void Invalidate() { m_layoutNeeded = true; }
    bool IsOverflow() const { return m_overflow; }
    int FirstVisible() const { return m_firstVisible; }
    int MarkerWidth() const { return m_markerWidth; }
    // Whether the marker is drawn (in overflow and parts hidden before it).
    bool ShowsMarker() const { return m_overflow && m_markerWidth >= 0 && m_firstVisible > 0; }

    // The part under x: the marker answers the part just before the first
    // visible one; gaps, the margin and what lies past the end answer -1.
    int HitTest(int x) const;

    // The part to highlight under x (-1 for none; never the last part with
    // LastNeverHot). Answers whether the highlight changed.
    bool SetHotAt(int x);
    void ClearHot() { m_hot = -1; }
    int Hot() const { return m_hot; }

    // A button released over x, as a double-click or not.
    CrumbClick Click(crumbs::Button button, bool doubleClick, int x) const;

    // The path as the bar shows it: an address without its password.
    WString GetShownPath() const;
    // What the in-place edit starts with: the shown path (the password
    // stays in memory, RecallUrlPasswords).
    WString StartEditText() const;
    // The text typed into the in-place edit (its first line; an address
    // shown without its password gets it back). Answers the notification
    // to send, none when the text is the path already.
    std::optional<CrumbClick> PathEdited(const WString& text);

private:
    WString m_path;
    std::vector<Crumb> m_crumbs;
    bool m_layoutNeeded = true;
    bool m_overflow = false;
    int m_firstVisible = 0;
    int m_markerWidth = -1;
    int m_hot = -1;
};

// The first line of a pasted or typed text.
WString FirstLineOf(const WString& text);
