#include "app/core/SettingsFile.h"

#include "base/ErrorPrompt.h"
#include "base/ErrorTexts.h"
#include "base/FileQueries.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/ProfileStore.h"
#include "base/StdioFileEx.h"
#include "base/Strings.h"
#include "mainframe/config/MirrorFileRedef.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace
{
class ProfileStoreTail final : public ISettingsFileTail
{
public:
    void LoadTail(WStringView text) override { GetProfileStore().LoadText(text); }
    WString SaveTail() override { return GetProfileStore().SaveText(); }
};

ProfileStoreTail g_profileTail;

// The settings file, opened only when it may be read: a regular file of
// the user's own that nobody else may write (else another user's settings,
// such as the command an editor key runs, would be the user's), of a
// settings file's size.
class SettingsFileIn final : public CStdioFileEx
{
public:
    std::string m_refusal;

protected:
    int OpenHandle(StdioFileHandle& file, const WString& fileName, StdioFileHandle::Access access,
                   bool create, bool truncate) override
    {
        if (const int failure = CStdioFileEx::OpenHandle(file, fileName, access, create, truncate))
        {
            if (failure == EINVAL || failure == EISDIR)
                m_refusal = "not a regular file";
            return failure;
        }
        m_refusal = GetSettingsFileRefusal(file.GetDescriptor(), kMaxSettingsFileBytes);
        if (m_refusal.empty())
            return 0;
        file.Close();
        return EACCES;
    }
};
std::atomic<ISettingsFileTail*> g_tail{nullptr};

// The "C" locale's folding: ASCII letters only, so the order does not
// depend on the interface language.
WChar FoldKeyChar(WChar c)
{
    return c >= u'A' && c <= u'Z' ? WChar(c - u'A' + u'a') : c;
}

// Whether the key starts with the prefix, without regard to case.
bool StartsWithKey(WStringView key, WStringView prefix)
{
    if (key.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldKeyChar(key[i]) != FoldKeyChar(prefix[i]))
            return false;
    return true;
}
} // namespace

void SetSettingsFileTail(ISettingsFileTail* tail)
{
    g_tail.store(tail);
}

ISettingsFileTail& GetSettingsFileTail()
{
    ISettingsFileTail* tail = g_tail.load();
    return tail ? *tail : g_profileTail;
}

WString GetSettingsFilePathIn(const WString& settingsFolder, const WString& programDir)
{
    WString folder = settingsFolder;
    if (folder.empty() || !IsFolder(folder))
    {
        const int code = folder.empty() ? 0 : errno;
        if (code != 0)
            ShowApiErrorBox(u"CreateDirectory", code, folder, nullptr, MB_OK | MB_ICONERROR);
        folder = programDir;
    }
    return folder + u"/" + kSettingsFileName;
}

WString GetSettingsFilePath()
{
    return GetSettingsFilePathIn(GetSettingsFolder(), GetProgramDir());
}

int CompareSettingsKeys(WStringView a, WStringView b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const WChar x = FoldKeyChar(a[i]);
        const WChar y = FoldKeyChar(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void CSettingsFileReader::Clear()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_nK = -1;
    m_nN = 0;
}

bool CSettingsFileReader::AddLine(WString line, WString& pending, SettingsComments& comments)
{
    TrimBlanks(line);
    if (line.empty() || line[0] == u'#')
    {
        if (!pending.empty())
            pending += u"\r\n" + line;
        else if (!line.empty())
            pending = std::move(line);
        return true;
    }
    // The line's own buffer becomes the value: one new string per line.
    const size_t equals = line.find(u'=');
    WString key = line.substr(0, equals);
    line.erase(0, equals == WString::npos ? line.size() : equals + 1);
    TrimBlanks(key);
    TrimBlanks(line);
    if (key.compare(0, 2, kSettingsEndKey) == 0)
        return false;
    MakeUpper(key);
    // Only keys with a comment get an entry: a file of many keys and no
    // comments makes no map of them.
    if (!pending.empty())
    {
        WString& comment = comments[key];
        if (comment.empty())
            comment = std::move(pending);
    }
    pending.clear();
    m_entries.emplace_back(std::move(key), std::move(line));
    return true;
}

void CSettingsFileReader::Sort()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto& a, const auto& b)
                     { return CompareSettingsKeys(a.first, b.first) < 0; });
    m_nK = -1;
    m_nN = 0;
}

void CSettingsFileReader::LoadLines(const std::vector<WString>& lines, SettingsComments& comments,
                                    WString* tail)
{
    Clear();
    WString pending;
    size_t i = 0;
    while (i < lines.size() && AddLine(lines[i], pending, comments))
        ++i;
    if (tail)
    {
        tail->clear();
        for (++i; i < lines.size(); ++i)
            *tail += lines[i] + u"\r\n";
    }
    Sort();
}

bool CSettingsFileReader::Load(const WString& path, SettingsComments& comments)
{
    Clear();
    SettingsFileIn file;
    if (!file.Open(path, CStdioFile::modeRead | CStdioFile::typeText))
    {
        // No file is a first start; anything else is said.
        if (!file.m_refusal.empty() || file.GetLastError() != ENOENT)
            LogLine(u"Settings file " + path + u" not read (" +
                        (file.m_refusal.empty() ? Utf8ToWide(std::strerror(file.GetLastError()))
                                                : Utf8ToWide(file.m_refusal)) +
                        u"): the defaults are used",
                    LOG_ERROR);
        return false;
    }
    // Line by line, each taken over as it is read.
    WString pending;
    WString line;
    bool program = true;
    WString tail;
    while (file.ReadString(line))
    {
        if (program)
            program = AddLine(std::move(line), pending, comments);
        else
            tail += line + u"\r\n";
        line.clear();
    }
    file.Close();
    Sort();
    GetSettingsFileTail().LoadTail(tail);
    return true;
}

int64_t CSettingsFileReader::Find(WStringView key, bool prefix, bool fromStart)
{
    const size_t count = m_entries.size();
    auto compare = [&](size_t i)
    {
        const WString& entry = m_entries[i].first;
        if (prefix && StartsWithKey(entry, key))
            return 0;
        return CompareSettingsKeys(key, entry);
    };
    // The first entry of [low, high) that is not below the key.
    auto lowerBound = [&](size_t low, size_t high)
    {
        while (low < high)
        {
            const size_t mid = low + (high - low) / 2;
            if (compare(mid) > 0)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    int64_t found = -1;
    if (m_nN < count)
    {
        const int order = compare(m_nN);
        size_t i = count;
        if (order == 0)
            i = fromStart ? lowerBound(0, m_nN) : m_nN;
        else if (order > 0)
            i = lowerBound(m_nN + 1, count);
        else if (fromStart)
            i = lowerBound(0, m_nN);
        if (i < count && compare(i) == 0)
            found = int64_t(i);
    }
    if (found < 0)
    {
        m_nK = -1;
        return -1;
    }
    if (size_t(found) < m_nN)
        ReportAssertion(u"m_nK >= m_nN", u"SettingsFile.cpp", __LINE__);
    m_nK = found;
    m_nN = size_t(found) + 1;
    return found;
}

WString CSettingsFileReader::FindValue(WStringView key, bool fromStart)
{
    const int64_t i = Find(key, false, fromStart);
    return i < 0 ? WString() : m_entries[size_t(i)].second;
}

bool CSettingsFileReader::FindNextByPrefix(WStringView prefix, WString& key, WString& value,
                                           bool fromStart)
{
    const int64_t i = Find(prefix, true, fromStart);
    if (i < 0)
        return false;
    key = m_entries[size_t(i)].first;
    value = m_entries[size_t(i)].second;
    return true;
}

void CSettingsFileWriter::Write(WStringView key, WStringView value)
{
    WriteComment(key);
    WriteLine(key, value);
}

void CSettingsFileWriter::WriteComment(WStringView key, bool again)
{
    const auto comment = m_comments.find(WString(key));
    if (comment != m_comments.end() && !comment->second.empty() &&
        (m_written.insert(comment->first).second || again))
        m_text.append(comment->second).append(u"\r\n");
}

void CSettingsFileWriter::WriteLine(WStringView key, WStringView value)
{
    // A NUL would end the text the file is written from. No address keeps
    // its password in the file: the next run asks for it again.
    const size_t start = m_text.size();
    m_text.append(key).append(u"=").append(StripUrlPassword(WString(value)));
    m_text.erase(std::remove(m_text.begin() + ptrdiff_t(start), m_text.end(), u'\0'), m_text.end());
    m_text.append(u"\r\n");
}

bool CSettingsFileWriter::Save(const WString& path)
{
    LogLine(u"SaveIniFile: " + path, LOG_INFO);
    Write(kSettingsEndKey, u"");
    m_text += GetSettingsFileTail().SaveTail();
    // A failure leaves its reason in errno for the caller to say.
    CMirrorFileRedef file;
    file.SetPrivate(true);
    CFileException failure;
    if (!file.Open(path,
                   CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFileEx::modeWriteUnicode,
                   &failure))
    {
        errno = failure.m_lOsError != 0 ? failure.m_lOsError : EIO;
        return false;
    }
    if (!file.WriteString(m_text.c_str()))
    {
        const int error = file.GetLastError();
        file.Abort();
        errno = error != 0 ? error : EIO;
        return false;
    }
    return file.Close();
}
