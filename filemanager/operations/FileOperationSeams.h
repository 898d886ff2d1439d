// What the file operations ask the user, and where they show progress. The
// windows (destination dialog, overwrite prompt, progress windows) install
// their forms at start-up; until then, and in headless runs, no destination
// is given (the command does nothing), an existing target is skipped (and
// the log says so) and progress goes to plain counters.
//
// The overwrite prompt is asked from the job's worker thread. A window form
// must answer Cancel when the job is stopped or the program quits while it
// waits, and the user-interface thread never waits for a worker that waits
// for it.
#pragma once

#include "base/OperationProgress.h"
#include "base/Types.h"
#include "filemanager/lists/SelectionBlocks.h"
#include "kestrin/walk/CFileFilterInfo.h"

#include <functional>
#include <memory>
#include <mutex>

class CDataDisplay4Shell;

class EnumProcessStoper;
class IFileOperationProgress;

// The destination dialog's answer.
struct CopyDestination
{
    // In: what is copied, as the dialog names it ("notes.txt", "3 items").
    WString items;
    WString text;
    // 0 "Default", 1 "Copy", 2 "Inherit".
    int32_t security = 0;
    // 0 ask, 1 overwrite, 2 skip, 3 append, 4 "Only newer file(s)".
    int32_t existing = 0;
    CFileFilterInfo filter;
    bool filterActive = false;
};

// The overwrite question for one existing target.
struct OverwriteQuestion
{
    WString target;
    // Size and last-write time of the new and the existing file.
    WString newText;
    WString existingText;
    // In: the current answer and "for all"; out: the button (1 overwrite,
    // 2 skip, 3 append, 5 cancel) and "Remember choice".
    int32_t answer = 0;
    bool forAll = false;
    // True once the job is stopped: an open prompt then answers Cancel.
    std::function<bool()> stopped;
    // The job's progress, whose window owns the prompt (null: none).
    IFileOperationProgress* progress = nullptr;
};

// A job's progress: the counters a progress window reads (items done of
// total, bytes done of the range) and the current source and target. The
// worker writes the strings while a window's timer reads them: they cross
// under a lock and are read by value.
class IFileOperationProgress : public ProgressCounter
{
public:
    void SetText(const WString& text) override
    {
        {
            std::lock_guard lock(m_textLock);
            m_strCurrent = text;
        }
        ProgressCounter::SetText(text);
    }
    using ProgressCounter::SetText;
    virtual void SetCurrentItems(const WString& source, const WString& target)
    {
        SetText(source);
        std::lock_guard lock(m_textLock);
        m_strTarget = target;
    }
    void SetTotalItems(uint64_t count) { m_nTotalItems = count; }
    uint64_t GetTotalItems() const { return m_nTotalItems; }
    void SetDoneItems(uint64_t count) { m_nDoneItems = count; }
    uint64_t GetDoneItems() const { return m_nDoneItems; }
    void SetTotalSize(uint64_t size) { m_nTotalSize = size; }
    uint64_t GetTotalSize() const { return m_nTotalSize; }
    WString GetTarget() const
    {
        std::lock_guard lock(m_textLock);
        return m_strTarget;
    }
    // The current item (the source of a copy).
    WString GetCurrentItem() const
    {
        std::lock_guard lock(m_textLock);
        return m_strCurrent;
    }

private:
    std::atomic<uint64_t> m_nTotalItems{0};
    std::atomic<uint64_t> m_nDoneItems{0};
    std::atomic<uint64_t> m_nTotalSize{0};
    mutable std::mutex m_textLock;
    WString m_strCurrent;
    WString m_strTarget;
};

enum class NameDialogKind
{
    NewFile,
    NewFolder,
    Rename,
};

enum class FileOperationKind
{
    Copy,
    Move,
    Delete,
    Archive,
};

struct FileOperationSeams
{
    // The destination dialog (user-interface thread): false for Cancel.
    std::function<bool(bool copy, const WString& text, CopyDestination& answer)> askDestination;
    // The overwrite prompt (worker thread).
    std::function<void(OverwriteQuestion& question)> askOverwrite;
    // The progress window of a job (user-interface thread, when the job
    // starts) over its owner, the panel that gave the command (null: the
    // main window); the job owns it.
    std::function<std::unique_ptr<IFileOperationProgress>(FileOperationKind kind,
                                                           EnumProcessStoper* stop, HWND owner)>
        createProgress;
    // A message box with OK (errors) or Yes/No (questions); answers the
    // button. Null: errors are logged, questions answered No.
    std::function<int(const WString& text, const WString& caption, unsigned type)> messageBox;
    // The name dialogs of the create and rename commands (user-interface
    // thread): the name in (a preset) and out; false for Cancel.
    std::function<bool(NameDialogKind kind, WString& name)> askName;
    // The change-attributes dialog over a panel's rows; true for OK.
    std::function<bool(CDataDisplay4Shell& model, const SelectedBlocks& blocks)> changeAttributes;
    // Opens a new file in the text editor, ready for typing.
    std::function<void(const WString& path)> openInEditor;
};

void SetFileOperationSeams(const FileOperationSeams& seams);
FileOperationSeams GetFileOperationSeams();

// The forms every caller uses, with the headless defaults behind them.
bool AskCopyDestination(bool copy, const WString& text, CopyDestination& answer);
void AskOverwrite(OverwriteQuestion& question);
std::unique_ptr<IFileOperationProgress> CreateOperationProgress(FileOperationKind kind,
                                                                EnumProcessStoper* stop,
                                                                HWND owner = nullptr);
int ShowOperationMessage(const WString& text, const WString& caption, unsigned type);
// False (Cancel) without a dialog behind the seam.
bool AskItemName(NameDialogKind kind, WString& name);
bool RunChangeAttributesDialog(CDataDisplay4Shell& model, const SelectedBlocks& blocks);
void OpenNewFileInEditor(const WString& path);
