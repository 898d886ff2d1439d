#include "mainframe/config/CustomizeInterfaceRules.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FolderListing.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

const std::array<const char16_t*, 8> kPaintThemeNames = {
    u"Office 2000",        u"Office XP",   u"Office 2003",
    u"Windows XP",         u"Visual Studio 2005", u"Office 2007",
    u"Office 2007 Style Ribbon", u"Visual Studio 2008"};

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
    if (trimmed.empty())
        trimmed = u"/";
    return IsFolder(trimmed);
}
} // namespace

bool ListStyleFiles(const WString& folder, StyleFileLists& lists)
{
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

ThemeResourceCombos FillThemeResourceCombos(const WString& path, const WString& settingPath,
                                            const WString& settingIni)
{
    ThemeResourceCombos combos;
    WString folder = IsFolderPath(path) ? path : GetPathFolder(path);
    RemoveTrailingSeparators(folder);
    const WString shownFolder = folder.empty() ? WString(u"/") : folder;
    AddTrailingSeparator(folder);
    combos.folder = folder;
    combos.skinItems.emplace_back();
    combos.iniItems.emplace_back();

    StyleFileLists lists;
    if (path.empty() || !ListStyleFiles(folder, lists))
        return combos;

    std::vector<WString> styles = lists.cjstyles;
    styles.insert(styles.end(), lists.msstyles.begin(), lists.msstyles.end());
    styles.insert(styles.end(), lists.qss.begin(), lists.qss.end());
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
    combos.iniEnabled = combos.skinSelection == 1;
    if (lists.ini.empty())
    {
        combos.iniSelection = -1;
        combos.iniEnabled = false;
    }
    return combos;
}

const char* PaintThemeStyleName(uint32_t index)
{
    // The first theme, the default, is the program's usual look; the two XP
    // themes take the bevelled look of their time.
    static const char* const kStyles[] = {"Fusion", "Windows", "Fusion", "Windows",
                                          "Fusion", "Fusion",  "Fusion", "Fusion"};
    return index < std::size(kStyles) ? kStyles[index] : nullptr;
}

SkinLoad ReadSkinStyleSheet(const WString& path, std::string& sheet, WString& why)
{
    sheet.clear();
    why.clear();
    if (path.empty() || IsFolderPath(path))
        return SkinLoad::Cleared;
    if (LowerExtension(path.substr(path.rfind(u'/') == WString::npos ? 0 : path.rfind(u'/') + 1)) !=
        u"qss")
    {
        why = u"is no style sheet (.qss)";
        return SkinLoad::Refused;
    }
    // Opening refuses FIFOs and devices without waiting on them.
    FileHandle file(OpenFileForRead(NativePath(path)));
    if (!file.IsValid())
    {
        why = u"cannot be read: " + Utf8ToWide(std::strerror(errno));
        return SkinLoad::Refused;
    }
    std::string bytes(kMaxSkinBytes + 1, '\0');
    const int64_t got = ReadAt(file.Get(), bytes.data(), bytes.size(), 0);
    if (got < 0)
    {
        why = u"cannot be read: " + Utf8ToWide(std::strerror(errno));
        return SkinLoad::Refused;
    }
    if (uint64_t(got) > kMaxSkinBytes)
    {
        why = u"is larger than 1 MiB";
        return SkinLoad::Refused;
    }
    if (bytes.find('\0') < size_t(got) || !IsValidUtf8(std::string_view(bytes.data(), size_t(got))))
    {
        why = u"is no text";
        return SkinLoad::Refused;
    }
    bytes.resize(size_t(got));
    sheet = std::move(bytes);
    return SkinLoad::Loaded;
}
