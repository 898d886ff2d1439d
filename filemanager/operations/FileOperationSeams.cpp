#include "filemanager/operations/FileOperationSeams.h"

#include "base/ErrorPrompt.h"
#include "base/LogManager.h"

#include <mutex>

namespace
{
std::mutex& SeamsLock()
{
    static std::mutex lock;
    return lock;
}

FileOperationSeams& Seams()
{
    static FileOperationSeams seams;
    return seams;
}
} // namespace

void SetFileOperationSeams(const FileOperationSeams& seams)
{
    std::lock_guard lock(SeamsLock());
    Seams() = seams;
}

FileOperationSeams GetFileOperationSeams()
{
    std::lock_guard lock(SeamsLock());
    return Seams();
}

bool AskCopyDestination(bool copy, const WString& text, CopyDestination& answer)
{
    const auto ask = GetFileOperationSeams().askDestination;
    return ask && ask(copy, text, answer);
}

void AskOverwrite(OverwriteQuestion& question)
{
    const auto ask = GetFileOperationSeams().askOverwrite;
    if (ask)
    {
        ask(question);
        return;
    }
    // Nobody to ask: the existing file stays.
    LogLine(u"Exists, skipped: " + question.target, LOG_INFO);
    question.answer = 2;
}

std::unique_ptr<IFileOperationProgress> CreateOperationProgress(FileOperationKind kind,
                                                                EnumProcessStoper* stop,
                                                                HWND owner)
{
    const auto create = GetFileOperationSeams().createProgress;
    if (create)
        if (auto progress = create(kind, stop, owner))
            return progress;
    return std::make_unique<IFileOperationProgress>();
}

int ShowOperationMessage(const WString& text, const WString& caption, unsigned type)
{
    const auto box = GetFileOperationSeams().messageBox;
    if (box)
        return box(text, caption, type);
    LogLine(caption + u": " + text, LOG_ERROR);
    return GetNonInteractiveAnswer(type);
}

bool AskItemName(NameDialogKind kind, WString& name)
{
    const auto ask = GetFileOperationSeams().askName;
    return ask && ask(kind, name);
}

bool RunChangeAttributesDialog(CDataDisplay4Shell& model, const SelectedBlocks& blocks)
{
    const auto run = GetFileOperationSeams().changeAttributes;
    return run && run(model, blocks);
}

void OpenNewFileInEditor(const WString& path)
{
    if (const auto open = GetFileOperationSeams().openInEditor)
        open(path);
}
