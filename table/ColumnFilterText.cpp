/*
 * Builds and edits column filter texts, in which a body follows optional two-character prefixes
 * and a group prefix that may carry a number. The leading order is group, "/!" for exclude, "/-"
 * for case, then "/@" or "/%" for the kind. The readers and setters strip prefixes from the front
 * in that order, so a prefix out of place is taken as body text. The Make functions build a body
 * and let FramedBody put the outer prefixes before it.
 */
#include "table/ColumnFilterText.h"

#include "base/Strings.h"

namespace
{
bool StartsAt(const WString& text, const WChar* prefix)
{
    return text.starts_with(prefix);
}

// Removes the group prefix at the start: "/${" through the first "}" (three
// characters when there is none), or "/$". Answers what was removed.
WString TakeGroupPrefix(WString& text)
{
    size_t length = 0;
    // The longer form is tested first because "/$" matches it too. For "/${5}abc" the brace is at
    // index 4, so five characters go and "abc" stays.
    if (StartsAt(text, u"/${"))
    {
        const size_t close = text.find(u'}');
        length = close == WString::npos ? 3 : close + 1;
    }
    else if (StartsAt(text, u"/$"))
        length = 2;
    WString prefix = text.substr(0, length);
    text.erase(0, length);
    return prefix;
}

WString TakePrefix(WString& text, const WChar* prefix)
{
    if (!StartsAt(text, prefix))
        return WString();
    // Two characters are erased whatever the prefix, so this works only for prefixes of that
    // length.
    text.erase(0, 2);
    return prefix;
}

// The split-off prefixes a box handler keeps and puts back in order.
struct Prefixes
{
    WString group;
    WString exclude;
    WString matchCase;
};

Prefixes SplitLeading(WString& rest, bool withCase)
{
    Prefixes p;
    p.group = TakeGroupPrefix(rest);
    p.exclude = TakePrefix(rest, u"/!");
    if (withCase)
        p.matchCase = TakePrefix(rest, u"/-");
    return p;
}

WString FramedBody(const WString& body, const ColumnFilterFrame& frame)
{
    // Built from the inside out: the group goes on last and so ends up first, as in "/$/!/[1-5]".
    WString text = body;
    if (!frame.include)
        text = u"/!" + text;
    if (frame.group)
        text = MakeColumnGroupPrefix(frame.groupNumber) + text;
    return text;
}

WString SetKind(const WString& text, bool on, const WChar* own, const WChar* other)
{
    WString rest = text;
    const Prefixes p = SplitLeading(rest, true);
    // Both kinds are taken off before one is put back, so the two do not pile up. Turning "/@" on
    // in "/!/-/%a" gives "/!/-/@a"; turning it off there gives "/!/-a", because the other kind is
    // dropped as well.
    TakePrefix(rest, other);
    TakePrefix(rest, own);
    return p.group + p.exclude + p.matchCase + (on ? WString(own) : WString()) + rest;
}
} // namespace

ColumnFilterTicks ReadColumnFilterTicks(const WString& text)
{
    ColumnFilterTicks ticks;
    WString rest = text;
    ticks.group = !TakeGroupPrefix(rest).empty();
    ticks.include = TakePrefix(rest, u"/!").empty();
    ticks.matchCase = !TakePrefix(rest, u"/-").empty();
    ticks.regExp = !TakePrefix(rest, u"/@").empty();
    // Regular expression wins: once "/@" was found, a "/%" after it is not looked for and belongs
    // to the expression.
    ticks.wildcards = !ticks.regExp && !TakePrefix(rest, u"/%").empty();
    return ticks;
}

WString MakeColumnGroupPrefix(const WString& numberText)
{
    WString number = numberText;
    TrimBlanks(number);
    // An empty number or one below 3 gives the plain prefix, so "2" yields "/$" and "7" yields
    // "/${7}".
    if (number.empty() || StrToUInt(number) < 3)
        return u"/$";
    return u"/${" + number + u"}";
}

WString SetColumnFilterInclude(const WString& text, bool include)
{
    WString rest = text;
    // Case is not split off here; a "/-" stays at the head of the rest and so still follows the
    // exclude prefix.
    const Prefixes p = SplitLeading(rest, false);
    return p.group + (include ? WString() : WString(u"/!")) + rest;
}

WString SetColumnFilterCase(const WString& text, bool matchCase)
{
    WString rest = text;
    const Prefixes p = SplitLeading(rest, true);
    return p.group + p.exclude + (matchCase ? WString(u"/-") : WString()) + rest;
}

WString SetColumnFilterRegExp(const WString& text, bool regExp)
{
    return SetKind(text, regExp, u"/@", u"/%");
}

WString SetColumnFilterWildcards(const WString& text, bool wildcards)
{
    return SetKind(text, wildcards, u"/%", u"/@");
}

WString SetColumnFilterGroup(const WString& text, bool group, const WString& numberText)
{
    // A text that already has a group prefix keeps it and its number; ReplaceColumnGroupPrefix is
    // the one that changes the number.
    if (group)
        return StartsAt(text, u"/$") ? text : MakeColumnGroupPrefix(numberText) + text;
    WString rest = text;
    TakeGroupPrefix(rest);
    return rest;
}

WString ReplaceColumnGroupPrefix(const WString& text, const WString& numberText)
{
    WString rest = text;
    TakeGroupPrefix(rest);
    return MakeColumnGroupPrefix(numberText) + rest;
}

WString MakeColumnDateFilter(const ColumnDateBound& from, const ColumnDateBound& to,
                             const ColumnFilterFrame& frame)
{
    // A bound that is off leaves its side of the dash empty, so with both off the body is "/[-]".
    WString body = u"/[";
    if (from.on)
        body += from.date + u" " + from.time;
    body += u"-";
    if (to.on)
        body += to.date + u" " + to.time;
    body += u"]";
    return FramedBody(body, frame);
}

WString MakeColumnNumberFilter(const ColumnNumberBound& from, const ColumnNumberBound& to,
                               const ColumnFilterFrame& frame)
{
    WString body = u"/[";
    if (from.on)
        body += from.text;
    body += u"-";
    if (to.on)
        body += to.text;
    body += u"]";
    return FramedBody(body, frame);
}

WString MakeColumnAttributeMask(const ColumnAttributeBoxes& boxes)
{
    static constexpr WChar kLetters[kColumnAttributeBoxes + 1] = u"FDSRAHSCENST";
    WString mask(17, u'?');
    for (size_t i = 0; i < kColumnAttributeBoxes; ++i)
        if (boxes[i])
            mask[i] = kLetters[i];
    return mask;
}

WString MakeColumnAttributeFilter(const ColumnAttributeBoxes& boxes, bool matchCase,
                                  const ColumnFilterFrame& frame)
{
    WString body = MakeColumnAttributeMask(boxes);
    // Added before framing, so that the case prefix lands behind the group and exclude prefixes,
    // where SplitLeading looks for it.
    if (matchCase)
        body = u"/-" + body;
    return FramedBody(body, frame);
}
