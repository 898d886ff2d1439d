#include "filemanager/operations/CopyJob.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "jobs/core/JobStartSettings.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/model/ResultTexts.h"
#include "platform/FileCopy.h"
#include "platform/FileStatus.h"
#include "platform/FileTimes.h"
#include "platform/SecretText.h"
#include "platform/SystemErrors.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpConnection.h"
#include "sources/ftp/FtpLogins.h"
#include "sources/ftp/FtpOperations.h"
#include "sources/ftp/FtpSpiderProcessor.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
// The lines of the end message at most: a box that still fits a screen.
constexpr size_t kShownFailures = 30;

// In the settings' date format; a format that gives no text (empty, or
// longer than a time can be shown in) falls back to the default one.
WString FormatWriteTime(const FILETIME& time)
{
    const uint64_t fileTime = FileTimeToU64(time);
    const WString text = FormatLocalTime(fileTime, GetResultDateFormat());
    return text.empty() ? FormatLocalTime(fileTime, kFixedDateFormat) : text;
}

uint64_t FileSize(const WIN32_FIND_DATAW& data)
{
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The number of the files and the sum of their sizes, as the count gives
// them; false when one of them is no regular local file (a link, a special
// file, an item of a share or an archive, one that is gone), which only the
// count's walk knows how to take.
bool PlainFilesTotals(const std::vector<WString>& files, uint64_t& count, uint64_t& size)
{
    for (const WString& file : files)
    {
        FileStatus st;
        if (file.empty() || file[0] != u'/' || !GetFileStatus(NativePath(file), st) ||
            !st.IsRegular())
            return false;
        ++count;
        size += st.size;
    }
    return !files.empty();
}

// The walk lists links and special files but never opens them: links and
// FIFOs are made again at their targets (a move then removes the source),
// as cp -a makes them; sockets and devices are not copied, and each item
// left out is counted with the copy's failures, which its end message
// names.
class LinkPass
{
public:
    LinkPass(CopyDataI& copier, bool move, IStopEnum* stop)
        : m_copier(copier), m_from(copier.m_strFolderFrom), m_to(copier.m_strFolderTo),
          m_layout(copier.m_nLayout), m_single(copier.m_nSourceItems == 1),
          m_toExisted(copier.m_dwBaseCopyTo != 0), m_move(move), m_stop(stop)
    {
    }

    // links: the links among the sources are made too (else only the
    // special files).
    void Run(const std::vector<WString>& sources, bool links)
    {
        m_bLinks = links;
        namespace fs = std::filesystem;
        for (WString source : sources)
        {
            if (IsUrlPath(source) || (source.find(u':') != WString::npos && !PathExists(source)))
                continue;
            if (source.size() > 1)
                RemoveTrailingSeparators(source);
            const fs::path top(WideToUtf8(source));
            std::error_code error;
            const fs::file_status status = fs::symlink_status(top, error);
            if (error)
                continue;
            if (fs::is_symlink(status) || !fs::is_directory(status))
            {
                Item(top, status, true);
                continue;
            }
            for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
                 it.increment(error))
            {
                if (m_stop && m_stop->IsStopRequested())
                    return;
                const fs::file_status entry = it->symlink_status(error);
                if (!error)
                    Item(it->path(), entry, false);
                error.clear();
            }
        }
    }

private:
    void Item(const std::filesystem::path& path, const std::filesystem::file_status& status,
              bool top)
    {
        namespace fs = std::filesystem;
        const WString source = Utf8ToWide(path.string());
        if (fs::is_symlink(status))
        {
            if (m_bLinks)
                Link(source, top);
            return;
        }
        if (fs::is_fifo(status))
            Fifo(source, top);
        else if (fs::is_socket(status))
            NotCopied(source, u"a socket");
        else if (fs::is_block_file(status) || fs::is_character_file(status))
            NotCopied(source, u"a device");
    }

    void NotCopied(const WString& source, const WString& why)
    {
        m_copier.CountFailure((m_move ? u"Not moved: " : u"Not copied: ") + source + u": " + why,
                              true);
    }

    // Into folders the copy made or found, never over an item already
    // there, and not onto shares.
    bool MayMakeAt(const WString& target) const
    {
        struct stat st{};
        return !IsSmbPath(target) &&
               ::lstat(WideToUtf8(GetPathFolder(target)).c_str(), &st) == 0 &&
               S_ISDIR(st.st_mode) && ::lstat(WideToUtf8(target).c_str(), &st) != 0;
    }

    void Fifo(const WString& source, bool top)
    {
        const WString target = TargetOf(source, top);
        const std::string from = WideToUtf8(source);
        CopiedItemStatus fifo;
        // An item already at the target stays, as it does for a link.
        if (!MayMakeAt(target))
        {
            LogLine(u"FIFO not copied: " + source, LOG_INFO);
            return;
        }
        if (!GetEntryCopyStatus(AT_FDCWD, from, fifo))
        {
            NotCopied(source, Utf8ToWide(GetErrnoText(errno)));
            return;
        }
        bool whole = false;
        if (!MakeFifoInFolder(AT_FDCWD, WideToUtf8(target), fifo, whole))
        {
            NotCopied(source, Utf8ToWide(GetErrnoText(errno)));
            return;
        }
        if (!whole)
            LogLine(u"Could not give the FIFO " + target + u" the mode, owner or times of " + source,
                    LOG_ERROR);
        if (m_move)
            ::unlink(from.c_str());
    }

    WString TargetOf(const WString& source, bool top) const
    {
        WString rel;
        const bool below = source.size() > m_from.size() && source.compare(0, m_from.size(), m_from) == 0 &&
                           (m_from == u"/" || source[m_from.size()] == u'/');
        if (below)
            rel = m_from == u"/" ? source : source.substr(m_from.size());
        const WString name = u"/" + ExtractFileName(source);
        auto join = [this](const WString& tail) { return m_to == u"/" ? tail : m_to + tail; };
        switch (m_layout)
        {
        case CopyDataI::LayoutSingleFile:
            return m_to;
        case CopyDataI::LayoutMirrorContents:
        {
            const size_t slash = below ? rel.find(u'/', 1) : WString::npos;
            return join(slash != WString::npos ? rel.substr(slash) : name);
        }
        default:
            if (top && below && m_single && !m_toExisted && rel.find(u'/', 1) == WString::npos)
                return m_to;
            return join(below ? rel : name);
        }
    }

    void Link(const WString& source, bool top)
    {
        const WString target = TargetOf(source, top);
        const std::string native = WideToUtf8(target);
        if (!MayMakeAt(target))
        {
            LogLine(u"Link not copied: " + source, LOG_INFO);
            return;
        }
        char buffer[PATH_MAX + 1];
        const std::string from = WideToUtf8(source);
        const ssize_t length = ::readlink(from.c_str(), buffer, PATH_MAX);
        if (length < 0)
            return;
        if (::symlink(std::string(buffer, size_t(length)).c_str(), native.c_str()) != 0)
        {
            NotCopied(source, Utf8ToWide(GetErrnoText(errno)));
            return;
        }
        // The link keeps its own owner and times, as cp -a keeps them.
        CopiedItemStatus link;
        if (GetEntryCopyStatus(AT_FDCWD, from, link))
        {
            if (link.uid != ::geteuid() || link.gid != ::getegid())
                SetEntryOwner(AT_FDCWD, native, link.uid, link.gid);
            if (!SetEntryExactTimes(AT_FDCWD, native, link.accessTime, link.writeTime))
                LogLine(u"Could not set the times of the link " + target, LOG_ERROR);
        }
        if (m_move)
            ::unlink(from.c_str());
    }

    CopyDataI& m_copier;
    bool m_bLinks = true;
    WString m_from;
    WString m_to;
    int32_t m_layout;
    bool m_single;
    bool m_toExisted;
    bool m_move;
    IStopEnum* m_stop;
};

void FillCopyParams(ISearchParams& p, const JobStartSettings& settings,
                    const CopyJobRequest& request)
{
    p.m_strQuery.clear();
    p.m_nDepth = -1;
    p.m_strCharset = settings.strSearchEncoding;
    p.m_bAddFileNames = settings.bSearchAddFileName || settings.bRunTimeFileNames;
    p.m_nCacheSize = settings.nMemoryCache;
    p.m_nReadThreads = settings.nReadThreads;
    p.bUseCompositeResourceProcessorByDefault = true;
    p.m_fileFilter = request.filter;
    p.m_bIterativeWalk = true;
    p.m_bShowTotalProgress = settings.bShowTotalProgress;
    p.m_bIntoArchives = request.openContainers;
}

CCopyInfo* MakeCopyInfo(CThreadsManager& jobs, const CopyJobRequest& request)
{
    auto* info = new CCopyInfo;
    FillCopyParams(info->m_params, jobs.GetStartSettings(), request);
    info->m_vecPlainPaths = request.plainPaths;
    info->m_strTo = request.destination;
    info->m_nSourceKind = request.sourceKind;
    info->m_nSecurity = request.security;
    info->m_nExisting = request.existing;
    info->m_copyFilter = request.filter;
    info->m_bFilterActive = request.filterActive;
    info->m_bCopy = request.copy;
    info->m_pOwner = request.owner;
    return info;
}

// What TreeCopy does with an existing target for the dialog's answer
// (0 ask, 1 overwrite, 2 skip, 3 append, 4 only newer).
TreeCopy::Existing ExistingTargetRule(int32_t existing)
{
    switch (existing)
    {
    case 1:
        return TreeCopy::Existing::Overwrite;
    case 2:
        return TreeCopy::Existing::Skip;
    case 4:
        return TreeCopy::Existing::OnlyNewer;
    default:
        return TreeCopy::Existing::LeaveOver;
    }
}

uint64_t Start(CThreadsManager& jobs, CCopyInfo* info)
{
    return jobs.StartJob(threadCopy, info, true,
                         [info](ThreadInfo& job)
                         {
                             info->m_nJobId = job.m_nId;
                             info->CreateTaskDlg(info->m_bCopy, &job.m_stopper);
                         });
}
} // namespace

CopyDataIRedef::CopyDataIRedef(int32_t existing, IFileOperationProgress* progress)
    : m_pDlg(progress)
{
    switch (existing)
    {
    case ToDoOverwrite:
    case ToDoSkip:
    case ToDoAppend:
        m_nToDoTask = existing;
        m_bForAll = true;
        break;
    case 4:
        m_bOnlyNewer = true;
        m_bForAll = true;
        break;
    default:
        break;
    }
}

WString CopyDataIRedef::DescribeFile(const WIN32_FIND_DATAW& data)
{
    return UInt64ToStr(FileSize(data)) + u" " + FormatWriteTime(data.ftLastWriteTime);
}

bool CopyDataIRedef::AskOverwrite()
{
    if (IsUrlPath(m_strFilePathTo))
        return AskFtpOverwrite();
    if (m_bOnlyNewer)
    {
        WIN32_FIND_DATAW target{};
        if (!TargetExists() || !GetFindData(m_strFilePathTo, target))
        {
            m_nToDoTask = ToDoOverwrite;
            return false;
        }
        // Replaced only by a source written later than the target.
        m_nToDoTask = FileTimeToU64(m_findData.ftLastWriteTime) >
                              FileTimeToU64(target.ftLastWriteTime)
                          ? ToDoOverwrite
                          : ToDoSkip;
        return true;
    }
    if (m_bForAll && m_nToDoTask != ToDoUndecided)
        return m_nToDoTask == ToDoSkip ? TargetExists() : false;
    WIN32_FIND_DATAW target{};
    if (!TargetExists())
    {
        m_nToDoTask = ToDoOverwrite;
        return false;
    }
    GetFindData(m_strFilePathTo, target);
    OverwriteQuestion question;
    question.target = m_strFilePathTo;
    question.existingText = DescribeFile(target);
    WIN32_FIND_DATAW source{};
    if (GetFindData(m_strFilePathFrom, source))
    {
        m_findData = source;
        question.newText = DescribeFile(source);
    }
    // An empty target takes the whole source without a question.
    if (FileSize(m_findData) != 0 && FileSize(target) == 0 && !m_bForAll)
    {
        m_nToDoTask = ToDoAppend;
        return false;
    }
    Ask(question);
    return true;
}

void CopyDataIRedef::Ask(OverwriteQuestion& question)
{
    question.answer = m_nToDoTask;
    question.forAll = m_bForAll;
    question.stopped = [stop = m_pStopEnum] { return IsStopRequested(stop); };
    question.progress = m_pDlg;
    ::AskOverwrite(question);
    switch (question.answer)
    {
    case ToDoOverwrite:
    case ToDoSkip:
    case ToDoAppend:
        m_nToDoTask = question.answer;
        m_bForAll = question.forAll;
        break;
    default:
        m_nToDoTask = ToDoCancel;
        break;
    }
}

// The server tells only a size (no time): "only newer" then keeps what is
// there, and an empty file there is asked about like any other, as a
// failed SIZE cannot be told from an empty file.
bool CopyDataIRedef::AskFtpOverwrite()
{
    uint64_t size = 0;
    const bool exists = ConnectFtp() && FtpServerPath(m_strFilePathTo, m_ftpFile) &&
                        m_ftp.GetConnection()->QuerySize(m_ftpFile, size, m_pStopEnum);
    if (!exists)
    {
        if (m_nToDoTask != ToDoSkip || !m_bForAll)
            m_nToDoTask = ToDoOverwrite;
        return false;
    }
    if (m_bOnlyNewer)
    {
        m_nToDoTask = ToDoSkip;
        return true;
    }
    if (m_bForAll && m_nToDoTask != ToDoUndecided)
        return true;
    OverwriteQuestion question;
    question.target = m_strFilePathTo;
    question.existingText = UInt64ToStr(size);
    WIN32_FIND_DATAW source{};
    if (GetFindData(m_strFilePathFrom, source))
        question.newText = DescribeFile(source);
    Ask(question);
    return true;
}

bool CopyDataIRedef::FtpServerPath(const WString& address, std::string& path) const
{
    FtpServerKey key;
    WString serverPath;
    if (!FtpKeyFromAddress(address, key, serverPath))
        return false;
    path = WideToUtf8(serverPath);
    return true;
}

bool CopyDataIRedef::ConnectFtp()
{
    if (!m_ftp.IsEmpty())
        return true;
    if (m_bFtpFailed)
        return false;
    WString path;
    if (ConnectFtpAddress(m_ftp, m_strFolderTo, &AskLogin(), &m_declinedLogins, m_pStopEnum, path))
        return true;
    m_bFtpFailed = true;
    if (!IsStopRequested(m_pStopEnum))
        OnError(u"InternetConnect", m_strFolderTo, ECONNREFUSED, MB_OK | MB_ICONERROR);
    return false;
}

CAskLoginPassword& CopyDataIRedef::AskLogin()
{
    // The prompt closes when the job is stopped.
    m_login.SetStopCheck([stop = m_pStopEnum] { return IsStopRequested(stop); });
    return m_login;
}

bool CopyDataIRedef::RemoveUrlSource(const WString& address, bool folder, uint64_t size)
{
    WString path;
    if (!IsFtpPath(address) ||
        !ConnectFtpAddress(m_ftpSource, address, &AskLogin(), &m_declinedLogins, m_pStopEnum, path))
    {
        LogLine(u"Moved " + address + u" stays where it is: its server cannot be reached",
                LOG_ERROR);
        return true;
    }
    FtpConnection& connection = *m_ftpSource.GetConnection();
    const std::string serverPath = WideToUtf8(path);
    // A folder that still holds what the move skipped stays, silently.
    if (folder)
    {
        connection.Command("RMD", serverPath, m_pStopEnum);
        return true;
    }
    // The server gives no reliable time: a file whose size changed since
    // it was listed was written during its move and stays.
    uint64_t now = 0;
    if (!connection.QuerySize(serverPath, now, m_pStopEnum))
    {
        LogLine(u"Moved " + address + u" stays where it is: the server gives no size for it",
                LOG_ERROR);
        return true;
    }
    if (now != size)
    {
        LogLine(address + u" changed while it was moved and stays where it is", LOG_ERROR);
        return true;
    }
    FtpDeleteItem(m_ftpSource, 0, m_hParent, nullptr, m_pStopEnum, address);
    return !IsStopRequested(m_pStopEnum);
}

bool CopyDataIRedef::AskSmbLogin(const WString& share)
{
    if (m_bSmbLoginDeclined || IsStopRequested(m_pStopEnum))
        return false;
    CAskLoginPassword& login = AskLogin();
    login.SetResourceText(share);
    login.SetUserName(WString());
    login.SetPassword(WString());
    if (!login.ShowDialog())
    {
        m_bSmbLoginDeclined = true;
        return false;
    }
    WString typedUser = login.GetUserName();
    WString typedPassword = login.GetPassword();
    login.SetPassword(WString());
    std::string user = WideToUtf8(typedUser);
    std::string password = WideToUtf8(typedPassword);
    const bool stored =
        SetSmbCredentials(WideToUtf8(share), user.empty() ? nullptr : &user, password);
    WipeSecret(password);
    WipeSecret(user);
    WipeSecret(typedPassword);
    WipeSecret(typedUser);
    return stored;
}

WString CopyDataIRedef::TakeSmbLogin(const WString& address)
{
    // Read by the one address reader, so the login taken here is the one
    // every display strips ('@', '/' and ':' may stand in a password).
    UrlAuthority authority;
    if (!IsSmbPath(address) || !FindUrlAuthority(address, 0, authority) || authority.scheme != 0 ||
        authority.at == WString::npos)
        return address;
    const size_t userEnd = authority.colon != WString::npos ? authority.colon : authority.at;
    std::string user = WideToUtf8(address.substr(authority.begin, userEnd - authority.begin));
    std::string password =
        authority.colon == WString::npos
            ? std::string()
            : WideToUtf8(address.substr(authority.colon + 1, authority.at - authority.colon - 1));
    WString bare = address.substr(0, authority.begin) + address.substr(authority.at + 1);
    SetSmbCredentials(WideToUtf8(bare), user.empty() ? nullptr : &user, password);
    WipeSecret(password);
    WipeSecret(user);
    return bare;
}

// Makes each missing folder of the target's server path (MKD); a folder
// that is there already answers with a refusal, which is not a failure.
bool CopyDataIRedef::CreateFtpFolders(const WString&, const WString& targetFolder)
{
    std::string path;
    if (!ConnectFtp() || !FtpServerPath(targetFolder, path))
        return false;
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        if (!folder.empty() && folder != "/" && m_ftpFolders.insert(folder).second)
            m_ftp.GetConnection()->Command("MKD", folder, m_pStopEnum);
        if (slash == std::string::npos)
            break;
    }
    return !IsStopRequested(m_pStopEnum);
}

bool CopyDataIRedef::OpenFtpFile()
{
    if (!ConnectFtp() || !FtpServerPath(m_strFilePathTo, m_ftpFile))
        return false;
    m_bFtpAppend = m_nToDoTask == ToDoAppend;
    if (m_ftp.GetConnection()->OpenWrite(m_ftpFile, m_bFtpAppend, m_pStopEnum))
        return true;
    OnError(u"FtpOpenFile", m_strFilePathTo, EACCES, MB_OK | MB_ICONERROR);
    return false;
}

bool CopyDataIRedef::WriteFtp(uint32_t& size, const BYTE* bytes)
{
    if (m_ftp.IsEmpty() || !m_ftp.GetConnection()->Write(bytes, size, m_pStopEnum))
    {
        size = 0;
        return false;
    }
    return true;
}

bool CopyDataIRedef::CloseFtp(bool complete)
{
    if (m_ftp.IsEmpty())
        return false;
    FtpConnection& connection = *m_ftp.GetConnection();
    if (connection.CloseWrite(complete, m_pStopEnum))
        return true;
    // A file this copy started and could not finish is not left behind
    // half-written; an append keeps what was there (the server cannot cut
    // it back).
    if (!m_bFtpAppend)
        connection.Command("DELE", m_ftpFile, nullptr);
    if (complete && !IsStopRequested(m_pStopEnum))
        OnError(u"InternetWriteFile", m_strFilePathTo, EIO, MB_OK | MB_ICONERROR);
    return false;
}

void CopyDataIRedef::AddBytes(uint64_t count)
{
    CopyDataI::AddBytes(count);
    if (m_pDlg)
        m_pDlg->SetDone(m_nCopiedBytes);
}

void CopyDataIRedef::FileDone()
{
    CopyDataI::FileDone();
    if (m_pDlg)
        m_pDlg->SetDoneItems(m_nCopiedFiles);
}

void CopyDataIRedef::ShowCurrentFiles()
{
    ShowCurrentItems(m_strFilePathFrom, m_strFilePathTo);
}

void CopyDataIRedef::ShowCurrentItems(const WString& source, const WString& target)
{
    if (m_pDlg)
        m_pDlg->SetCurrentItems(source, target);
}

CCopyInfo::CCopyInfo() = default;

CCopyInfo::~CCopyInfo()
{
    StopCount();
}

void CCopyInfo::StopCount()
{
    m_countStop.RequestStop();
    if (m_counter.joinable())
        m_counter.join();
}

IFileOperationProgress* CCopyInfo::CreateTaskDlg(bool copy, EnumProcessStoper* stop)
{
    VARKEL_ASSERT(!m_taskDlg && "0 == m_taskDlg");
    if (!m_taskDlg)
    {
        m_taskDlg = CreateOperationProgress(copy ? FileOperationKind::Copy : FileOperationKind::Move,
                                            stop, m_pOwner);
        // The window names the folders from its first look, before the
        // first file is under way (a short copy ends before the next).
        // A path in each folder stands for it: the captions are of the
        // folder a path lies in.
        WString from = m_strFrom, to = m_strTo;
        AddBackslashIfMissing(from);
        AddBackslashIfMissing(to);
        if (m_taskDlg && !from.empty() && !to.empty())
            m_taskDlg->SetCurrentItems(from, to);
    }
    return m_taskDlg.get();
}

WString CCopyInfo::GetSourceRefreshTarget() const
{
    // Share and FTP panels are not watched: the one a move emptied lists again.
    return !m_bCopy && (IsFtpPath(m_strFrom) || IsSmbPath(m_strFrom)) ? m_strFrom : WString();
}

CopyDataI* CCopyInfo::BeginCopy(ThreadInfo& job, std::vector<WString>& sources,
                                std::vector<WString>& ftpSources)
{
    LogLine(m_bCopy ? u"Execute copy..." : u"Execute move...", LOG_INFO);
    std::vector<WString> folders, files, streams, network, ftpFiles;
    FoldersByRoot byRoot;
    CollectSelectionPaths(m_items, folders, files, streams, network, ftpFiles, byRoot);
    SplitPathsByKind(m_vecPlainPaths, folders, files, streams, byRoot);
    if (!network.empty())
        LogLine(u"Network paths skipped: " + JoinWithSemicolons(network), LOG_INFO);
    for (std::vector<WString>* list : {&folders, &files, &streams})
        sources.insert(sources.end(), list->begin(), list->end());
    if ((sources.empty() && ftpFiles.empty()) || m_strTo.empty())
        return nullptr;

    const ISearchParams& p = job.m_params;
    IFileOperationProgress* progress = m_taskDlg.get();
    if (progress)
    {
        progress->SetRange(0, 0);
        // The totals are counted beside the copy, which does not wait for
        // them; the count ends with the job at the latest. Plain files alone
        // need no count: their number and sizes are the totals.
        uint64_t count = 0, size = 0;
        if (p.m_bShowTotalProgress && !m_bFilterActive && folders.empty() && streams.empty() &&
            ftpFiles.empty() && PlainFilesTotals(files, count, size))
        {
            progress->SetTotalItems(count);
            progress->SetTotalSize(size);
            progress->SetRange(0, size);
        }
        else if (p.m_bShowTotalProgress)
            m_counter = std::thread(
                [this, progress, sources, filter = p.m_fileFilter,
                 noArchives = p.m_bNoArchives, withStreams = p.m_bWithStreams]
                {
                    uint64_t count = 0;
                    const uint64_t size =
                        RunCountJob(sources, filter, count, &m_countStop, noArchives, withStreams);
                    if (m_countStop.IsStopSignalled())
                        return;
                    progress->SetTotalItems(count);
                    progress->SetTotalSize(size);
                    progress->SetRange(0, size);
                });
    }
    if (job.m_stopper.IsStopRequested())
        return nullptr;

    m_copier = std::make_unique<CopyDataIRedef>(m_nExisting, progress);
    CopyDataIRedef& copier = *m_copier;
    copier.m_nLayout = [this]
    {
        switch (m_nSourceKind)
        {
        case 1:
        case 3:
            return int32_t(CopyDataI::LayoutSingleFile);
        case 2:
            return int32_t(CopyDataI::LayoutMirrorContents);
        default:
            return int32_t(CopyDataI::LayoutMirror);
        }
    }();
    copier.m_nSecurityMode = m_nSecurity;
    copier.m_bKeepSource = m_bCopy;
    copier.m_hParent = m_pOwner;
    copier.m_pStopEnum = &job.m_stopper;
    copier.m_nSourceItems =
        uint32_t(std::min<size_t>(sources.size() + ftpFiles.size(), UINT32_MAX));
    WString from = m_strFrom;
    if (from.empty())
        from = GetPathFolder(sources.empty() ? ftpFiles.front() : sources.front());
    // The walk names FTP items by the addresses that are kept: no password,
    // '/' between the names.
    if (IsFtpPath(from))
        from = KeepableFtpAddress(from, false);
    copier.SetFolderFrom(from);
    // A login typed into a share's address goes into the job's session: the
    // address the job keeps, shows and logs has none.
    m_strTo = copier.TakeSmbLogin(m_strTo);
    copier.SetFolderTo(m_strTo);
    // Plain local items are copied on every core first; the walk takes the
    // rest (and whatever needs a question or failed there). A mask leaves
    // everything to the walk, which applies it.
    m_vecTreeSources.clear();
    if (!m_bFilterActive)
    {
        const std::vector<WString> all = sources;
        copier.CopyLocalTrees(sources, ResolveReadThreads(p.m_nReadThreads),
                              ExistingTargetRule(m_nExisting));
        for (const WString& source : all)
            if (std::find(sources.begin(), sources.end(), source) == sources.end())
                m_vecTreeSources.push_back(source);
    }
    m_vecSources = sources;
    ftpSources = std::move(ftpFiles);
    return m_copier.get();
}

void CCopyInfo::EndCopy(ThreadInfo& job, bool walked)
{
    StopCount();
    if (!m_copier)
        return;
    if (!m_bFilterActive && !job.m_stopper.IsStopSignalled())
    {
        LinkPass pass(*m_copier, !m_bCopy, &job.m_stopper);
        pass.Run(m_vecSources, true);
        // The trees copied whole have their links already.
        pass.Run(m_vecTreeSources, false);
    }
    m_copier->CompleteFolders();
    // A stopped move still removes the selected folders it emptied.
    if (!m_bCopy)
        DeleteSelectedFolders(m_items, m_pOwner, nullptr);
    m_nCopiedFiles = m_copier->m_nCopiedFiles;
    m_nCopiedBytes = m_copier->m_nCopiedBytes;
    m_nFlushMicros = m_copier->m_nFlushMicros;
    m_nFailures = m_copier->m_nFailures;
    m_vecFailures = std::move(m_copier->m_vecFailures);
    LogLine(UInt64ToStr(m_nCopiedFiles) + (m_bCopy ? u" files copied" : u" files moved"), LOG_INFO);
    (void)walked;
    m_copier.reset();
    // What the job did not do is said once more at its end, all of it in
    // one place; a job the user stopped ends without a word.
    if (m_nFailures > 0 && !job.m_stopper.IsStopSignalled())
        ShowOperationMessage(
            FormatCopyFailures(m_bCopy, m_nCopiedFiles, m_nFailures, m_vecFailures, kShownFailures),
            m_bCopy ? u"Copy" : u"Move", MB_OK | MB_ICONWARNING);
}

WString FormatCopyFailures(bool copy, uint64_t copied, uint64_t failures,
                           const std::vector<WString>& texts, size_t maxLines)
{
    WString text = UInt64ToStr(copied) + (copied == 1 ? u" file " : u" files ") +
                   (copy ? u"copied; " : u"moved; ") + UInt64ToStr(failures) +
                   (failures == 1 ? u" item was not " : u" items were not ") +
                   (copy ? u"copied:" : u"moved:");
    size_t shown = 0;
    for (; shown < texts.size() && shown < maxLines; ++shown)
        text += u"\n" + texts[shown];
    if (failures > shown)
        text += u"\n… and " + UInt64ToStr(failures - shown) + u" more, each one named in the log";
    return text;
}

uint64_t StartCopy(CThreadsManager& jobs, const CopyJobRequest& request, CDataDisplay4Shell& model,
                   const SelectedBlocks& blocks)
{
    CCopyInfo* info = MakeCopyInfo(jobs, request);
    info->m_items = ResolveSelection(blocks, model);
    info->m_strFrom = GetModelLocation(model);
    return Start(jobs, info);
}

uint64_t StartCopyPaths(CThreadsManager& jobs, const CopyJobRequest& request)
{
    CCopyInfo* info = MakeCopyInfo(jobs, request);
    if (!request.plainPaths.empty())
        info->m_strFrom = GetPathFolder(request.plainPaths.front());
    return Start(jobs, info);
}
