/*
 * Keeps the lists of index files, folders and class files of a search project, and reads and
 * writes them as a text file with one section per list. Reading splits the file into lines,
 * ProjectLineReader sorts them into the list of the current section, and entries to be checked are
 * looked up together at the end by ListedPathsExist. LoadFromFile, Clear and SetSingleSource
 * rebuild the class table once the class file list has its new content. The list getters hand out
 * copies made under m_cs, so a caller can use them without the lock.
 */
#include "app/core/SearchProject.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/ErrorPrompt.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "kestrin/classify/ClassesInfo.h"
#include "kestrin/classify/Classifier.h"
#include "kestrin/index/IndexFiles.h"
#include "platform/FileHandle.h"
#include "platform/FileFaults.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/MountTable.h"
#include "platform/PathRef.h"
#include "platform/StdioFile.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <thread>
#include <unordered_set>

namespace
{
// The UTF-8 byte order mark. A file that starts with it is read as UTF-8, another one as one byte
// per character.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// No path comes near this; a longer line is junk and is dropped whole
// rather than kept growing.
constexpr size_t kMaxLineBytes = 64 * 1024;
constexpr size_t kReadChunk = 64 * 1024;

ProjectPathSource g_projectPathSource = nullptr;

// Duplicates are judged by CompareCollate, not by comparing the strings unit by unit. Each call
// scans the whole list.
bool ContainsEqual(const std::vector<WString>& list, const WString& path)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const WString& entry) { return CompareCollate(entry, path) == 0; });
}

bool AppendUnique(std::vector<WString>& list, const WString& path)
{
    if (ContainsEqual(list, path))
        return false;
    list.push_back(path);
    return true;
}

// The list is replaced even when it counts as unchanged: the comparison ignores order, and the new
// order must be kept.
bool ReplaceList(std::vector<WString>& list, const std::vector<WString>& given)
{
    const bool changed = !ProjectListsEqual(list, given);
    list = given;
    return changed;
}

// The test drops one trailing separator; the entry keeps it.
WString ListedPathProbe(const WString& path)
{
    WString probe = path;
    if (!probe.empty() && (probe.back() == u'/' || probe.back() == u'\\'))
        probe.pop_back();
    return probe;
}

// Answers what IsNetworkPath(probe) || PathExists(probe) answers, for a
// run of listed paths. A project lists up to hundreds of thousands of
// folders, mostly side by side: the mount table is taken once instead of
// polled per path, the folder that holds a run of entries is opened once,
// and once a run is long its folder is listed, so an entry found there
// costs no call at all. Whatever this short way cannot settle goes the
// long way.
class ListedPathChecker
{
public:
    // The table is a snapshot, held by a shared pointer so the entries found in it stay alive. A
    // mount made later is not seen by this checker.
    ListedPathChecker() : m_table(GetCurrentMountTable()) {}

    // Goes from cheap to costly: the name, the mount table, the shared folder, then a full
    // PathExists. The first yes ends it, and only PathExists can give the final no.
    bool Exists(const WString& path)
    {
        const WString probe = ListedPathProbe(path);
        // A network path is accepted without asking the network.
        if (IsNetworkPathName(probe))
            return true;
        if (probe.empty() || probe.front() != u'/')
            return PathExists(probe);
        const std::string native = WideToUtf8(probe);
        const MountEntry* mount = FindMountOfPath(*m_table, native);
        // Anything on a remote mount is accepted unasked too, since a lookup there could block on
        // a server that does not answer.
        if (mount && IsRemoteMount(*mount))
            return true;
        return InFolderExists(probe, native) || PathExists(probe);
    }

private:
    // Only a found entry is taken from here; a miss is asked again the
    // long way (streams, long paths, the fault seam's own answer).
    bool InFolderExists(const WString& probe, const std::string& native)
    {
        if (native.size() >= PATH_MAX || IsUrlPath(probe) || probe.find(u'\0') != WString::npos)
            return false;
        // Exists lets only paths that begin with a slash through to here, so a slash is always
        // found.
        const size_t slash = native.rfind('/');
        const std::string_view name = std::string_view(native).substr(slash + 1);
        // The fault check comes before the names gathered so far, so that a fault set for this
        // path is not hidden by them.
        if (name.empty() || CheckFileFault(FileOp::Stat, native) != 0)
            return false;
        const std::string_view folder =
            slash == 0 ? std::string_view("/") : std::string_view(native).substr(0, slash);
        // Another folder starts a new run and drops what was learnt about the last one. A failed
        // open is remembered as well, so the entries of a missing folder do not each try to open
        // it again.
        if (!m_folderOpened || folder != m_folder)
        {
            m_folder.assign(folder);
            m_folderOpened = true;
            // O_PATH needs no read permission on the folder; the handle serves only as the base
            // for lookups by name.
            m_folderFd.Reset(::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            m_inRun = 0;
            m_searchable = false;
            m_listTried = false;
            m_names.clear();
        }
        if (!m_folderFd.IsValid())
            return false;
        // A name the folder lists is there: the lookup would find it
        // without following it, as the check does.
        if (!m_names.empty() && m_names.find(name) != m_names.end())
            return true;
        FileStatus status;
        const bool found = GetFileStatus(PathRef(m_folderFd.Get(), name), status);
        // A name found proves the folder may be searched: a listing alone
        // would not.
        m_searchable = m_searchable || found;
        // The listing is made at most once per folder, from the 16th lookup on. Of 20 entries side
        // by side, 16 are looked up singly and the last 4 can be answered from m_names.
        if (++m_inRun >= kListFromRun && m_searchable && !m_listTried)
            ListFolderNames();
        return found;
    }

    // The names of the open folder, up to a bound: a huge folder holding a
    // few listed entries is not worth reading whole.
    void ListFolderNames()
    {
        // Set before anything can fail, so a folder that cannot be listed is not tried again for
        // each entry.
        m_listTried = true;
        if (CheckFileFault(FileOp::ListFolder, m_folder) != 0)
            return;
        // An O_PATH handle cannot be read from, so the same folder is opened again through it for
        // reading.
        FileHandle fd(::openat(m_folderFd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.IsValid())
            return;
        FolderReader reader(fd.Get());
        FolderEntry entry;
        while (reader.Next(entry))
        {
            if (m_names.size() >= kMaxListedNames)
            {
                // Past 65536 names the set is emptied, and InFolderExists goes on with single
                // lookups.
                m_names.clear();
                return;
            }
            m_names.insert(std::move(entry.name));
        }
        if (reader.Error() != 0)
            m_names.clear();
    }

    // The transparent hash, together with equal_to<>, lets find take a string_view without
    // building a string for each path.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const
        {
            return std::hash<std::string_view>()(name);
        }
    };

    static constexpr size_t kListFromRun = 16;
    static constexpr size_t kMaxListedNames = 1 << 16;

    std::shared_ptr<const std::vector<MountEntry>> m_table;
    std::string m_folder;
    bool m_folderOpened = false;
    FileHandle m_folderFd;
    size_t m_inRun = 0;
    bool m_searchable = false;
    bool m_listTried = false;
    std::unordered_set<std::string, NameHash, std::equal_to<>> m_names;
};

// Below this a project is checked on the reading thread: starting helpers
// would cost more than they save.
constexpr size_t kParallelCheckFrom = 4096;
constexpr unsigned kMaxCheckThreads = 4;

// One answer per path, in list order. The lookups wait on the kernel, not
// on each other, so a few threads share them in contiguous runs (a run
// keeps its folders side by side).
std::vector<char> ListedPathsExist(const std::vector<const WString*>& paths)
{
    // The elements are char because vector<bool> packs its values into shared words, and threads
    // writing neighbouring answers would then race.
    std::vector<char> found(paths.size(), 0);
    const auto checkRun = [&](size_t from, size_t to)
    {
        // Each run has its own checker, so the folder handle and the names need no lock.
        ListedPathChecker checker;
        for (size_t i = from; i < to; ++i)
            found[i] = checker.Exists(*paths[i]) ? 1 : 0;
    };
    // hardware_concurrency may return 0 when the number is not known.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads =
        paths.size() < kParallelCheckFrom ? 1 : std::min<size_t>(cores, kMaxCheckThreads);
    if (threads <= 1)
    {
        checkRun(0, paths.size());
        return found;
    }
    // Rounded up so that the shares cover every path: 10001 paths on 4 threads give 2501 each, and
    // the last run takes the remaining 2498.
    const size_t share = (paths.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
    {
        const size_t from = std::min(paths.size(), t * share);
        const size_t to = std::min(paths.size(), from + share);
        helpers.emplace_back(checkRun, from, to);
    }
    // The calling thread does the first run itself, so 4 threads mean 3 helpers. They write into
    // found and must be joined before it is returned.
    checkRun(0, std::min(paths.size(), share));
    for (std::thread& helper : helpers)
        helper.join();
    return found;
}

void LogIgnoredPath(const WString& path)
{
    WString text = CAppStringTable::GetInstance().GetString(170, u"IDS_NOTFILEIGNOREIT");
    ReplaceAll(text, u"%s", path);
    LogLine(text, LOG_INFO);
}

WString DecodeLine(const std::string& bytes, bool utf8)
{
    if (utf8)
        return Utf8ToWide(bytes);
    // Each byte becomes the unit of the same value: 0xE9 reads as U+00E9, and EncodeLine turns it
    // back into 0xE9. Without the unsigned cast, bytes above 0x7F could become negative and give
    // other units.
    WString line(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), line.begin(),
                   [](char c) { return WChar(static_cast<unsigned char>(c)); });
    return line;
}

std::string EncodeLine(const WString& text, bool utf8)
{
    if (utf8)
        return WideToUtf8(text);
    // The cast keeps the text whole only while each unit is at most 0xFF, which is what NeedsUtf8
    // finds out beforehand.
    std::string bytes(text.size(), '\0');
    std::transform(text.begin(), text.end(), bytes.begin(),
                   [](WChar c) { return static_cast<char>(c); });
    return bytes;
}

bool NeedsUtf8(const std::vector<const std::vector<WString>*>& lists)
{
    for (const auto* list : lists)
        for (const WString& path : *list)
            if (std::any_of(path.begin(), path.end(), [](WChar c) { return c > 0xFF; }))
                return true;
    return false;
}

// Applies the reading rules to one line.
class ProjectLineReader
{
public:
    // Entries before the first heading go to the index files, as m_current starts there.
    ProjectLineReader(std::vector<WString>& indexFiles, std::vector<WString>& folders,
                      std::vector<WString>& classificatorFiles, bool checkExistence)
        : m_lists{&indexFiles, &folders, &classificatorFiles}, m_current(&indexFiles),
          m_bCheckExistence(checkExistence)
    {
    }

    void OnLine(WString line)
    {
        Trim(line);
        if (line.empty() || IsBlankOnly(line))
            return;
        // A # line switches the list when one of the three words stands anywhere in it, in any
        // case. Other # lines are comments and leave the section as it is. If several words occur,
        // the first in the order of kWords wins.
        if (line.front() == u'#')
        {
            MakeLower(line);
            static const WChar* const kWords[] = {u"indexes", u"folders", u"classificators"};
            for (size_t i = 0; i < 3; ++i)
                if (line.find(kWords[i]) != WString::npos)
                {
                    m_current = m_lists[i];
                    return;
                }
            return;
        }
        if (m_bCheckExistence)
        {
            // Checked all at once when the file is read.
            m_pending.push_back({m_current, std::move(line)});
            return;
        }
        m_current->push_back(std::move(line));
    }

    // The checked entries join their lists in file order; a missing one is
    // logged where it stood.
    void Finish()
    {
        if (m_pending.empty())
            return;
        // These pointers lead into m_pending, so it must not grow, nor its paths be moved out,
        // before the lookups are done.
        std::vector<const WString*> paths;
        paths.reserve(m_pending.size());
        for (const Pending& entry : m_pending)
            paths.push_back(&entry.path);
        const std::vector<char> found = ListedPathsExist(paths);
        for (size_t i = 0; i < m_pending.size(); ++i)
        {
            if (found[i])
                m_pending[i].list->push_back(std::move(m_pending[i].path));
            else
                LogIgnoredPath(m_pending[i].path);
        }
        m_pending.clear();
    }

private:
    static bool IsBlankOnly(const WString& s)
    {
        // Trim leaves a text of blanks alone as it is.
        return std::all_of(s.begin(), s.end(),
                           [](WChar c) { return c == u' ' || c == u'\t' || c == u'\r'; });
    }

    // The list is kept with the path because the section will have moved on by the time Finish
    // runs.
    struct Pending
    {
        std::vector<WString>* list;
        WString path;
    };

    std::vector<WString>* m_lists[3];
    std::vector<WString>* m_current;
    bool m_bCheckExistence;
    std::vector<Pending> m_pending;
};
} // namespace

SearchProject::SearchProject() : m_pClassifier(std::make_unique<Classifier>()) {}

SearchProject::~SearchProject() = default;

void SearchProject::SetPath(const WString& path)
{
    m_strPath = path;
}

// The caller must hold m_cs. An empty path is filled on first use, from the source given to
// SetProjectPathSource or else from the options, and then kept: later changes there are not picked
// up while m_strPath holds a value.
WString SearchProject::GetPathLocked()
{
    if (m_strPath.empty())
        m_strPath = g_projectPathSource ? g_projectPathSource()
                                        : CProgramOptions::GetInstance().m_strProject;
    return m_strPath;
}

WString SearchProject::GetPath()
{
    std::lock_guard lock(m_cs);
    return GetPathLocked();
}

// Reads the class file list, so it is called with m_cs held and after the list has changed.
void SearchProject::RebuildClassTable()
{
    m_pClassifier->GetClassesInfo().LoadClassFiles(m_vecClassificatorFiles);
}

void SearchProject::LoadFromFile(const WString& path)
{
    // The lists are emptied and the path taken over before reading, so a file that cannot be
    // opened leaves an empty project under the new path.
    std::lock_guard lock(m_cs);
    m_vecIndexFiles.clear();
    m_vecFolders.clear();
    m_vecClassificatorFiles.clear();
    m_strPath = path;
    ReadProjectFile(path, m_vecIndexFiles, m_vecFolders, m_vecClassificatorFiles, true);
    RebuildClassTable();
}

void SearchProject::Clear()
{
    std::lock_guard lock(m_cs);
    m_vecIndexFiles.clear();
    m_vecFolders.clear();
    m_vecClassificatorFiles.clear();
    RebuildClassTable();
}

bool SearchProject::SetSingleSource(const WString& path)
{
    std::lock_guard lock(m_cs);
    m_vecIndexFiles.clear();
    m_vecFolders.clear();
    m_vecClassificatorFiles.clear();
    // Only the extension decides, in either case of letters: a.IDX becomes an index file, and
    // everything else counts as a folder.
    if (CompareNoCase(GetFileExtension(path), u"idx") == 0)
        m_vecIndexFiles.push_back(path);
    else
        m_vecFolders.push_back(path);
    RebuildClassTable();
    return true;
}

bool SearchProject::AddIndexFile(const WString& path)
{
    std::lock_guard lock(m_cs);
    return AppendUnique(m_vecIndexFiles, path);
}

bool SearchProject::AddFolder(const WString& path)
{
    std::lock_guard lock(m_cs);
    return AppendUnique(m_vecFolders, path);
}

bool SearchProject::AddClassificatorFile(const WString& path)
{
    std::lock_guard lock(m_cs);
    if (!AppendUnique(m_vecClassificatorFiles, path))
        return false;
    // Only a newly listed file is added to the class table; for a duplicate the method has already
    // returned.
    m_pClassifier->GetClassesInfo().AddClassFile(path);
    return true;
}

bool SearchProject::SetIndexFiles(const std::vector<WString>& list)
{
    return ReplaceList(m_vecIndexFiles, list);
}

bool SearchProject::SetFolders(const std::vector<WString>& list)
{
    return ReplaceList(m_vecFolders, list);
}

bool SearchProject::SetClassificatorFiles(const std::vector<WString>& list)
{
    return ReplaceList(m_vecClassificatorFiles, list);
}

WString SearchProject::GetDisplayName()
{
    // A lone folder or a lone index file lends its own path as the name. With no source, several,
    // or one of each kind, the project's path is used; class files do not count.
    std::lock_guard lock(m_cs);
    if (m_vecIndexFiles.empty() && m_vecFolders.size() == 1)
        return m_vecFolders.front();
    if (m_vecIndexFiles.size() == 1 && m_vecFolders.empty())
        return m_vecIndexFiles.front();
    return GetPathLocked();
}

WString SearchProject::GetSourcesString()
{
    std::lock_guard lock(m_cs);
    WString sources;
    // Each path is followed by a semicolon, the last one too: a.idx and /b give "a.idx;/b;".
    for (const auto* list : {&m_vecIndexFiles, &m_vecFolders})
        for (const WString& path : *list)
        {
            sources += path;
            sources += u';';
        }
    return sources;
}

std::vector<WString> SearchProject::GetIndexFiles()
{
    std::lock_guard lock(m_cs);
    return m_vecIndexFiles;
}

std::vector<WString> SearchProject::GetFolders()
{
    std::lock_guard lock(m_cs);
    return m_vecFolders;
}

std::vector<WString> SearchProject::GetClassificatorFiles()
{
    std::lock_guard lock(m_cs);
    return m_vecClassificatorFiles;
}

SearchProject& GetSearchProject()
{
    // Built at the first call, and only once even if several threads make that call together.
    static SearchProject project;
    return project;
}

void SetProjectPathSource(ProjectPathSource source)
{
    g_projectPathSource = source;
}

bool WriteProjectFile(const WString& path, const std::vector<WString>& indexFiles,
                      const std::vector<WString>& folders,
                      const std::vector<WString>& classificatorFiles, IErrorPrompt* prompt)
{
    // The question comes before anything is written. A refusal leaves the existing file as it is
    // and returns false, just as a failed write does.
    if (PathExists(path))
    {
        ErrorPromptRequest request;
        request.text = path + CAppStringTable::GetInstance().GetString(133, u"IDS_EXISTREPLACE");
        request.type = MB_OKCANCEL | MB_ICONQUESTION;
        request.path = path;
        IErrorPrompt& ask = prompt ? *prompt : GetErrorPrompt();
        if (ask.Ask(request) != IDOK)
            return false;
    }

    // One unit above 0xFF in any list turns the whole file into UTF-8, because the reader settles
    // on one encoding per file.
    const bool utf8 = NeedsUtf8({&indexFiles, &folders, &classificatorFiles});
    std::string text = utf8 ? kUtf8Mark : "";
    // Each title holds a word that ProjectLineReader looks for, so renaming one would send its
    // entries to the wrong list on the next load.
    const std::pair<const char*, const std::vector<WString>*> sections[] = {
        {"# Indexes:", &indexFiles},
        {"# Folders:", &folders},
        {"# Classificators:", &classificatorFiles}};
    for (const auto& [title, list] : sections)
    {
        text += title;
        text += "\r\n";
        for (const WString& entry : *list)
        {
            // An address is kept without its password: a load asks again.
            text += EncodeLine(StripUrlPassword(entry), utf8);
            text += "\r\n";
        }
    }

    IndexOutFile out;
    // The chain stops at the first failure, so Commit runs only after the whole text was written.
    return out.Create(path) && out.Write(text.data(), text.size()) && out.Commit();
}

bool ReadProjectFile(const WString& path, std::vector<WString>& indexFiles,
                     std::vector<WString>& folders, std::vector<WString>& classificatorFiles,
                     bool checkExistence)
{
    StdioFileHandle file;
    // Opened before the lists are cleared, so a failed open leaves the caller's lists untouched.
    if (!file.Open(WideToUtf8(path), StdioFileHandle::Access::Read, false, false))
        return false;

    indexFiles.clear();
    folders.clear();
    classificatorFiles.clear();
    ProjectLineReader reader(indexFiles, folders, classificatorFiles, checkExistence);

    std::string chunk(kReadChunk, '\0');
    std::string line;
    bool first = true;
    bool utf8 = false;
    bool overlong = false;
    uint64_t offset = 0;
    // A line is decoded only when complete, so a multi-byte character split between two chunks is
    // not torn apart.
    auto finishLine = [&]
    {
        if (!overlong)
            reader.OnLine(DecodeLine(line, utf8));
        line.clear();
        overlong = false;
    };
    for (;;)
    {
        const int64_t got = file.ReadAt(offset, chunk.data(), chunk.size());
        // The end of the file and a read error both end the loop; the lines read until then are
        // kept.
        if (got <= 0)
            break;
        size_t pos = 0;
        // The mark can stand only at the very start. It is skipped, or it would stick to the first
        // line and hide the # of its heading.
        if (first)
        {
            first = false;
            if (got >= 3 && chunk.compare(0, 3, kUtf8Mark) == 0)
            {
                utf8 = true;
                pos = 3;
            }
        }
        offset += static_cast<uint64_t>(got);
        for (; pos < static_cast<size_t>(got); ++pos)
        {
            const char c = chunk[pos];
            if (c == '\n')
                finishLine();
            else if (line.size() < kMaxLineBytes)
                line += c;
            else
                overlong = true;
        }
    }
    // The last line may lack a line break; if nothing is left over, OnLine ignores the empty text.
    finishLine();
    // Checked entries reach the caller's lists only here, so this must follow the last line.
    reader.Finish();
    return true;
}

bool ProjectListsEqual(const std::vector<WString>& current, const std::vector<WString>& given)
{
    if (current.size() != given.size())
        return false;
    // Order does not count: [a, b] equals [b, a]. Each entry scans the given list, so the cost
    // grows with the square of the length.
    return std::all_of(current.begin(), current.end(),
                       [&](const WString& entry) { return ContainsEqual(given, entry); });
}
