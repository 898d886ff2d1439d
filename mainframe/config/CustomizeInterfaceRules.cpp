/*
 * Works out what the theme choices offer and reads the skin files they name. Folder listings are
 * sorted by extension into lists, from which the combo items, selections and enabled state are
 * built; style names are ordered separately. The colour scheme and style sheet readers share one
 * bounded text reader and answer Cleared when there is nothing to apply, Refused with a reason, or
 * Loaded. Nothing is kept between calls, so they may come in any order.
 */
#include "mainframe/config/CustomizeInterfaceRules.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FolderListing.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

// The size is written out, so taking a name away without lowering 20 would leave a null pointer at
// the end.
const std::array<const char16_t*, 20> kDockingPaneThemeNames = {
    u"Default",
    u"Visual Studio 2003",
    u"Office 2003",
    u"Windows Native",
    u"Gripper",
    u"Office 2002 Visio",
    u"Visual Studio 2005 Whidbey Beta 1",
    u"Office 2003 Outlook",
    u"Windows Explorer",
    u"Visual Studio 2005",
    u"Office 2007",
    u"Office 2007 Word",
    u"Office 2007 Outlook",
    u"Custom User Defined",
    u"Visual Studio 6",
    u"Visual Studio 2005 Whidbey Beta 2",
    u"Visual Studio 2008",
    u"Visual Studio 2010 Beta 1",
    u"Office 2003 Visio",
    u"Office 2007 Visio"};

namespace
{
// The extension after the last '.', lower-cased (ASCII: the kinds are).
std::u16string LowerExtension(const WString& name)
{
    // "Dark.QSS" gives "qss"; a name without a dot, or ending in one, gives an empty text, which
    // matches none of the kinds.
    const size_t dot = name.rfind(u'.');
    if (dot == WString::npos)
        return {};
    std::u16string ext = name.substr(dot + 1);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return ext;
}

bool IsFolderPath(const WString& path)
{
    WString trimmed = path;
    RemoveTrailingSeparators(trimmed);
    // Nothing left after trimming is taken as the root. An empty path ends up there too, so
    // callers test for an empty path themselves.
    if (trimmed.empty())
        trimmed = u"/";
    return IsFolder(trimmed);
}
} // namespace

bool ListStyleFiles(const WString& folder, StyleFileLists& lists)
{
    // Reset before the first return, so a failed listing leaves empty lists and not those of an
    // earlier call.
    lists = StyleFileLists();
    if (folder.empty())
        return false;
    std::vector<FolderEntry> entries;
    if (!ListFolder(NativePath(folder), entries))
        return false;
    for (const FolderEntry& entry : entries)
    {
        WString name = Utf8ToWide(entry.name);
        const std::u16string ext = LowerExtension(name);
        if (ext == u"ini")
            lists.ini.push_back(std::move(name));
        else if (ext == u"cjstyles")
            lists.cjstyles.push_back(std::move(name));
        else if (ext == u"msstyles")
            lists.msstyles.push_back(std::move(name));
        else if (ext == u"qss")
            lists.qss.push_back(std::move(name));
    }
    return true;
}

// The path may be a folder or a file, whose folder is then used. Item 0 is the empty choice, item
// 1 the folder itself, and files follow from 2. With "/skins" holding b.cjstyles and a.qss and the
// setting "/skins/a.qss", the items are "", "/skins", "/skins/a.qss", "/skins/b.cjstyles" and the
// selection is 2. A setting that matches no item leaves the selection at its initial value.
ThemeResourceCombos FillThemeResourceCombos(const WString& path, const WString& settingPath,
                                            const WString& settingIni)
{
    ThemeResourceCombos combos;
    WString folder = IsFolderPath(path) ? path : GetPathFolder(path);
    RemoveTrailingSeparators(folder);
    // Taken between trimming and adding the separator: the folder is shown and compared without a
    // trailing "/", while file items need it for joining. The root would be empty here, hence the
    // "/".
    const WString shownFolder = folder.empty() ? WString(u"/") : folder;
    AddTrailingSeparator(folder);
    combos.folder = folder;
    combos.skinItems.emplace_back();
    combos.iniItems.emplace_back();

    // On this early return both combos hold just their empty item.
    StyleFileLists lists;
    if (path.empty() || !ListStyleFiles(folder, lists))
        return combos;

    std::vector<WString> styles = lists.cjstyles;
    styles.insert(styles.end(), lists.msstyles.begin(), lists.msstyles.end());
    styles.insert(styles.end(), lists.qss.begin(), lists.qss.end());
    // The three kinds are merged into one order by character code, so capitals come before small
    // letters.
    std::sort(styles.begin(), styles.end());
    if (settingPath.empty())
        combos.skinSelection = 0;
    combos.skinItems.push_back(shownFolder);
    if (settingPath == shownFolder)
        combos.skinSelection = 1;
    for (const WString& name : styles)
    {
        combos.skinItems.push_back(folder + name);
        if (combos.skinItems.back() == settingPath)
            combos.skinSelection = int(combos.skinItems.size()) - 1;
    }

    std::sort(lists.ini.begin(), lists.ini.end());
    if (settingIni.empty())
        combos.iniSelection = 0;
    for (const WString& name : lists.ini)
    {
        combos.iniItems.push_back(name);
        if (name == settingIni)
            combos.iniSelection = int(combos.iniItems.size()) - 1;
    }
    // A colour scheme goes with a skin folder, not with a single file: ReadSkinColorScheme answers
    // Cleared for a path that is no folder.
    combos.iniEnabled = combos.skinSelection == 1;
    // Without any .ini file even the empty choice is deselected.
    if (lists.ini.empty())
    {
        combos.iniSelection = -1;
        combos.iniEnabled = false;
    }
    return combos;
}

namespace
{
bool SameNameAnyCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y)
                      { return std::tolower(x) == std::tolower(y); });
}
} // namespace

// Puts Fusion first, then the rest in the order given, without repeats that differ just in case.
// {"Windows", "fusion", "Fusion"} gives {"fusion", "Windows"}: the first spelling met wins.
std::vector<std::string> ThemeStyleNames(const std::vector<std::string>& available)
{
    std::vector<std::string> names;
    auto add = [&names](const std::string& name)
    {
        if (name.empty())
            return;
        for (const std::string& had : names)
            if (SameNameAnyCase(had, name))
                return;
        names.push_back(name);
    };
    for (const std::string& name : available)
        if (SameNameAnyCase(name, "Fusion"))
            add(name);
    // Fusion is offered a second time here and dropped by add as a repeat.
    for (const std::string& name : available)
        add(name);
    return names;
}

std::string ThemeStyleName(const std::vector<std::string>& available, uint32_t index)
{
    // The index counts in the reordered list, not in the available one, so it must come from a
    // list made by ThemeStyleNames from the same names. Past the end it gives an empty name.
    const std::vector<std::string> names = ThemeStyleNames(available);
    return index < names.size() ? names[index] : std::string();
}

namespace
{
// Reads a small text file whole; false with the reason when it cannot be
// read, is larger than kMaxSkinBytes or is no UTF-8 text.
bool ReadSkinText(const WString& path, std::string& text, WString& why)
{
    // Opening refuses FIFOs and devices without waiting on them.
    FileHandle file(OpenFileForRead(NativePath(path)));
    if (!file.IsValid())
    {
        why = u"cannot be read: " + Utf8ToWide(std::strerror(errno));
        return false;
    }
    // One byte more than the limit is asked for, so a file that is too large shows itself by
    // filling it, without a separate size query.
    std::string bytes(kMaxSkinBytes + 1, '\0');
    const int64_t got = ReadAt(file.Get(), bytes.data(), bytes.size(), 0);
    if (got < 0)
    {
        why = u"cannot be read: " + Utf8ToWide(std::strerror(errno));
        return false;
    }
    if (uint64_t(got) > kMaxSkinBytes)
    {
        why = u"is larger than 1 MiB";
        return false;
    }
    // The buffer starts out zeroed and has at least one byte left over, so a zero is found in any
    // case; it belongs to the file only when it lies before the end of what was read.
    if (bytes.find('\0') < size_t(got) || !IsValidUtf8(std::string_view(bytes.data(), size_t(got))))
    {
        why = u"is no text";
        return false;
    }
    // The caller's text is written only here, after all checks have passed.
    bytes.resize(size_t(got));
    text = std::move(bytes);
    return true;
}

// The result points into the argument's characters, which must outlive it.
std::string_view TrimAscii(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualAsciiNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // A plain char may be negative, which std::tolower does not accept, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "R G B" with blanks or commas between; each 0-255.
bool ParseRgb(std::string_view text, uint8_t rgb[3])
{
    // "255, 128 0" gives 255, 128 and 0; "1 2" and "1 2 3 4" are refused. On failure rgb may
    // already hold the first values, so callers must not use it then.
    int n = 0;
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == ',')
        {
            ++i;
            continue;
        }
        if (c < '0' || c > '9' || n == 3)
            return false;
        unsigned value = 0;
        size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        {
            value = value * 10 + unsigned(text[i] - '0');
            // 256 is refused by its value and "0001" by its digit count; stopping this early also
            // keeps the sum from overflowing.
            if (++digits > 3 || value > 255)
                return false;
            ++i;
        }
        rgb[n++] = uint8_t(value);
    }
    return n == 3;
}
} // namespace

// Reads the "Name = R G B" lines of the [SysMetrics] section, without regard to case. Unknown
// names, malformed values and lines of other sections are skipped, so one bad line does not cost
// the rest of the scheme.
std::vector<SchemeEntry> ParseColorScheme(std::string_view text)
{
    static const std::pair<const char*, SchemeColor> kNames[] = {
        {"BtnFace", SchemeColor::BtnFace},
        {"BtnText", SchemeColor::BtnText},
        {"Window", SchemeColor::Window},
        {"WindowText", SchemeColor::WindowText},
        {"Highlight", SchemeColor::Highlight},
        {"HighlightText", SchemeColor::HighlightText},
        {"GrayText", SchemeColor::GrayText},
        {"InfoWindow", SchemeColor::InfoWindow},
        {"InfoText", SchemeColor::InfoText},
    };
    std::vector<SchemeEntry> colors;
    bool inSection = false;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = TrimAscii(text.substr(0, end));
        // The last line may lack a line end; the whole remainder is then consumed, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[')
        {
            const size_t close = line.find(']');
            // A header without "]" also ends the section. The line starts with "[", so close is at
            // least 1 and close - 1 cannot wrap.
            inSection = close != std::string_view::npos &&
                        EqualAsciiNoCase(TrimAscii(line.substr(1, close - 1)), "SysMetrics");
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos)
            continue;
        const std::string_view name = TrimAscii(line.substr(0, equals));
        uint8_t rgb[3] = {};
        // A bad value is dropped before the lookup, so an earlier good value for the same colour
        // stands.
        if (!ParseRgb(TrimAscii(line.substr(equals + 1)), rgb))
            continue;
        for (const auto& [known, color] : kNames)
        {
            if (!EqualAsciiNoCase(name, known))
                continue;
            const auto same = [color = color](const SchemeEntry& e) { return e.color == color; };
            // The last value wins and a colour appears at most once: Window, BtnFace, then Window
            // again leaves BtnFace followed by the second Window.
            colors.erase(std::remove_if(colors.begin(), colors.end(), same), colors.end());
            colors.push_back({color, rgb[0], rgb[1], rgb[2]});
        }
    }
    return colors;
}

SkinLoad ReadSkinColorScheme(const WString& skinPath, const WString& iniName,
                             std::vector<SchemeEntry>& colors, WString& why)
{
    // Cleared up front, so Cleared and Refused both hand back no colours.
    colors.clear();
    why.clear();
    // No scheme chosen, or a skin that is no folder, is a normal state and gives no reason text.
    if (iniName.empty() || skinPath.empty() || !IsFolderPath(skinPath))
        return SkinLoad::Cleared;
    // Only a name of the folder itself: the setting cannot point elsewhere.
    if (iniName.find(u'/') != WString::npos || iniName.find(u'\0') != WString::npos ||
        iniName == u"." || iniName == u"..")
    {
        why = u"is no file name of the skin folder";
        return SkinLoad::Refused;
    }
    if (LowerExtension(iniName) != u"ini")
    {
        why = u"is no colour scheme (.ini)";
        return SkinLoad::Refused;
    }
    WString folder = skinPath;
    // back() needs a non-empty path, which the first test has ensured.
    if (folder.back() != u'/')
        folder += u'/';
    std::string text;
    if (!ReadSkinText(folder + iniName, text, why))
        return SkinLoad::Refused;
    // A readable file without usable colour lines still counts as Loaded, with an empty list.
    colors = ParseColorScheme(text);
    return SkinLoad::Loaded;
}

SkinLoad ReadSkinStyleSheet(const WString& path, std::string& sheet, WString& why)
{
    sheet.clear();
    why.clear();
    // A folder has no sheet of its own to read; its colours come through ReadSkinColorScheme.
    if (path.empty() || IsFolderPath(path))
        return SkinLoad::Cleared;
    if (LowerExtension(path.substr(path.rfind(u'/') == WString::npos ? 0 : path.rfind(u'/') + 1)) !=
        u"qss")
    {
        why = u"is no style sheet (.qss)";
        return SkinLoad::Refused;
    }
    if (!ReadSkinText(path, sheet, why))
    {
        sheet.clear();
        return SkinLoad::Refused;
    }
    return SkinLoad::Loaded;
}
