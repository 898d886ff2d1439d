// The archive job (job type 10): packs the rows chosen in a panel into a new
// archive of any format the archive library writes, with a level, a
// password, encrypted names and volumes, reporting bytes, the current item
// and the finished items to its progress window.
//
// The rows are resolved into paths when the job starts (the user-interface
// thread), so a panel re-sorted or refreshed while the job runs cannot change
// what it packs. Selected folders go in with their whole tree, walked without
// following links; names inside the archive are relative to the listed
// folder, and never climb out of the folder an extraction writes into.
//
// The naming rules of the create-archive command and its dialog are here
// too, as functions, so the panel and the dialog only show what they say.
#pragma once

#include "filemanager/lists/SelectionBlocks.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "jobs/core/ThreadStartInfo.h"
#include "sources/archives/ArchiveOperations.h"

#include <functional>
#include <memory>
#include <vector>

class CDataDisplay4Base;
class CDataDisplay4Shell;
class CThreadsManager;
class EnumProcessStoper;
class ThreadInfo;

// Levels of the dialog's methods "Store", "Fastest", "Fast", "Normal",
// "Maximum", "Ultra".
inline constexpr int32_t kArchiveLevels[6] = {0, 1, 3, 5, 7, 9};
// Volumes smaller than this are refused: a typing slip must not make a
// million files.
inline constexpr uint64_t kMinArchiveVolumeSize = 64 * 1024;

// The name the command proposes: one row alone gives its path, the parent
// row (or an empty or ".." path) the listed location, reduced to the last
// name without trailing separators; otherwise the first usable row (row 1
// for a block that starts at the parent row and goes on, else the second
// block's first row); "x" when nothing gives a name. rowPath answers a row's
// path (".." for the parent row).
WString MakeDefaultArchiveName(const SelectedBlocks& blocks,
                               const std::function<WString(uint32_t row)>& rowPath,
                               const WString& location);
WString MakeDefaultArchiveName(const SelectedBlocks& blocks, CDataDisplay4Shell& model);

// The name the dialog shows for a format: a name that already ends in the
// format's extension gets a second one (an archive of an archive), any other
// becomes its file title with the format's extension.
WString ProposeArchiveName(const WString& name, const WString& format);
// After another archiver is chosen: the current text's title with its name.
WString SwitchArchiveName(const WString& current, const WString& format);

// The volume text: trimmed; empty gives -1 (one file); else its first
// blank-separated token as digits with an optional K, M or G. Answers false
// for a token that is not a size, one too large for 63 bits, or one under
// kMinArchiveVolumeSize. parsed gets the token's value either way (0 for
// junk) so the dialog can say what it read.
bool ParseVolumeText(const WString& text, int64_t& volumeSize, uint64_t* parsed = nullptr);

// The formats the library writes, sorted without regard to case; empty
// without the library.
std::vector<WString> GetWritableArchiveFormats();
// Formats whose writer takes a password, and those that also hide names.
bool ArchiveFormatEncrypts(const WString& format);
bool ArchiveFormatEncryptsNames(const WString& format);
// Compressors of one stream (gzip, bzip2, xz): they hold one file.
bool ArchiveFormatIsSingleStream(const WString& format);

// Where the archive goes: an absolute path as it is; a relative one in the
// base folder, or without one beside the first item (never the process's
// current folder). An address, or a path whose archive (or first volume)
// already exists, is refused: the answer is the message to show, empty on
// success.
WString ResolveArchivePath(const WString& typed, const WString& baseFolder,
                           const WString& firstItem, bool volumes, WString& path);

// The name an item gets inside the archive: relative to the base folder when
// it lies below it; the base folder itself by its own name; anything else
// without its leading separators. Never empty for a non-empty path ("/"
// gives an empty name: its contents are named from the root).
WString MakeArchiveItemName(const WString& path, const WString& baseFolder);

// Every item the archive gets for the chosen paths, in order: each path, and
// below a folder its whole tree (entries in listing order), links stored as
// what they point to but never walked into. FIFOs, sockets, devices and
// links that lead nowhere are never opened: they go to `skipped`. False when
// stopped.
bool CollectArchiveSources(const std::vector<WString>& paths, const WString& baseFolder,
                           std::vector<ArchiveSource>& sources, std::vector<WString>& skipped,
                           uint64_t& totalBytes, IStopEnum* stop);

class CArchiveInfo : public IThreadStartInfo, public IRefreshTarget
{
public:
    CArchiveInfo();
    ~CArchiveInfo() override;

    IFileOperationProgress* CreateTaskDlg(EnumProcessStoper* stop);
    IFileOperationProgress* GetTaskDlg() const { return m_taskDlg.get(); }
    WString GetRefreshTarget() const override { return m_strBase; }

    CDataDisplay4Base* m_pModel = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> m_vecBlocks;
    uint64_t m_nJobId = ~uint64_t(0);
    WString m_strArchive;
    WString m_strFormat;
    WString m_strPassword;
    int32_t m_nLevel = 5;
    bool m_bEncryptNames = false;
    // -1 or 0: one file.
    int64_t m_nVolumeSize = -1;
    HWND m_pOwner = nullptr;

    // The chosen rows' paths (the parent row as the listed location), in
    // block order and ascending rows, and the listed folder ("" for results
    // without one).
    std::vector<WString> m_vecPaths;
    WString m_strBase;
    // The archive made (the path of the file, or of its first volume);
    // empty when none was.
    WString m_strMade;

private:
    std::unique_ptr<IFileOperationProgress> m_taskDlg;
};

void ArchiveMain(ThreadInfo* info);

struct ArchiveOptions
{
    WString archive;
    WString format;
    WString password;
    int32_t level = 5;
    bool encryptNames = false;
    int64_t volumeSize = -1;
};

// Starts the job over the rows of the blocks, resolved here on the caller's
// thread; answers the job id. The counting pass follows the settings' total
// progress switch.
uint64_t StartArchive(CThreadsManager& jobs, CDataDisplay4Shell& model, const SelectedBlocks& blocks,
                      const ArchiveOptions& options, HWND owner);
