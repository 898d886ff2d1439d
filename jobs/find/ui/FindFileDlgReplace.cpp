// Replace All across the files of a "Replace in Files" search: the search
// runs first, exactly as Find runs it, and its found files are handed to
// the replace worker (jobs/find/ReplaceInFiles.h) in the order found.
#include "jobs/find/ui/FindFileDlg.h"

#include "base/AnsiCodePage.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/find/FindFileLogic.h"
#include "jobs/find/TextReplacer.h"
#include "jobs/find/ui/ReplaceAllRun.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/FoundRows.h"
#include "kestrin/results/ResultStructure.h"
#include "mainframe/ui/UiText.h"
#include "platform/FileAccess.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

using namespace findfile;

std::string CFindFileDlg::s_replaceUndoParent;

namespace
{
// What "Undo all" may keep of the replaced files' previous bytes.
constexpr uint64_t kUndoCapBytes = uint64_t(256) << 20;

// A folder of the user's own for the previous bytes, made afresh.
std::string NewUndoFolder()
{
    std::string parent = CFindFileDlg::s_replaceUndoParent;
    if (parent.empty())
    {
        parent = GetUserCacheFolder();
        MakeFolder(parent, 0700);
        parent += "/Varkel";
        MakeFolder(parent, 0700);
    }
    static int s_count = 0;
    return parent + "/replace-undo-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count);
}

QString ProgressText(const ReplaceAllRun& run, const std::string& current)
{
    return QStringLiteral("Files done: %1 of %2\nMatches replaced: %3\nCurrent file: %4")
        .arg(run.done.load())
        .arg(run.paths.size())
        .arg(run.matches.load())
        .arg(QString::fromStdU16String(Utf8ToWide(current)));
}
} // namespace

FindReplaceRequest CFindFileDlg::ReplaceRequest() const
{
    return FindReplaceRequest(
        ComboText(m_pFind), ComboText(m_pReplace), m_pMatchCase->isChecked(),
        m_pWholeWord->isChecked(), false, false,
        uint32_t(SearchSyntaxCode(m_pUse->isChecked(), m_pSyntax->currentIndex())), false, 0);
}

std::vector<std::string> CFindFileDlg::FoundPaths()
{
    std::vector<std::string> paths;
    const uint32_t rows = m_pModel->GetItemCount();
    for (uint32_t row = 0; row < rows; ++row)
    {
        const WString path = m_pModel->GetItemPath(m_pModel->GetItemIndex(row));
        // The parent row is no file of the search.
        if (path.empty() || path == u"..")
            continue;
        paths.push_back(WideToUtf8(path));
    }
    return paths;
}

bool CFindFileDlg::ConfirmWideReplace()
{
    const std::vector<WString> wide =
        WideReplaceFolders(ComboText(m_pLookIn), Utf8ToWide(GetHomeFolder()));
    if (wide.empty())
        return true;
    QStringList folders;
    for (const WString& folder : wide)
        folders << QStringLiteral("\"%1\"").arg(QString::fromStdU16String(folder));
    QString types = m_pTypes->currentText().trimmed();
    types = types.isEmpty() ? QStringLiteral("all files")
                            : QStringLiteral("the files of the types \"%1\"").arg(types);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Replace in Files"),
                    QStringLiteral("Replace All will rewrite %1 in %2 and in every folder below "
                                   "it that you can write to.\n\nReplace in all of them?")
                        .arg(types, folders.join(QStringLiteral(", "))),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ReplaceWideConfirm"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CFindFileDlg::StartReplaceInFiles()
{
    if (m_bSearching || m_pReplaceRun)
        return;
    // The files are rewritten on disk: the steps' file is left first.
    EndStepping();
    TextReplacer probe;
    const FindReplaceRequest request = ReplaceRequest();
    if (!probe.Prepare(request))
    {
        ReplaceAllSummary bad;
        bad.badPattern = true;
        AfxMessageBox(FormatReplaceSummary(bad), MB_OK | MB_ICONERROR);
        return;
    }
    if (!ConfirmWideReplace())
        return;
    m_bReplaceAfterSearch = true;
    m_bSearchStopAsked = false;
    // The search lists the files as Find would walk them; whether a file
    // holds a match is decided in its own encoding (the search reads text
    // in one 8-bit page and would miss UTF-16 files and expressions).
    StartFileSearch(true);
    // A search that could not start ends at once.
    if (!m_bSearching)
        m_bReplaceAfterSearch = false;
}

void CFindFileDlg::RunReplaceInFiles()
{
    auto run = std::make_unique<ReplaceAllRun>();
    run->paths = FoundPaths();
    run->options.request = ReplaceRequest();
    // Files that are not UTF-8 are read in the code page the search reads
    // them in.
    run->options.codePage = GetAnsiCodePage();
    run->undo = std::make_unique<ReplaceUndo>(NewUndoFolder(), kUndoCapBytes);

    auto* progress = new QProgressDialog(this);
    progress->setObjectName(QStringLiteral("ReplaceProgress"));
    progress->setWindowTitle(QStringLiteral("Replace in Files"));
    progress->setCancelButtonText(QStringLiteral("Stop"));
    progress->setRange(0, int(std::max<size_t>(run->paths.size(), 1)));
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumWidth(480);
    progress->setLabelText(ProgressText(*run, std::string()));
    ReplaceAllRun* raw = run.get();
    connect(progress, &QProgressDialog::canceled, this, [raw] { raw->stop = true; });
    run->progress = progress;
    run->tick = new QTimer(this);
    run->tick->setInterval(100);
    connect(run->tick, &QTimer::timeout, this, [this] { OnReplaceProgressTick(); });

    run->worker = std::thread(
        [raw]
        {
            raw->summary = ReplaceInFiles(
                raw->paths, raw->options, raw->undo.get(), raw->stop,
                [raw](size_t done, uint64_t matches, const std::string&)
                {
                    raw->matches = matches;
                    raw->done = done;
                },
                [raw](const std::string& path)
                {
                    std::lock_guard lock(raw->currentLock);
                    raw->current = path;
                });
            raw->finished = true;
        });
    m_pReplaceRun = std::move(run);
    m_pReplaceAllButton->setEnabled(false);
    progress->show();
    m_pReplaceRun->tick->start();
}

void CFindFileDlg::OnReplaceProgressTick()
{
    ReplaceAllRun* run = m_pReplaceRun.get();
    if (!run || run->ticking)
        return;
    std::string current;
    {
        std::lock_guard lock(run->currentLock);
        current = run->current;
    }
    // After Stop the window stays away until the summary: a new value
    // would show it again.
    if (!run->stop)
    {
        run->ticking = true;
        run->progress->setValue(int(run->done.load()));
        run->progress->setLabelText(ProgressText(*run, current));
        run->ticking = false;
    }
    if (run->finished)
        FinishReplaceInFiles();
}

void CFindFileDlg::FinishReplaceInFiles()
{
    std::unique_ptr<ReplaceAllRun>& run = m_pReplaceRun;
    run->tick->stop();
    run->tick->deleteLater();
    if (run->worker.joinable())
        run->worker.join();
    run->progress->hide();
    run->progress->deleteLater();
    run->progress = nullptr;
    const ReplaceAllSummary& summary = run->summary;
    ShowChangedFiles(summary.changed);

    QMessageBox box(QMessageBox::Information, QStringLiteral("Replace in Files"),
                    QString::fromStdU16String(FormatReplaceSummary(summary)), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("ReplaceSummary"));
    QPushButton* undoButton = nullptr;
    if (!summary.changed.empty())
    {
        if (run->undo->IsAvailable())
            undoButton = box.addButton(QStringLiteral("Undo all"), QMessageBox::ActionRole);
        else
            box.setInformativeText(QStringLiteral(
                "Undo is not available: the replaced files are larger than it keeps."));
    }
    box.exec();
    if (undoButton && box.clickedButton() == undoButton)
    {
        std::vector<FileReplaceResult> notRestored;
        const size_t restored = run->undo->UndoAll(notRestored);
        WString text = Utf8ToWide(std::to_string(restored)) +
                       (restored == 1 ? u" file put back as it was." : u" files put back as they were.");
        for (const FileReplaceResult& r : notRestored)
            text += u"\n" + Utf8ToWide(r.path) + u": not put back, " + r.reason;
        QMessageBox done(notRestored.empty() ? QMessageBox::Information : QMessageBox::Warning,
                         QStringLiteral("Replace in Files"), QString::fromStdU16String(text),
                         QMessageBox::Ok, this);
        done.setObjectName(QStringLiteral("ReplaceUndone"));
        done.exec();
    }
    // The kept bytes go with the summary.
    run.reset();
    m_pReplaceAllButton->setEnabled(true);
}

void CFindFileDlg::ShowChangedFiles(const std::vector<std::string>& paths)
{
    auto* changed = new ResultStructure;
    changed->SetSearchPaths(ComboText(m_pLookIn));
    SetResult(changed);
    std::vector<FoundRow> rows;
    rows.reserve(paths.size());
    for (const std::string& path : paths)
    {
        const size_t slash = path.rfind('/');
        FoundRow row;
        row.names.push_back(Utf8ToWide(slash == 0 ? std::string("/") : path.substr(0, slash)));
        row.names.push_back(Utf8ToWide(path.substr(slash + 1)));
        rows.push_back(std::move(row));
    }
    FoundRows(*changed).Add(rows);
    m_pModel->ResultGrew();
    m_pList->SetResultDisplayStructure(m_pModel, false);
    OnResultsReady();
    m_pFoundCount->setText(QStringLiteral("Files changed: %1").arg(paths.size()));
}
