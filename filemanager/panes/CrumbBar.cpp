/*
 * Cuts a path into parts, fits them into a width and turns mouse positions and typed text into
 * requests for the window. SetPath cuts the path with ParseCrumbs and marks the layout stale;
 * Layout then measures the parts and picks the first visible one. HitTest relies on those widths,
 * and SetHotAt and Click rely on HitTest, so Layout has to run after a new path before a point is
 * tested. Passwords stay in the stored path and part texts and are taken out only of what is
 * shown.
 */
#include "filemanager/panes/CrumbBar.h"

#include "base/FtpUrl.h"

#include <algorithm>

namespace
{
size_t FindSeparator(const WString& text, size_t from, const WString& sep)
{
    size_t pos = text.find(sep, from);
    // A doubled separator (the pair after an address's scheme) is not a cut.
    while (pos != WString::npos && text.compare(pos + sep.size(), sep.size(), sep) == 0)
        pos = text.find(sep, pos + 2 * sep.size());
    return pos;
}

void CollapseDoubled(WString& text, const WString& sep)
{
    const WString pair = sep + sep;
    size_t pos = 0;
    // The search resumes at the erased spot and not behind it, so a longer run shrinks to one as
    // well: "a///b" becomes "a//b", then "a/b".
    while ((pos = text.find(pair, pos)) != WString::npos)
        text.erase(pos, sep.size());
}

WString MakeShownText(const WString& part, const WString& sep, int mode)
{
    if (mode == 1)
        return sep + part;
    if (mode == 2)
        return part + sep;
    return part;
}

// Where an address's first part (scheme, login and host) ends: a '/' in
// its password does not cut it. npos when the text starts with no address
// that holds a login.
size_t AddressLoginEnd(const WString& text)
{
    size_t end = WString::npos;
    ForEachUrlAuthority(text,
                        [&](const UrlAuthority& authority)
                        {
                            // Only an authority at the very start of the text counts, and the
                            // first one found is kept, so an address further along the path cannot
                            // move the cut.
                            if (end == WString::npos && authority.scheme == 0 &&
                                authority.at != WString::npos)
                                end = authority.hostEnd;
                        });
    return end;
}
}  // namespace

std::vector<Crumb> ParseCrumbs(const WString& path, const WString& separator, int separatorMode,
                               uint32_t flags)
{
    std::vector<WString> parts;
    const bool keep = (flags & crumbs::KeepDoubledSeparators) != 0;
    WString rest = path;
    bool root = false;
    // A path that starts with a doubled separator gets no root part, because FindSeparator skips
    // the pair: for "//a/b" it answers 3, not 0.
    if (!separator.empty() && !rest.empty() && FindSeparator(rest, 0, separator) == 0)
    {
        root = true;
        parts.emplace_back();
        rest.erase(0, separator.size());
        // FindSeparator would step over a pair left in here, and "/a//b" would give one part
        // "a//b" instead of "a" and "b".
        if (!keep)
            CollapseDoubled(rest, separator);
    }
    bool first = !root;
    // Each round cuts one part off the front. A trailing separator goes with the part before it
    // and leaves nothing, so "a/b/" ends with "b" and no empty part.
    while (!rest.empty())
    {
        size_t pos = separator.empty() ? WString::npos : FindSeparator(rest, 0, separator);
        // Only the first part of a path without a root can be an address. The login's end replaces
        // the cut found above, and when the address fills the whole text there is no cut.
        if (first && separator == u"/")
            if (const size_t login = AddressLoginEnd(rest); login != WString::npos)
                pos = login < rest.size() ? login : WString::npos;
        first = false;
        if (pos == WString::npos)
        {
            if (!keep)
                CollapseDoubled(rest, separator);
            parts.push_back(rest);
            break;
        }
        WString part = rest.substr(0, pos);
        rest.erase(0, pos + separator.size());
        if (!keep)
            CollapseDoubled(rest, separator);
        if (!part.empty())
            parts.push_back(std::move(part));
    }

    std::vector<Crumb> out;
    out.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
    {
        Crumb crumb;
        crumb.text = parts[i];
        crumb.index = int(i);
        if (root && i == 0)
            crumb.shown = separator;  // the root reads as itself even when bare
        else if (i + 1 == parts.size() && (flags & crumbs::LastBare))
            crumb.shown = parts[i];
        else
            crumb.shown = MakeShownText(parts[i], separator, separatorMode);
        // The password of an address is never drawn.
        if (i == 0)
            crumb.shown = StripUrlPassword(crumb.shown);
        out.push_back(std::move(crumb));
    }
    return out;
}

WString FirstLineOf(const WString& text)
{
    const size_t end = text.find_first_of(u"\r\n");
    return end == WString::npos ? text : text.substr(0, end);
}

void CrumbBarModel::SetPath(const WString& path)
{
    m_path = path;
    m_crumbs = ParseCrumbs(m_path, separator, separatorMode, flags);
    // The highlight and the first visible part are indexes into the old parts, so they cannot
    // outlive them. The marker's width does not depend on the path and is kept.
    m_hot = -1;
    m_firstVisible = 0;
    m_overflow = false;
    m_layoutNeeded = true;
}

WString CrumbBarModel::GetCrumbPath(int index) const
{
    if (index < 0 || index >= int(m_crumbs.size()))
        return WString();
    WString path;
    // Built from the texts, not the shown forms, so an address keeps its password here. For
    // "/a/b", index 0 gives "/" and index 1 gives "/a/".
    for (int i = 0; i <= index; ++i)
        path += m_crumbs[size_t(i)].text + separator;
    return path;
}

void CrumbBarModel::Layout(int clientWidth, const std::function<int(const WString&)>& measure)
{
    if (!m_layoutNeeded)
        return;
    int64_t total = 0;
    for (size_t i = 0; i < m_crumbs.size(); ++i)
    {
        Crumb& crumb = m_crumbs[i];
        // A width is measured once per part. Invalidate makes the fit run again but keeps widths
        // already known; SetPath brings new parts with none.
        if (crumb.width < 0)
            crumb.width = measure(crumb.shown);
        total += crumb.width + (i > 0 ? gap : 0);
    }
    m_overflow = margin + total > clientWidth;
    m_firstVisible = 0;
    if (m_overflow)
    {
        if (m_markerWidth < 0)
            m_markerWidth = measure(markerText);
        // The marker takes its room before the parts, so the parts that
        // follow it are the ones that fit beside it.
        int64_t x = margin + m_markerWidth + gap;
        // Starting from the last part keeps it visible even when it does not fit. With no margin
        // or gap, a marker of 20 and three parts of 40 in a width of 100, x goes 60, 100, 140, so
        // the first visible part is 1.
        int first = int(m_crumbs.size()) - 1;
        for (int i = int(m_crumbs.size()) - 1; i >= 0; --i)
        {
            x += m_crumbs[size_t(i)].width + (i > 0 ? gap : 0);
            if (x > clientWidth)
                break;
            first = i;
        }
        // With no parts at all, a margin wider than the client area still counts as overflow and
        // leaves first at -1.
        m_firstVisible = first < 0 ? 0 : first;
    }
    m_layoutNeeded = false;
}

int CrumbBarModel::HitTest(int x) const
{
    if (x < margin)
        return -1;
    int64_t left = margin;
    if (ShowsMarker())
    {
        // ShowsMarker requires a first visible part above 0, so this index is a real part, the
        // nearest hidden one.
        if (x < left + m_markerWidth)
            return m_firstVisible - 1;
        left += m_markerWidth + gap;
    }
    for (size_t i = size_t(m_firstVisible); i < m_crumbs.size(); ++i)
    {
        // left already stands past the gap here, so a smaller x lies in the gap before this part.
        if (x < left)
            return -1;
        if (x < left + m_crumbs[i].width)
            return int(i);
        left += m_crumbs[i].width + gap;
    }
    return -1;
}

bool CrumbBarModel::SetHotAt(int x)
{
    int hot = HitTest(x);
    // Only the highlight is held back; HitTest still reports the last part, and Click decides
    // about it by its own flag.
    if (hot >= 0 && hot + 1 == int(m_crumbs.size()) && (flags & crumbs::LastNeverHot))
        hot = -1;
    if (hot == m_hot)
        return false;
    m_hot = hot;
    return true;
}

CrumbClick CrumbBarModel::Click(crumbs::Button button, bool doubleClick, int x) const
{
    CrumbClick click;
    const int hit = HitTest(x);
    // Double-clicks pass this test, so with NavigationBarFlags a left double-click on the last
    // part still starts the edit.
    if (!doubleClick && hit >= 0 && hit + 1 == int(m_crumbs.size()) &&
        (flags & crumbs::LastNotClickable))
        return click;
    uint32_t editFlag = 0;
    int code = 0;
    switch (button)
    {
    case crumbs::Button::Left:
        editFlag = doubleClick ? crumbs::EditOnLeftDoubleClick : crumbs::EditOnLeftClick;
        code = doubleClick ? crumbs::CodeLeftDoubleClick : crumbs::CodeLeftClick;
        break;
    case crumbs::Button::Right:
        editFlag = doubleClick ? crumbs::EditOnRightDoubleClick : crumbs::EditOnRightClick;
        code = doubleClick ? crumbs::CodeRightDoubleClick : crumbs::CodeRightClick;
        break;
    case crumbs::Button::Middle:
        editFlag = doubleClick ? crumbs::EditOnMiddleDoubleClick : crumbs::EditOnMiddleClick;
        code = doubleClick ? crumbs::CodeMiddleDoubleClick : crumbs::CodeMiddleClick;
        break;
    }
    // The marker counts as a part here, since HitTest answers a hidden part's index for it.
    click.startEdit = (flags & editFlag) && (!(flags & crumbs::EditOnlyOutsideParts) || hit < 0);
    click.notify = true;
    click.code = code;
    click.crumb = hit;
    click.path = hit >= 0 ? GetCrumbPath(hit) : m_path;
    return click;
}

WString CrumbBarModel::GetShownPath() const
{
    return StripUrlPassword(m_path);
}

WString CrumbBarModel::StartEditText() const
{
    // Called for its effect, with the result dropped: the password has to be remembered before the
    // edit shows the address without it, or PathEdited could not put it back.
    RecallUrlPasswords(m_path);
    return GetShownPath();
}

std::optional<CrumbClick> CrumbBarModel::PathEdited(const WString& text)
{
    // The password is put back before the comparison; otherwise an address left untouched in the
    // edit would differ from the stored path and be reported as a change.
    const WString line = RecallUrlPasswords(FirstLineOf(text));
    if (line == m_path)
        return std::nullopt;
    SetPath(line);
    CrumbClick click;
    click.notify = true;
    click.code = crumbs::CodePathTyped;
    click.path = line;
    return click;
}
