// Replace All across the files of a "Replace in Files" search: the search
// runs first, exactly as Find runs it, and its found files are handed to
// the replace worker (jobs/find/ReplaceInFiles.h) in the order found.
#include "jobs/find/ui/FindFileDlg.h"

#include "app/core/AppStringTable.h"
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
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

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

bool CFindFileDlg::ConfirmWideReplace(const std::vector<WString>& wide)
{
    // Asked once for a folder: the question before the search covers the
    // same folders when the Replace All is about to rewrite.
    std::vector<WString> unasked;
    for (const WString& folder : wide)
        if (std::find(m_vecWideApproved.begin(), m_vecWideApproved.end(), folder) ==
            m_vecWideApproved.end())
            unasked.push_back(folder);
    if (unasked.empty())
        return true;
    QStringList folders;
    for (const WString& folder : unasked)
        folders << QStringLiteral("\"%1\"").arg(QString::fromStdU16String(folder));
    const QString typed = m_pTypes->currentText().trimmed();
    const QString types =
        typed.isEmpty()
            ? Text(u"IDS_REPLACE_WIDE_ALL_FILES", u"all files")
            : Text(u"IDS_REPLACE_WIDE_TYPES", u"the files of the types \"%1\"").arg(typed);
    QMessageBox box(QMessageBox::Warning, Text(u"IDS_REPLACE_IN_FILES", u"Replace in Files"),
                    Text(u"IDS_REPLACE_WIDE_QUESTION",
                               u"Replace All will rewrite %1 in %2 and in every folder below it "
                               u"that you can write to, outside your home folder.\n\n"
                               u"Replace in all of them?")
                        .arg(types, folders.join(QStringLiteral(", "))),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ReplaceWideConfirm"));
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return false;
    m_vecWideApproved.insert(m_vecWideApproved.end(), unasked.begin(), unasked.end());
    return true;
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
    // The folder the search walks is the one the field shows, not a
    // completion the user did not take.
    AcceptLookIn();
    m_vecWideApproved.clear();
    if (!ConfirmWideReplace(
            WideReplaceFolders(ComboText(m_pLookIn), Utf8ToWide(GetHomeFolder()))))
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
    // Whatever led here, nothing outside the home is rewritten unasked:
    // the question goes with the files about to change, not only with the
    // field that usually chose them.
    std::vector<WString> files;
    files.reserve(run->paths.size());
    for (const std::string& path : run->paths)
        files.push_back(Utf8ToWide(path));
    if (!ConfirmWideReplace(
            ReplaceFoldersToAsk(m_strSearchedLookIn, files, Utf8ToWide(GetHomeFolder()))))
        return;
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
            undoButton = box.addButton(Text(u"IDS_REPLACE_UNDO_ALL", u"Undo all"),
                                       QMessageBox::ActionRole);
        else
            box.setInformativeText(QStringLiteral(
                "Undo is not available: the replaced files are larger than it keeps."));
    }
    box.exec();
    if (undoButton && box.clickedButton() == undoButton)
    {
        std::vector<FileReplaceResult> notRestored;
        const size_t restored = UndoReplaceInFiles(*run->undo, notRestored);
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

size_t CFindFileDlg::UndoReplaceInFiles(ReplaceUndo& undo, std::vector<FileReplaceResult>& notRestored)
{
    // Putting many files back takes seconds: a worker does it while the
    // window shows how far it is, with the button that could start it
    // again disabled.
    std::atomic<size_t> done{0};
    std::atomic<size_t> total{0};
    std::atomic<bool> finished{false};
    size_t restored = 0;
    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("ReplaceUndoProgress"));
    progress.setWindowTitle(Text(u"IDS_REPLACE_IN_FILES", u"Replace in Files"));
    progress.setLabelText(Text(u"IDS_REPLACE_UNDOING", u"Putting the files back..."));
    // Files half put back are worse than either state: there is no Stop,
    // and the button that started it shows, disabled, that it works.
    auto* working = new QPushButton(Text(u"IDS_REPLACE_UNDO_ALL", u"Undo all"));
    working->setObjectName(QStringLiteral("UndoAllWorking"));
    working->setEnabled(false);
    progress.setCancelButton(working);
    progress.setRange(0, 0);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumWidth(420);
    m_pReplaceAllButton->setEnabled(false);
    std::thread worker(
        [&]
        {
            restored = undo.UndoAll(notRestored,
                                    [&](size_t through, size_t all)
                                    {
                                        total = all;
                                        done = through;
                                    });
            finished = true;
        });
    QEventLoop wait;
    QTimer tick;
    tick.setInterval(100);
    // A modal progress window runs events while it takes a value: a tick
    // met again inside it does nothing.
    bool ticking = false;
    connect(&tick, &QTimer::timeout, &wait,
            [&]
            {
                if (ticking)
                    return;
                ticking = true;
                if (total.load() > 0)
                {
                    progress.setRange(0, int(total.load()));
                    progress.setValue(int(done.load()));
                }
                ticking = false;
                if (finished)
                    wait.quit();
            });
    progress.show();
    tick.start();
    wait.exec();
    worker.join();
    return restored;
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
    m_countKind = CountKind::Changed;
    OnResultsReady();
    ShowFoundCount();
}
