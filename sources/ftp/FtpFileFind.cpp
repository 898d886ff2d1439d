/*
 * Turns the text of a LIST reply into a walk over find records. FindFile resets all state, reads
 * and parses the whole listing, narrows it to one entry when the path names an item, and ends in
 * Fetch, which FindNextFile also uses to advance. The accessors look only at the current record,
 * so they tell something only after one of those calls has returned true.
 */
#include "sources/ftp/FtpFileFind.h"

#include "platform/FileTimes.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpConnection.h"

bool CFtpFileFindExt::FindFile(const WString& path, IStopEnum* stop)
{
    m_entries.clear();
    m_nNext = 0;
    m_bHasCurrent = false;
    m_bTruncated = false;
    m_current = WIN32_FIND_DATAW();
    if (!m_pConnection)
        return false;
    std::string target = WideToUtf8(path);
    bool folder = false;
    if (!target.empty() && target.back() == '*')
    {
        target.pop_back();
        folder = true;
    }
    while (!target.empty() && target.front() == '/')
        target.erase(0, 1);
    folder = folder || target.empty() || target.back() == '/';

    std::string text;
    bool truncated = false;
    if (!m_pConnection->List(target, text, truncated, stop))
        return false;
    const FtpLimits limits = GetFtpLimits();
    ParseFtpListing(text, m_entries, limits.maxListingEntries, GetSystemTimeAsFileTime());
    // Reaching the entry cap counts as cut even if the listing happened to end right there.
    m_bTruncated = truncated || m_entries.size() >= limits.maxListingEntries;
    if (!folder)
        m_entries = TakeItem(target, stop);
    return Fetch();
}

std::vector<FtpListEntry> CFtpFileFindExt::TakeItem(std::string target, IStopEnum* stop)
{
    while (!target.empty() && target.back() == '/')
        target.pop_back();
    // "pub/dir/f.txt" gives the parent "pub/dir/" and the last part "f.txt"; a bare "f.txt" has an
    // empty parent.
    const size_t slash = target.rfind('/');
    const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string parent =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::vector<FtpListEntry> item;
    // A file lists as its one entry (by its name, or by the whole path,
    // which some servers write back).
    if (m_entries.size() == 1 && !m_entries[0].folder &&
        (m_entries[0].name == last || m_entries[0].name == target))
    {
        m_entries[0].name = last;
        item.push_back(std::move(m_entries[0]));
        return item;
    }
    // A folder lists its contents instead: its own entry is in its parent's
    // listing.
    std::string text;
    bool truncated = false;
    std::vector<FtpListEntry> siblings;
    // A failed second listing returns no entry, so FindFile's closing Fetch finds nothing and
    // returns false.
    if (last.empty() || !m_pConnection->List(parent, text, truncated, stop))
        return item;
    ParseFtpListing(text, siblings, GetFtpLimits().maxListingEntries, GetSystemTimeAsFileTime());
    for (FtpListEntry& e : siblings)
        if (e.name == last)
        {
            item.push_back(std::move(e));
            break;
        }
    return item;
}

bool CFtpFileFindExt::FindNextFile()
{
    return Fetch();
}

bool CFtpFileFindExt::Fetch()
{
    m_bHasCurrent = false;
    while (m_nNext < m_entries.size())
    {
        // The index moves on before the name is tested, so a refused entry is passed once and the
        // loop always ends.
        const FtpListEntry& e = m_entries[m_nNext++];
        if (!IsSafeFtpName(e.name))
            continue;
        FtpEntryToFindData(e, m_current);
        m_bHasCurrent = true;
        return true;
    }
    m_current = WIN32_FIND_DATAW();
    return false;
}

bool CFtpFileFindExt::MatchesMask(DWORD mask) const
{
    return m_bHasCurrent && (m_current.dwFileAttributes & mask) != 0;
}

bool CFtpFileFindExt::IsDots() const
{
    if (!IsDirectory())
        return false;
    const WString name = GetFileName();
    return name == u"." || name == u"..";
}

WString CFtpFileFindExt::GetFileName() const
{
    return m_bHasCurrent ? WString(m_current.cFileName) : WString();
}

uint64_t CFtpFileFindExt::GetLength() const
{
    return m_bHasCurrent ? FindDataSize(m_current) : 0;
}
