// varkel-ui-bench quickreplace FILE WORD TEXT [--rounds R] [--profile-fifo FIFO]
//
// Quick Replace's Replace All of WORD by TEXT (match case, plain text) from
// the find dialog into a text editor holding a copy of FILE, then saved:
// the time from the press of Replace All to the file written, against
// vim -es -c '%s/WORD/TEXT/g' -c wq and sed -i 's/WORD/TEXT/g' on other
// copies in the same run. The three results must be byte-identical (exit 1
// otherwise). FILE itself is not changed. Prints the best round of each and
// the ratios.
//
// --profile-fifo: "enable" is written to FIFO right before the press and
// "disable" right after the replacing, so that
//   perf record --control fifo:FIFO -D -1 -- varkel-ui-bench quickreplace ...
// samples the replacing alone, not the editor's opening.
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/PaneFindDialog.h"
#include "bench/viewers/ViewerBenchHost.h"
#include "jobs/find/FindFileLogic.h"
#include "jobs/find/FindFileStyles.h"
#include "jobs/find/ui/FindFileDlg.h"
#include "platform/Utf8.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "viewers/textview/ui/TextView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kMatchCase = 1178;

// The editor on path with its whole text read and indexed.
CViewVarkelViewer* OpenEditor(QWidget& host, const QString& path)
{
    PrepareBenchViewerFilters();
    auto* view = CreateObjectAs<CViewVarkelViewer>(RUNTIME_CLASS(CViewVarkelEditor));
    view->setParent(&host);
    view->Create(nullptr, AFX_IDW_PANE_FIRST);
    view->resize(host.size());
    view->show();
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_nDisplaySizeInfo = UINT64_MAX; // no size question
    // Each round starts at the top, not where the last round's editor closed.
    options.m_mapViewerPositions.clear();
    view->OpenFile(path.toStdU16String(), true);
    TextDocument& doc = view->GetTextView()->GetDocument();
    while (doc.IsLineIndexWorkerRunning() || doc.IsLineIndexPartial())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
    return view;
}

// A peer's seconds from its start to its end, or -1 when it did not run to
// a normal end.
double PeerSeconds(const QString& program, const QStringList& args)
{
    QProcess peer;
    peer.setStandardInputFile(QProcess::nullDevice());
    peer.setStandardOutputFile(QProcess::nullDevice());
    peer.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    peer.start(program, args);
    if (!peer.waitForFinished(-1) || peer.exitStatus() != QProcess::NormalExit)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

double VimSeconds(const QString& path, const std::string& word, const std::string& text)
{
    return PeerSeconds(QStringLiteral("vim"),
                       {QStringLiteral("-es"), QStringLiteral("-N"), QStringLiteral("-u"),
                        QStringLiteral("NONE"), QStringLiteral("-c"),
                        QString::fromStdString("%s/" + word + "/" + text + "/g"),
                        QStringLiteral("-c"), QStringLiteral("wq"), path});
}

// sed's output is compared after the round: a sed that failed gives no
// replaced copy.
double SedSeconds(const QString& path, const std::string& word, const std::string& text)
{
    return PeerSeconds(
        QStringLiteral("sed"),
        {QStringLiteral("-i"), QString::fromStdString("s/" + word + "/" + text + "/g"), path});
}

// Tells a perf started with --control where the measured part begins and
// ends; nothing without a fifo.
class ProfileControl
{
public:
    explicit ProfileControl(const std::string& path)
    {
        if (!path.empty())
            m_file = std::fopen(path.c_str(), "w");
    }
    ~ProfileControl()
    {
        if (m_file)
            std::fclose(m_file);
    }
    ProfileControl(const ProfileControl&) = delete;
    ProfileControl& operator=(const ProfileControl&) = delete;
    bool Failed(const std::string& path) const { return !path.empty() && !m_file; }
    void Say(const char* command)
    {
        if (!m_file)
            return;
        std::fprintf(m_file, "%s\n", command);
        std::fflush(m_file);
    }

private:
    std::FILE* m_file = nullptr;
};

template <class T> T* Control(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

// Letters and digits only: the word goes into vim's pattern as it stands.
bool PlainWord(const std::string& s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}
} // namespace

int RunQuickReplace(const std::vector<std::string>& args)
{
    std::vector<std::string> plain;
    int rounds = 3;
    std::string profileFifo;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--profile-fifo" && i + 1 < args.size())
            profileFifo = args[++i];
        else
            plain.push_back(args[i]);
    }
    if (plain.size() != 3 || !QFile::exists(QString::fromStdString(plain[0])) ||
        !PlainWord(plain[1]) || !PlainWord(plain[2]))
    {
        std::fprintf(stderr, "usage: varkel-ui-bench quickreplace FILE WORD TEXT [--rounds R] "
                             "[--profile-fifo FIFO]\n"
                             "  (WORD and TEXT of letters and digits)\n");
        return 2;
    }
    const QString source = QString::fromStdString(plain[0]);
    const std::string& word = plain[1];
    const std::string& text = plain[2];
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString ours = work.filePath(QStringLiteral("varkel.txt"));
    const QString peer = work.filePath(QStringLiteral("vim.txt"));
    const QString sedCopy = work.filePath(QStringLiteral("sed.txt"));
    ProfileControl profile(profileFifo);
    if (profile.Failed(profileFifo))
    {
        std::fprintf(stderr, "quickreplace: cannot open %s\n", profileFifo.c_str());
        return 1;
    }

    CWinApp app(u"Varkel");
    CProgramOptions::GetInstance().m_nFindFileDlgStyle = findfile::kStyleQuickReplace;
    CView dialogHost;
    CFindFileDlg* dialog = ShowPaneFindDialog(dialogHost, 560, 600);
    if (!dialog)
        return 1;
    dialog->show();
    QTest::qWait(50); // the dialog's first layout
    dialog->SetDlgStyle(findfile::kStyleQuickReplace);
    Control<QComboBox>(dialog, findfile::IDC_FIND_TEXT)->setEditText(QString::fromStdString(word));
    Control<QComboBox>(dialog, findfile::IDC_REPLACE_TEXT)
        ->setEditText(QString::fromStdString(text));
    Control<QCheckBox>(dialog, kMatchCase)->setChecked(true); // vim's :s is case-sensitive
    QPushButton* replaceAll = Control<QPushButton>(dialog, findfile::IDC_REPLACE_ALL);
    if (!replaceAll || !replaceAll->isVisible())
    {
        std::fprintf(stderr, "quickreplace: the dialog shows no Replace All\n");
        return 1;
    }

    double bestOurs = 1e9, bestVim = 1e9, bestSed = 1e9, bestReplace = 1e9;
    for (int round = 0; round < rounds; ++round)
    {
        QFile::remove(ours);
        QFile::remove(peer);
        QFile::remove(sedCopy);
        if (!QFile::copy(source, ours) || !QFile::copy(source, peer) ||
            !QFile::copy(source, sedCopy))
        {
            std::fprintf(stderr, "quickreplace: cannot copy %s\n", plain[0].c_str());
            return 1;
        }
        // Shown, as a user's editor is: a hidden one has no width, and its
        // word wrap would cut every line after each character.
        QWidget host;
        host.resize(1000, 700);
        host.show();
        if (!QTest::qWaitForWindowExposed(&host))
        {
            std::fprintf(stderr, "quickreplace: the editor's window is not shown\n");
            return 1;
        }
        CViewVarkelViewer* view = OpenEditor(host, ours);
        const uint64_t linesBefore = view->GetTextView()->GetDocument().LineCount();
        dialog->SetTargetWindow(view->m_hWnd);

        QElapsedTimer clock;
        profile.Say("enable");
        clock.start();
        QTest::mouseClick(replaceAll, Qt::LeftButton);
        const double replaced = double(clock.nsecsElapsed()) / 1e9;
        profile.Say("disable");
        const uint64_t linesAfter = view->GetTextView()->GetDocument().LineCount();
        const bool saved = view->SaveDocument(ours.toStdU16String()) != 0;
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        // Where the time goes: the replacing itself, then the save.
        std::printf("quickreplace: round %d: replace all %.3f s, save %.3f s (lines shown %llu, "
                    "after %llu)\n",
                    round + 1, replaced, seconds - replaced,
                    static_cast<unsigned long long>(linesBefore),
                    static_cast<unsigned long long>(linesAfter));
        view->DestroyWindow();
        QApplication::processEvents();
        if (!saved)
        {
            std::fprintf(stderr, "quickreplace: the editor did not save %s\n",
                         ours.toUtf8().constData());
            return 1;
        }
        bestOurs = std::min(bestOurs, seconds);
        bestReplace = std::min(bestReplace, replaced);

        const double vim = VimSeconds(peer, word, text);
        if (vim < 0)
        {
            std::fprintf(stderr, "quickreplace: vim did not run\n");
            return 1;
        }
        bestVim = std::min(bestVim, vim);
        const double sed = SedSeconds(sedCopy, word, text);
        if (sed < 0)
        {
            std::fprintf(stderr, "quickreplace: sed did not run\n");
            return 1;
        }
        bestSed = std::min(bestSed, sed);
        std::printf("quickreplace: round %d: vim -es %.3f s, sed -i %.3f s\n", round + 1, vim, sed);

        QFile a(ours), b(peer), c(sedCopy);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) ||
            !c.open(QIODevice::ReadOnly))
        {
            std::fprintf(stderr, "quickreplace: cannot read the outputs\n");
            return 1;
        }
        const QByteArray written = a.readAll();
        if (written != b.readAll())
        {
            std::fprintf(stderr, "quickreplace: the output differs from vim's\n");
            return 1;
        }
        if (written != c.readAll())
        {
            std::fprintf(stderr, "quickreplace: the output differs from sed's\n");
            return 1;
        }
    }
    std::printf("quickreplace: replace all and save %.3f s (replace all alone %.3f s), "
                "sed -i %.3f s, ratio %.2f\n",
                bestOurs, bestReplace, bestSed, bestOurs / bestSed);
    std::printf("quickreplace: replace all and save %.3f s, vim -es %.3f s, ratio %.2f; "
                "outputs identical\n",
                bestOurs, bestVim, bestOurs / bestVim);
    delete dialog;
    return 0;
}
