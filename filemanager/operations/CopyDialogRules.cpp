/*
 * Turns the copy dialog's raw inputs into what it offers, filters by and shows. The functions keep
 * no state between calls; only the mask lookup changes its caller's data, by adding an unknown
 * named filter to the options.
 */
#include "filemanager/operations/CopyDialogRules.h"

#include "app/core/ProgramOptions.h"
#include "base/FileQueries.h"
#include "base/Strings.h"

std::vector<WString> ExistingHistoryFolders(const std::vector<WString>& history)
{
    std::vector<WString> folders;
    for (const WString& entry : history)
        if (!entry.empty() && entry.find(u';') == WString::npos && IsFolder(entry))
            folders.push_back(entry);
    return folders;
}

CFileFilterInfo ResolveCopyMask(CProgramOptions& options, WString text, bool& active)
{
    // Blanks alone thus count as empty, but a blank after '>' stays part of the name.
    TrimBlanks(text);
    CFileFilterInfo filter;
    active = false;
    if (text.empty())
        return filter;
    if (text.front() != u'>')
    {
        filter.m_strMask = text;
        filter.PrepareMask();
        active = true;
        return filter;
    }
    const WString name = text.substr(1);
    // A filter without a name cannot be saved or found again: ">" alone is
    // no mask at all.
    if (name.empty())
        return filter;
    active = true;
    // The first match wins where names differ only in case.
    for (const CFileFilterInfo& saved : options.m_vecFilters)
        if (CompareNoCase(saved.m_strName, name) == 0)
        {
            filter = saved;
            filter.PrepareMask();
            return filter;
        }
    filter.Reset();
    filter.m_strName = name;
    // Stored before PrepareMask, so only the returned copy is prepared; the next lookup of this
    // name finds the stored entry.
    options.m_vecFilters.push_back(filter);
    filter.PrepareMask();
    return filter;
}

WString DescribeCopiedItems(size_t count, const WString& singleName)
{
    if (count == 1 && !singleName.empty())
        return u"\"" + singleName + u"\"";
    return UInt64ToStr(count) + (count == 1 ? u" item" : u" items");
}

WString MakeCopyLabel(const WString& format, const WString& items)
{
    WString label = format;
    // The English table text says "x file(s)"; a translation keeps at least
    // the "x" standing alone.
    const size_t english = label.find(u"x file(s)");
    // The whole phrase goes first: "Copy x file(s) to:" with "3 items" gives "Copy 3 items to:",
    // not "Copy 3 items file(s) to:".
    if (english != WString::npos)
        return label.replace(english, 9, items);
    for (size_t at = label.find(u'x'); at != WString::npos; at = label.find(u'x', at + 1))
    {
        // Only a space or the text's end bounds a word, so the x in "Box" is passed over.
        const bool startsWord = at == 0 || label[at - 1] == u' ';
        const bool endsWord = at + 1 == label.size() || label[at + 1] == u' ';
        if (startsWord && endsWord)
            return label.replace(at, 1, items);
    }
    return label;
}
