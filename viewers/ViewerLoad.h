// What the text viewer decides before it touches a window: the mode that
// shows a file (big-file question, picture, text, hex), the clean-up of a
// filter's text before the text control shows it, the search words that
// are highlighted, and the place a file reopens at.
//
//   LoadModeInput in;  in.found = true; in.fileSize = size; ...
//   LoadModeDecision d = DecideLoadMode(in);
//   if (d.action == LoadAction::FilterText) { ... CompactFilterText(buf, n) ... }
#pragma once

#include "base/Types.h"
#include "viewers/ViewPosition.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The child a viewer shows.
enum ViewerMode : int
{
    kViewerModeBigFile = 0,
    kViewerModeReload = 1,
    kViewerModePicture = 2,
    kViewerModeText = 3,
    kViewerModeHex = 4,
    kViewerModeNone = 5,
};

// What a load does after the mode is set.
enum class LoadAction
{
    ShowPicture, // the picture view shows the path, the text control empties
    ShowHex,     // the hex editor shows the file
    AskBigFile,  // the big-file pane asks; the text control empties
    EmptyText,   // the text control gets an empty document
    OpenFile,    // the text control opens the file itself (bytes filter)
    FilterText,  // the filter's text goes to the text control
    DeviceText,  // a volume's first bytes go to the text control, read-only
};

// How much of a volume the text control shows (the rest is the hex
// editor's).
constexpr uint64_t kDeviceTextBytes = 0x100000;

struct LoadModeInput
{
    bool found = false; // the path has a directory entry
    bool isFolder = false;
    bool isSpecial = false; // a FIFO, socket or device: never opened
    // A block device (a whole volume): the hex editor shows it.
    bool isBlockDevice = false;
    bool hasFilter = false; // a filter was found for the name asked
    bool isNoneFilter = false;
    bool isBytesFilter = false;
    uint64_t fileSize = 0;
    bool force = false;                   // skip the size question
    uint64_t displaySizeLimit = 10485760; // DISPLAYSIZE_INFO
    int currentMode = kViewerModeNone;
    bool textControlExists = true;
    bool bigFilePaneExists = true;
};

struct LoadModeDecision
{
    int mode = kViewerModeNone;
    LoadAction action = LoadAction::EmptyText;
    // The size the view keeps for the file (0 when nothing is loaded).
    uint64_t fileSize = 0;
    // The text control gets an empty editable document (also in hex mode
    // when the file is over the size limit).
    bool emptyText = false;
};

LoadModeDecision DecideLoadMode(const LoadModeInput& in);

// The byte-order mark at the start of a buffer: UTF-32 LE and BE, UTF-8,
// UTF-16 BE and LE, tested in that order; 0 when none.
size_t ByteOrderMarkLength(const BYTE* buffer, size_t length);

// Squeezes a filter's text in place: leading white space goes, runs of line
// feeds, of blanks and of tabs shrink to one, carriage returns and other
// control bytes vanish; a kept line feed becomes CR LF where room was freed
// before it. Answers the new length. A buffer that starts with a byte-order
// mark is left alone.
size_t CompactFilterText(BYTE* buffer, size_t length);

// The words of a search string ("filter:/text") that the viewer
// highlights: each double-quoted phrase is one word, the rest is split at
// every character that is not a letter or digit. No ":/" gives no words.
std::vector<WString> BuildHighlightWords(const WString& searchString);

// Whether the file was already shown as text as it is now: the place the
// settings remember for it has a text place and was recorded after the
// file's last write (a Windows file time). The big-file question is then not
// asked again, also not when the window comes back at the next start.
bool WasShownAsText(const ViewPosition& remembered, uint64_t fileWriteTime);

// The place a file opens at: an unset position starts at the top, any unset
// offset becomes 0, and offsets past the end (when the length is known) go
// to the end.
ViewPosition NormalizeViewPosition(const ViewPosition& position, uint64_t textLength = UINT64_MAX,
                                   uint64_t hexLength = UINT64_MAX);
