#include "filemanager/operations/PanelCommandRules.h"

#include "app/core/ExternalCommand.h"
#include "base/Strings.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"

#include <string>

namespace
{
struct LabelRow
{
    uint32_t base;
    const char* key;
};

LabelRow GetRow(bool alt, bool ctrl, bool shift)
{
    if (alt && shift && ctrl)
        return {457, "IDS_FILEMANAGER_ALT_SHIFT_CTRL_LABEL_BASE"};
    if (shift && ctrl)
        return {445, "IDS_FILEMANAGER_SHIFT_CTRL_LABEL_BASE"};
    if (alt && ctrl)
        return {433, "IDS_FILEMANAGER_ALT_CTRL_LABEL_BASE"};
    if (alt && shift)
        return {421, "IDS_FILEMANAGER_ALT_SHIFT_LABEL_BASE"};
    if (ctrl)
        return {409, "IDS_FILEMANAGER_CTRL_LABEL_BASE"};
    if (shift)
        return {397, "IDS_FILEMANAGER_SHIFT_LABEL_BASE"};
    if (alt)
        return {385, "IDS_FILEMANAGER_ALT_LABEL_BASE"};
    return {373, "IDS_FILEMANAGER_LABEL_BASE"};
}

bool IsShellSafe(WChar c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c)
    {
    case u'-':
    case u'_':
    case u'.':
    case u'/':
    case u'+':
    case u',':
    case u':':
    case u'@':
    case u'%':
    case u'=':
        return true;
    default:
        return c >= 0x80; // letters of other scripts; never special to a shell
    }
}
} // namespace

PanelFKeyLabel ChoosePanelFKeyLabel(int item, uint32_t modifiers, bool stickyAlt, bool stickyCtrl,
                                    bool stickyShift)
{
    if (item < 0 || item > 11)
        return {};
    const bool alt = (modifiers & 0x3) != 0 || stickyAlt;
    const bool ctrl = (modifiers & 0xC) != 0 || stickyCtrl;
    const bool shift = (modifiers & 0x10) != 0 || stickyShift;
    const LabelRow row = GetRow(alt, ctrl, shift);
    return {row.base + uint32_t(item), Utf8ToWide(std::string(row.key) + "_F" + std::to_string(item + 1))};
}

PanelSortKey GetPanelSortKey(uint32_t commandId)
{
    // F1 to F12: Number (straight), Number, Name, Extension, Date modified,
    // Size, Number, Date created, Date accessed, Attributes, Path, Type.
    static constexpr int32_t kColumns[12] = {151, 151, 304, 157, 158, 163,
                                             151, 159, 160, 307, 152, 305};
    if (commandId < ID_FKEY_ALT_CTRL || commandId >= ID_FKEY_ALT_CTRL + 12)
        return {};
    const uint32_t n = commandId - ID_FKEY_ALT_CTRL;
    return {kColumns[n], n == 0};
}

GroupMaskChoice ResolveGroupMask(const std::vector<WString>& history,
                                 const std::vector<CFileFilterInfo>& filters, bool select)
{
    GroupMaskChoice choice;
    if (history.empty() || history.front().empty())
        return choice;
    const WString& text = history.front();
    if (select && text[0] == u'>')
    {
        const WString name = text.substr(1);
        for (const CFileFilterInfo& filter : filters)
        {
            if (CompareNoCase(filter.m_strName, name) == 0)
            {
                choice.kind = GroupMaskChoice::Filter;
                choice.filter = &filter;
                return choice;
            }
        }
        return choice;
    }
    choice.kind = GroupMaskChoice::Mask;
    choice.mask = text;
    return choice;
}

WString MakeConsoleNameText(const WString& name, const WString& currentFolder)
{
    const WString text = name == u".." ? currentFolder : name;
    bool safe = !text.empty();
    for (WChar c : text)
        safe = safe && IsShellSafe(c);
    if (safe)
        return text;
    // Control characters leave the quotes as $'\ooo', so that a newline
    // in a name is never typed as Enter; the runs between them are quoted
    // as one word each, and the shell joins adjacent words' parts.
    WString out;
    WString run;
    for (WChar c : text)
    {
        if (c < 0x20 || c == 0x7F)
        {
            if (!run.empty())
                out += ShellQuote(run);
            run.clear();
            const char digits[] = {'$', '\'', '\\', char('0' + ((c >> 6) & 7)),
                                   char('0' + ((c >> 3) & 7)), char('0' + (c & 7)), '\'', 0};
            out += Utf8ToWide(digits);
        }
        else
            run += c;
    }
    if (!run.empty() || out.empty())
        out += ShellQuote(run);
    return out;
}

bool ParseThumbnailSize(const WString& text, int current, int& size)
{
    // Read as 64 bits: a 32-bit read wraps, and "4294967446" would come
    // out as 150. A minus or no digit gives 0 or a huge value, both refused.
    const uint64_t value = StrToUInt64(text);
    if (value < 20 || value > 1000 || int(value) == current)
        return false;
    size = int(value);
    return true;
}
