// varkel-ui-bench table FILE
//
// A CSV file opened in the table window as Shift+F3 opens it (offscreen):
// the milliseconds from the open to the list's first paint, then, once the
// whole file is read, a header-click sort of the second column (text) and
// of the third (unsigned numbers) and a prefix filter "ab" typed into the
// second column's filter, each to its repaint; with a fourth column, a sort
// of it typed floating point. In the same run the peers do the same work on
// the same file: LC_ALL=C sort -s -t, -k2,2, sort -s -t, -k3,3n and
// sort -s -t, -k4,4g, and awk -F, '$2 ~ /^ab/' | wc -l; the ratios are the
// table's time over the peer's.
#include "app/ui/VarkelDocManager.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/viewers/ViewerBenchHost.h"
#include "filemanager/lists/ui/HeaderCtrlVrk.h"
#include "filemanager/lists/ui/ListCtrl4Table.h"
#include "platform/Utf8.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/WinApp.h"
#include "table/DataDisplay4Table.h"
#include "table/view/DocVarkelTable.h"
#include "table/view/ViewTableViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{
double TableMilliseconds(QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

std::string Quoted(const std::string& path)
{
    std::string out = "'";
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The peer's milliseconds for a shell command line, its output dropped.
double TimePeer(const std::string& command)
{
    QElapsedTimer clock;
    clock.start();
    const int status = std::system((command + " > /dev/null").c_str());
    const double ms = TableMilliseconds(clock);
    return status == 0 ? ms : -1.0;
}

void TableReport(const char* what, double ours, double peer)
{
    std::printf("%-22s %10.1f ms   peer %10.1f ms   ratio %.2f\n", what, ours, peer,
                peer > 0 ? ours / peer : 0.0);
}
} // namespace

int RunTable(const std::vector<std::string>& args)
{
    const std::string path = args.empty() ? std::string() : args.front();
    struct stat st = {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        std::fprintf(stderr, "usage: varkel-ui-bench table FILE\n");
        return 2;
    }
    CWinApp app(u"Varkel");
    app.m_pDocManager = new CVarkelDocManager;
    auto* main = new CMDIFrameWnd;
    if (!main->LoadFrame(IDR_MAINFRAME))
        return 1;
    app.m_pMainWnd = main;
    main->resize(1200, 800);
    main->show();
    const CRuntimeClass* child = RUNTIME_CLASS(CMDIChildWnd);
    for (int i = 0; i < kVarkelTemplateCount; ++i)
    {
        CRuntimeClassRef doc = "CVarkelDoc";
        CRuntimeClassRef view = "CViewNotThereYet";
        if (i == kTableTemplate)
            doc = RUNTIME_CLASS(CDocVarkelTable), view = "CViewTableViewer";
        auto* t = new CMultiDocTemplate(kVarkelDocStringId, doc, child, view);
        t->m_strDocStrings = u"\nTable\n";
        app.AddDocTemplate(t);
    }
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    CDocument* doc = GetVarkelDocManager()->OpenInTableViewer(Utf8ToWide(path));
    auto* view = doc && !doc->GetViews().empty()
                     ? dynamic_cast<CViewTableViewer*>(doc->GetViews().front())
                     : nullptr;
    if (!view || !view->GetTableList())
    {
        std::fprintf(stderr, "the table window did not open\n");
        return 1;
    }
    CListCtrl4Table* list = view->GetTableList();
    FirstPaint paint(clock);
    list->GetView()->viewport()->installEventFilter(&paint);
    while (paint.at < 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double firstPaint = double(paint.at) / 1e6;
    std::printf("open to first paint     %10.1f ms   (%u rows shown)\n", firstPaint,
                list->GetItemCount());

    // The rest of the file, read in the background.
    clock.restart();
    // Sleeps between looks, as the filter's wait below does: a loop that
    // spins takes a core from the reader thread.
    while (view->GetTableDisplay() && view->GetTableDisplay()->IsLoading())
    {
        QTest::qWait(5);
        view->OnTimer(1);
    }
    std::printf("whole file read         %10.1f ms   (%u rows)\n", TableMilliseconds(clock),
                list->GetItemCount());

    CHeaderCtrlVrk* header = list->GetHeader();
    if (header->count() < 3)
    {
        std::fprintf(stderr, "the file needs three columns\n");
        return 1;
    }
    const std::string file = Quoted(path);
    clock.restart();
    list->sortByColumn(header->logicalIndex(1));
    list->GetView()->viewport()->repaint();
    const double sortText = TableMilliseconds(clock);
    const double peerText = TimePeer("LC_ALL=C sort -s -t, -k2,2 " + file);
    TableReport("sort text column", sortText, peerText);

    // The third column typed unsigned, as the column settings dialog's OK
    // types it: a column of numbers left as text sorts "10" before "9".
    const int32_t numberColumn = header->GetColumnId(header->logicalIndex(2));
    auto kind = view->GetTableDisplay()->GetColumnMap().find(numberColumn);
    if (kind == view->GetTableDisplay()->GetColumnMap().end())
        return 1;
    kind->second.m_nValueKind = 2;
    clock.restart();
    list->sortByColumn(header->logicalIndex(2));
    list->GetView()->viewport()->repaint();
    const double sortNumber = TableMilliseconds(clock);
    const double peerNumber = TimePeer("LC_ALL=C sort -s -t, -k3,3n " + file);
    TableReport("sort unsigned column", sortNumber, peerNumber);

    // The fourth, when there is one, typed floating point: against sort -g.
    if (header->count() >= 4)
    {
        const int32_t realColumn = header->GetColumnId(header->logicalIndex(3));
        auto real = view->GetTableDisplay()->GetColumnMap().find(realColumn);
        if (real == view->GetTableDisplay()->GetColumnMap().end())
            return 1;
        real->second.m_nValueKind = 3;
        clock.restart();
        list->sortByColumn(header->logicalIndex(3));
        list->GetView()->viewport()->repaint();
        const double sortReal = TableMilliseconds(clock);
        const double peerReal = TimePeer("LC_ALL=C sort -s -t, -k4,4g " + file);
        TableReport("sort floating column", sortReal, peerReal);
    }

    view->SendMessage(WM_COMMAND, ID_VIEW_FILTERBAR);
    QApplication::processEvents();
    CFilterEdit* edit = header->GetFilterEdit(header->logicalIndex(1));
    if (!edit)
        return 1;
    edit->setFocus();
    clock.restart();
    QTest::keyClicks(edit, "ab");
    // Timer 1's tick starts a narrowing filter; the worker's end rebinds.
    view->OnTimer(1);
    // Waits for the worker's messages, sleeping between looks as the
    // program's timer does: a loop that spins takes a core from the worker
    // (processEvents with a time limit does not wait for events).
    while (view->GetFilterRunner().IsJobRecorded() || view->GetFilterRunner().IsRestartPending())
    {
        QTest::qWait(5);
        view->OnTimer(1);
    }
    list->GetView()->viewport()->repaint();
    const double filter = TableMilliseconds(clock);
    const double peerFilter = TimePeer("awk -F, '$2 ~ /^ab/' " + file + " | wc -l");
    TableReport("prefix filter", filter, peerFilter);
    std::printf("rows kept by the filter %u\n", list->GetItemCount());

    doc->SetModifiedFlag(false);
    app.CloseAllDocuments(false);
    main->DestroyWindow();
    return 0;
}
