// The copy and move job (job type 5): its start information CCopyInfo,
// the copier CopyDataIRedef that asks about existing targets and reports
// progress, and the starter StartCopy. The search worker runs the walk
// (CopyJobHooks.h); the copier writes each file, and a move removes each
// source once its copy is complete and flushed, then the selected folders
// the move emptied.
#pragma once

#include "filemanager/lists/SelectionBlocks.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "jobs/core/AskLoginPassword.h"
#include "jobs/core/CopyJobHooks.h"
#include "jobs/core/EnumProcessStoper.h"
#include "jobs/core/ThreadStartInfo.h"
#include "kestrin/copy/CopyDataI.h"
#include "platform/SmbSession.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpLogins.h"

#include <memory>
#include <set>
#include <string>
#include <thread>

class CDataDisplay4Shell;
class CThreadsManager;
class CCopyInfo;

// What a copy or move command hands to the starter.
struct CopyJobRequest
{
    WString destination;
    // 0 several items, 1 one file, 2 one folder, 3 one stream.
    int32_t sourceKind = 0;
    int32_t security = 0;
    // 0 ask, 1 overwrite, 2 skip, 3 append, 4 only newer.
    int32_t existing = 0;
    CFileFilterInfo filter;
    bool filterActive = false;
    bool openContainers = true;
    bool copy = true;
    HWND owner = nullptr;
    // Dropped or pasted paths that are no rows.
    std::vector<WString> plainPaths;
};

class CopyDataIRedef : public CopyDataI
{
public:
    CopyDataIRedef(int32_t existing, IFileOperationProgress* progress);

    // The answer for an existing target: one chosen in advance, the
    // prompt's, or (for "only newer") by the last-write times.
    bool AskOverwrite() override;
    void AddBytes(uint64_t count) override;
    void FileDone() override;
    void ShowCurrentFiles() override;
    void ShowCurrentItems(const WString& source, const WString& target) override;

    // "SIZE TIME" of a file for the prompt (last-write time).
    static WString DescribeFile(const WIN32_FIND_DATAW& data);

    // FTP targets: one connection for the job, streamed uploads.
    bool ConnectFtp() override;
    bool CreateFtpFolders(const WString& sourceFolder, const WString& targetFolder) override;
    bool OpenFtpFile() override;
    bool WriteFtp(uint32_t& size, const BYTE* bytes) override;
    bool CloseFtp(bool complete) override;
    // FTP sources of a move: removed over a connection of their own.
    bool RemoveUrlSource(const WString& address, bool folder, uint64_t size) override;
    // Share targets: the login is asked over the job's window, once more
    // after each one the server refuses, until the user cancels (then not
    // again in this job). What is typed stays in the job's session.
    bool AskSmbLogin(const WString& share) override;
    // Moves the login of an "smb://user:password@host/..." destination into
    // the job's session and answers the address without it.
    WString TakeSmbLogin(const WString& address);

private:
    // The server path of an ftp:// target; false when it names no server.
    bool FtpServerPath(const WString& address, std::string& path) const;
    // The answer for an existing file on an FTP target.
    bool AskFtpOverwrite();
    // Puts the question about an existing target and takes its answer.
    void Ask(OverwriteQuestion& question);
    // The job's login parameter, closing its prompt when the job stops.
    CAskLoginPassword& AskLogin();

    FtpConnectionHolder m_ftp;
    // A target server that could not be reached is not tried again.
    bool m_bFtpFailed = false;
    FtpConnectionHolder m_ftpSource;
    // A password that is not known is asked once per server and job.
    CAskLoginPassword m_login;
    FtpDeclinedLogins m_declinedLogins;
    std::set<std::string> m_ftpFolders;
    std::string m_ftpFile;
    bool m_bFtpAppend = false;
    bool m_bOnlyNewer = false;
    IFileOperationProgress* m_pDlg;
    // The job's share connections and the logins typed for them, dropped
    // with the copier (on the job's thread, which made it).
    ScopedSmbSession m_smbSession;
    bool m_bSmbLoginDeclined = false;
};

class CCopyInfo : public IThreadStartInfo, public IRefreshTarget, public ICopyJob
{
public:
    CCopyInfo();
    ~CCopyInfo() override;

    // The progress window of the job; it must be made once.
    IFileOperationProgress* CreateTaskDlg(bool copy, EnumProcessStoper* stop);
    IFileOperationProgress* GetTaskDlg() const { return m_taskDlg.get(); }

    WString GetRefreshTarget() const override { return m_strTo; }
    WString GetSourceRefreshTarget() const override;
    CopyDataI* BeginCopy(ThreadInfo& job, std::vector<WString>& sources,
                         std::vector<WString>& ftpFiles) override;
    void EndCopy(ThreadInfo& job, bool walked) override;

    // The chosen rows, resolved when the command was given.
    SelectionItems m_items;
    std::vector<WString> m_vecPlainPaths;
    // The base source folder (the panel's location).
    WString m_strFrom;
    WString m_strTo;
    int32_t m_nSourceKind = 0;
    int32_t m_nSecurity = 0;
    int32_t m_nExisting = 0;
    CFileFilterInfo m_copyFilter;
    bool m_bFilterActive = false;
    bool m_bCopy = true;
    HWND m_pOwner = nullptr;
    uint64_t m_nJobId = ~uint64_t(0);
    // Totals of the finished job.
    uint64_t m_nCopiedFiles = 0;
    uint64_t m_nCopiedBytes = 0;
    uint64_t m_nFlushMicros = 0;
    // Items the job did not do because of an error (each one said), and the
    // texts of the first of them.
    uint64_t m_nFailures = 0;
    std::vector<WString> m_vecFailures;

private:
    // Ends the count of the totals and waits for it.
    void StopCount();

    std::unique_ptr<IFileOperationProgress> m_taskDlg;
    std::unique_ptr<CopyDataIRedef> m_copier;
    std::vector<WString> m_vecSources;
    // The sources the copy of plain local trees took whole: their special
    // files are still to make.
    std::vector<WString> m_vecTreeSources;
    // The count of the totals for the progress window, run beside the copy.
    std::thread m_counter;
    EnumProcessStoper m_countStop;
};

// The end of a job that failed on some items: "12 files copied; 3 items
// were not copied:" and a line for each of them (what failed, where and
// why), at most maxLines, then how many more the log names.
WString FormatCopyFailures(bool copy, uint64_t copied, uint64_t failures,
                           const std::vector<WString>& texts, size_t maxLines);

// Starts the job over the rows of the blocks (resolved here, on the
// caller's thread) and the request's plain paths; answers the job id.
uint64_t StartCopy(CThreadsManager& jobs, const CopyJobRequest& request, CDataDisplay4Shell& model,
                   const SelectedBlocks& blocks);
// The same for plain paths alone (a drop, a paste, the bench).
uint64_t StartCopyPaths(CThreadsManager& jobs, const CopyJobRequest& request);
