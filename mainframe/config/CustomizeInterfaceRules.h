// The look settings of the customize-interface dialog without its window:
// which skin and colour-scheme files a folder offers and what the dialog's
// two skin boxes hold and select, the theme names with the Qt style each
// command-bar theme stands for, and the reading of a skin file and of a
// skin folder's colour scheme.
//
// Skins here are Qt style sheets (".qss"); the other style-file kinds are
// still listed, so that a folder of them shows what it holds, but only a
// style sheet changes how the program looks.
//
//   ThemeResourceCombos combos =
//       FillThemeResourceCombos(typed, options.m_strPaintThemeResourcePath,
//                               options.m_strPaintThemeIniFileName);
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The names of a skin folder by kind (file names only, in listing order).
struct StyleFileLists
{
    std::vector<WString> ini;
    std::vector<WString> cjstyles;
    std::vector<WString> msstyles;
    std::vector<WString> qss;
};

// Lists the folder (with or without its trailing '/'); extensions compare
// without regard to case, other names are left out. False when the folder
// cannot be listed.
bool ListStyleFiles(const WString& folder, StyleFileLists& lists);

// What the skin box (path) and the colour-scheme box (INI name) show.
struct ThemeResourceCombos
{
    // Item 0 is empty; item 1 the folder (without its trailing '/'), then
    // each style file as a full path, sorted by name.
    std::vector<WString> skinItems;
    int skinSelection = -1;
    // Item 0 is empty, then the INI names sorted.
    std::vector<WString> iniItems;
    int iniSelection = -1;
    bool iniEnabled = false;
    // The folder listed, with its trailing '/'.
    WString folder;
};

// The boxes for a typed or stored path: a folder is listed itself, anything
// else (a file, a missing name) through its folder part. The items equal to
// the stored path and INI name are selected; the INI box is enabled only
// while the folder item is selected and it has names to offer.
ThemeResourceCombos FillThemeResourceCombos(const WString& path, const WString& settingPath,
                                            const WString& settingIni);

// Combo order of the docking-pane themes; the stored value is an index.
extern const std::array<const char16_t*, 20> kDockingPaneThemeNames;

// The themes offered: the widget styles this Qt has (as its style factory
// names them), "Fusion", the program's usual look, first so that the stored
// default 0 keeps it; the rest in the factory's order, without repeats (by
// case). The stored theme is an index into this list.
std::vector<std::string> ThemeStyleNames(const std::vector<std::string>& available);
// The style the stored index names; empty for an index outside the list
// (the style in use is then kept).
std::string ThemeStyleName(const std::vector<std::string>& available, uint32_t index);

// The style sheet a skin path gives. An empty path, or a folder, gives an
// empty sheet (Cleared). A file is used only when it is a regular file
// named ".qss" (any case) of at most kMaxSkinBytes; anything else is
// Refused with the reason in `why`. A FIFO or device is never opened for
// reading, so it cannot hold the window up.
enum class SkinLoad
{
    Cleared,
    Loaded,
    Refused,
};
constexpr uint64_t kMaxSkinBytes = 1024 * 1024;
SkinLoad ReadSkinStyleSheet(const WString& path, std::string& sheet, WString& why);

// A skin folder's colour scheme: one of the folder's INI files, whose
// [SysMetrics] section gives system colours as "R G B" (0-255 each, blanks
// or commas between), for example "BtnFace = 236 233 216". Names compare
// without regard to case; other sections, unknown names and bad values are
// passed over. The program's windows take the colours as their palette.
enum class SchemeColor
{
    BtnFace,       // windows and buttons
    BtnText,       // their text
    Window,        // the ground of lists and edit boxes
    WindowText,    // their text
    Highlight,     // selected items
    HighlightText, // their text
    GrayText,      // disabled text
    InfoWindow,    // tooltips
    InfoText,      // their text
};
struct SchemeEntry
{
    SchemeColor color;
    uint8_t r = 0, g = 0, b = 0;
};
// The colours an INI text names, in file order (a name given twice counts
// the last time).
std::vector<SchemeEntry> ParseColorScheme(std::string_view text);

// The scheme that the skin path and INI name give. Only a skin that is a
// folder has one (Cleared for an empty name or a style-file skin); the name
// must be a plain ".ini" file name of that folder (no folder part), a
// regular file of at most kMaxSkinBytes in UTF-8; anything else is Refused
// with the reason in `why`.
SkinLoad ReadSkinColorScheme(const WString& skinPath, const WString& iniName,
                             std::vector<SchemeEntry>& colors, WString& why);
