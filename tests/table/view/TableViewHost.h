// The host the table window tests share: an application with the document
// manager, a main window with the program's keys that records the commands
// and notifications the view sends it, and the table template at its place.
// Files live in a private folder; tables open through OpenInTableViewer.
#pragma once

#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "filemanager/lists/ui/ListCtrl4Table.h"
#include "mainframe/ui/AcceleratorShortcuts.h"
#include "mainframe/ui/MsgWithCheckBoxDlg.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/WinApp.h"
#include "table/DataDisplay4Table.h"
#include "table/view/DocVarkelTable.h"
#include "table/view/ViewTableViewer.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableTestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// Gives each test a running application with a main frame, a document manager and a private
// folder, so a table is opened, driven and closed through real windows and messages. SetUp builds
// these in order and TearDown closes the documents before the frame. Tests write bytes with Open,
// act on the returned view, then read the result back with Cell, Titles and the document's own
// state. A modal dialog holds up the command that opened it, so a DialogAnswerer has to exist
// before that command is sent. The frame only records notifications and passes them on to its
// base.
class CTableTestMainFrame : public CMDIFrameWnd
{
public:
    std::vector<UINT> m_notifications;
    // Can hold fewer entries than there are 1160 codes in m_notifications, since one without a
    // payload adds no text.
    std::vector<WString> m_texts; // the text of each 1160

protected:
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header)
        {
            m_notifications.push_back(header->code);
            if (header->code == 1160)
                if (const WString* text = GetNotifyPayload<WString>(const_cast<NMHDR*>(header)))
                    m_texts.push_back(*text);
        }
        return CMDIFrameWnd::OnNotify(wParam, lParam, pResult);
    }
};

inline void FlushEvents()
{
    for (int i = 0; i < 3; ++i)
    {
        // Objects given to deleteLater need this explicit call, because processEvents alone can
        // leave them pending. The rounds repeat since handling one event may post another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Runs the events until the condition holds (for what a thread of the
// program does: the background read, the filter worker); false after 30 s.
inline bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events.
    while (!done())
    {
        if (clock.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Presses a button of the next modal dialog of that object name once it
// shows, after an optional step on it (ticking a box, typing).
class DialogAnswerer
{
public:
    DialogAnswerer(QString objectName, int button, std::function<void(QWidget*)> step = {})
        : m_name(std::move(objectName)), m_button(button), m_step(std::move(step))
    {
        // The timer fires inside the dialog's own event loop, while the sender of the command is
        // still blocked. It is declared last and so destroyed first, which ends the polling before
        // the members Poll uses go away.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    // Stays false when no dialog of that name appeared, which is how a test proves that nothing
    // was asked.
    bool shown = false;
    QString text;

private:
    void Poll()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        // Another dialog, or one not yet visible, is left alone and looked at again at the next
        // tick.
        if (!dialog || !dialog->isVisible() || dialog->objectName() != m_name)
            return;
        // Stopped before the step, whose clicks and keys may run events and would otherwise enter
        // Poll again. One answerer therefore serves one dialog.
        m_timer.stop();
        shown = true;
        if (auto* box = dynamic_cast<CMsgWithCheckBoxDlg*>(dialog))
        {
            // Copied before the step and the click, which may close the dialog. Dialogs of other
            // classes leave text empty.
            text = QString::fromStdU16String(box->m_strText);
            if (m_step)
                m_step(dialog);
            QPushButton* target = box->GetButton(m_button);
            ASSERT_NE(target, nullptr);
            QTest::mouseClick(target, Qt::LeftButton);
            return;
        }
        // Here m_button is not used: the step must close the dialog itself, or the command that
        // opened it does not return.
        if (m_step)
            m_step(dialog);
    }

    QString m_name;
    int m_button;
    std::function<void(QWidget*)> m_step;
    QTimer m_timer;
};

class TableViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The options are shared by the whole process, so widths and delimiters left by an earlier
        // test would change how this one reads its table.
        auto& options = CProgramOptions::GetInstance();
        options.m_mapTableColumnsWidth.clear();
        options.m_strTableDelimiters.clear();
        m_app.m_pDocManager = new CVarkelDocManager;
        m_pMain = new CTableTestMainFrame;
        ASSERT_TRUE(m_pMain->LoadFrame(IDR_MAINFRAME));
        m_pMain->SetTitle(u"Varkel");
        m_app.m_pMainWnd = m_pMain;
        InstallAccelerators(m_pMain, IDR_MAINFRAME);
        m_pMain->resize(900, 600);
        m_pMain->show();
        m_pMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pMain));
        const CRuntimeClass* child = RUNTIME_CLASS(CMDIChildWnd);
        // Every index gets a template so that the table's lands exactly at kTableTemplate.
        for (int i = 0; i < kVarkelTemplateCount; ++i)
        {
            CRuntimeClassRef doc = "CVarkelDoc";
            CRuntimeClassRef view = "CViewNotThereYet";
            if (i == kTableTemplate)
                doc = RUNTIME_CLASS(CDocVarkelTable), view = "CViewTableViewer";
            auto* t = new CMultiDocTemplate(kVarkelDocStringId, doc, child, view);
            t->m_strDocStrings = u"\nTable\n";
            m_app.AddDocTemplate(t);
        }
        m_pDocs = GetVarkelDocManager();
        ASSERT_NE(m_pDocs, nullptr);
    }

    void TearDown() override
    {
        // Asked again after each close, since closing one popup can make the one beneath it
        // active.
        for (QWidget* popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget())
            popup->close();
        for (CDocTemplate* t : m_pDocs->GetTemplates())
            for (CDocument* doc : std::vector<CDocument*>(t->GetDocuments()))
                doc->SetModifiedFlag(false);
        // The marks were cleared first so that closing does not stop to ask about saving.
        m_app.CloseAllDocuments(false);
        if (m_pMain->m_hWnd)
            m_pMain->DestroyWindow();
        // Runs pending deletions while the application and the folder still exist.
        FlushEvents();
    }

    std::string Path(const std::string& name) const { return m_tree.Path(name); }
    WString WPath(const std::string& name) const { return Utf8ToWide(Path(name)); }

    static CViewTableViewer* ViewOf(CDocument* doc)
    {
        // Null for no document, a document without views, or a first view of another class.
        return doc && !doc->GetViews().empty()
                   ? dynamic_cast<CViewTableViewer*>(doc->GetViews().front())
                   : nullptr;
    }

    // Writes the file and opens it; flush: run the events after (the
    // background read of a large file is then usually taken in).
    CViewTableViewer* Open(const std::string& name, const std::string& bytes, bool flush = true)
    {
        EXPECT_TRUE(table_test::WriteBytes(Path(name), bytes));
        return OpenExisting(name, flush);
    }
    CViewTableViewer* OpenExisting(const std::string& name, bool flush = true)
    {
        CDocument* doc = m_pDocs->OpenInTableViewer(WPath(name));
        if (flush)
            FlushEvents();
        CViewTableViewer* view = ViewOf(doc);
        if (view && view->GetTableList())
            view->GetTableList()->GetView()->setFocus();
        return view;
    }

    static std::string Cell(CViewTableViewer* view, uint32_t row, int32_t column)
    {
        // The row is the position shown, mapped through the current order: with "10" and "9"
        // sorted ascending as numbers, row 0 gives "9". The column counts from 0 in the table's
        // own order, whatever the header shows.
        CDataDisplay4Table* table = view->GetTableDisplay();
        return WideToUtf8(table->GetCellText(table->GetItemIndex(row),
                                             CDataDisplay4Table::kFirstColumnId + column));
    }
    static std::vector<std::string> Titles(CViewTableViewer* view)
    {
        std::vector<std::string> titles;
        CHeaderCtrlVrk* header = view->GetTableList()->GetHeader();
        // Walks the header from left to right as displayed, so moved columns change this order but
        // not Cell's.
        for (int visual = 0; visual < header->count(); ++visual)
            titles.push_back(header->model()
                                 ->headerData(header->logicalIndex(visual), Qt::Horizontal)
                                 .toString()
                                 .toStdString());
        return titles;
    }
    void Key(CViewTableViewer* view, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(view->GetTableList()->GetView(), key, mods);
    }

    // Declared before m_app, so the folder is removed only after the application is destroyed.
    TempTree m_tree;
    CWinApp m_app{u"Varkel"};
    CTableTestMainFrame* m_pMain = nullptr;
    CVarkelDocManager* m_pDocs = nullptr;
};
