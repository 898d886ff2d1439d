/*
 * Holds the viewer's decisions as functions of their arguments, with no window and no state of
 * their own. DecideLoadMode turns the facts about a path into a mode and one action, and
 * CompactFilterText then tidies the buffer when that action is to show a filter's text. The other
 * functions work independently: they split a search string into words, bring remembered offsets
 * into range and compare a remembered place with a file's write time.
 */
#include "viewers/ViewerLoad.h"

#include "base/CharClasses.h"

#include <algorithm>

// The first matching test returns, so the order is the rule: what has no text at all, then special
// files, then the size limit, and only then the ordinary load. A FIFO is therefore turned away
// even when force is set.
LoadModeDecision DecideLoadMode(const LoadModeInput& in)
{
    LoadModeDecision d;
    // Folders, names no filter serves, the none filter and a vanished file
    // (unless its bytes are asked for) go to the picture view, which shows
    // what it can of the path and the text control empties.
    const bool vanished = !in.found && in.fileSize == 0 && !in.isBytesFilter;
    if (in.isFolder || !in.hasFilter || in.isNoneFilter || vanished)
    {
        d.mode = kViewerModePicture;
        d.action = LoadAction::ShowPicture;
        d.emptyText = true;
        return d;
    }
    // Only hex carries over from the current mode. A viewer that last showed a picture or the
    // big-file question starts again as text.
    d.mode = in.currentMode == kViewerModeHex ? kViewerModeHex : kViewerModeText;
    d.fileSize = in.fileSize;
    // A FIFO, socket or device would block the window on its first read;
    // the hex editor reads a volume's device.
    if (in.isSpecial && !(d.mode == kViewerModeHex && in.isBlockDevice))
    {
        // A volume shows its first bytes as text: a read of a few sectors,
        // never a line index over the whole device.
        if (in.isBlockDevice && in.textControlExists)
        {
            d.action = LoadAction::DeviceText;
            d.fileSize = 0;
            return d;
        }
        d.action = LoadAction::EmptyText;
        d.fileSize = 0;
        d.emptyText = true;
        return d;
    }
    // The limit itself still loads: 10485760 bytes pass, one more does not. Over the limit, hex
    // mode still shows the file in the hex editor, while the text control empties and the kept
    // size becomes 0.
    if (!in.force && in.fileSize > in.displaySizeLimit)
    {
        const bool textVisible = d.mode == kViewerModeText && in.textControlExists;
        if (textVisible && in.bigFilePaneExists)
        {
            d.mode = kViewerModeBigFile;
            d.action = LoadAction::AskBigFile;
        }
        else
            d.action = d.mode == kViewerModeHex ? LoadAction::ShowHex : LoadAction::EmptyText;
        d.fileSize = 0;
        d.emptyText = true;
        return d;
    }
    if (d.mode == kViewerModeHex)
        d.action = LoadAction::ShowHex;
    else if (!in.textControlExists)
        d.action = LoadAction::EmptyText, d.emptyText = true;
    else
        d.action = in.isBytesFilter ? LoadAction::OpenFile : LoadAction::FilterText;
    return d;
}

size_t ByteOrderMarkLength(const BYTE* b, size_t n)
{
    // The four-byte marks come first because FF FE 00 00 also begins with the two-byte mark FF FE.
    // Each length test guards the reads after it.
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
        return 4;
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return 4;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return 3;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return 2;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return 2;
    return 0;
}

size_t CompactFilterText(BYTE* buffer, size_t length)
{
    if (!buffer || ByteOrderMarkLength(buffer, length) != 0)
        return length;
    // All three flags start set, which drops leading white space. Only a visible character clears
    // them, so in "a", space, line feed, space, "b" the second space goes too.
    bool afterLine = true;
    bool afterSpace = true;
    bool afterTab = true;
    size_t w = 0;
    for (size_t r = 0; r < length; ++r)
    {
        const BYTE c = buffer[r];
        if (c == '\n')
        {
            if (afterLine)
                continue;
            // The write index does not pass the read index, so no unread byte is overwritten. In
            // "a\r\nb" the dropped carriage return leaves w = 1 and r = 2, room for both bytes; in
            // "a\nb" both are 1 and the line feed stays alone.
            if (w < r)
                buffer[w++] = '\r';
            buffer[w++] = '\n';
            afterLine = true;
        }
        else if (c == ' ')
        {
            if (afterSpace)
                continue;
            buffer[w++] = c;
            afterSpace = true;
        }
        else if (c == '\t')
        {
            if (afterTab)
                continue;
            buffer[w++] = c;
            afterTab = true;
        }
        else if (c < 0x20 || c == 0x7F)
            continue;
        else
        {
            buffer[w++] = c;
            afterLine = afterSpace = afterTab = false;
        }
    }
    return w;
}

std::vector<WString> BuildHighlightWords(const WString& searchString)
{
    std::vector<WString> words;
    const size_t marker = searchString.find(u":/");
    if (marker == WString::npos)
        return words;
    // Phrases are cut out before the rest is split, so they come first in the result: x:/foo "a b"
    // bar-1 gives a b, foo, bar, 1. A quote without a partner stays in the rest and merely
    // separates words.
    WString rest = searchString.substr(marker + 2);
    for (;;)
    {
        const size_t open = rest.find(u'"');
        if (open == WString::npos)
            break;
        const size_t close = rest.find(u'"', open + 1);
        if (close == WString::npos)
            break;
        words.push_back(rest.substr(open + 1, close - open - 1));
        rest.erase(open, close - open + 1);
    }
    WString piece;
    for (WChar c : rest)
    {
        // The clear after the move matters: a moved-from string has no specified content, and the
        // next word must start empty.
        if (IsAlnumW(c))
            piece.push_back(c);
        else if (!piece.empty())
            words.push_back(std::move(piece)), piece.clear();
    }
    if (!piece.empty())
        words.push_back(std::move(piece));
    return words;
}

ViewPosition NormalizeViewPosition(const ViewPosition& position, uint64_t textLength,
                                   uint64_t hexLength)
{
    ViewPosition p = position;
    auto fix = [](int64_t& offset, uint64_t length)
    {
        // Negative offsets are raised to 0 first, so the unsigned comparison below cannot take
        // them for huge ones. A length of UINT64_MAX means unknown and leaves the offset as it is.
        if (offset < 0)
            offset = 0;
        if (length != UINT64_MAX && uint64_t(offset) > length)
            offset = int64_t(std::min<uint64_t>(length, INT64_MAX));
    };
    fix(p.caretOffset, textLength);
    fix(p.firstVisibleOffset, textLength);
    fix(p.hexCaretOffset, hexLength);
    fix(p.hexFirstVisibleOffset, hexLength);
    return p;
}

bool WasShownAsText(const ViewPosition& remembered, uint64_t fileWriteTime)
{
    if (remembered.caretOffset < 0 || remembered.firstVisibleOffset < 0 || fileWriteTime == 0)
        return false;
    // Windows file time (100 ns since 1601) to the stamp's seconds since
    // 2020-01-01 UTC.
    constexpr int64_t kWindowsToUnix = 11644473600;
    constexpr int64_t kStampEpoch = 1577836800;
    // The result is signed because files written before 2020 come out negative. A write one minute
    // into 2020 gives 60, and a stamp of 60 or more counts as shown. Parts of a second are
    // dropped.
    const int64_t written = int64_t(fileWriteTime / 10000000) - kWindowsToUnix - kStampEpoch;
    return written <= int64_t(remembered.stamp);
}
