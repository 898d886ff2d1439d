// The panel's clipboard, drag and drop as a user meets them: copy, cut and
// paste of files between folders through the real clipboard and the real
// copy job, the paths as text, the edit commands reaching a focused edit,
// and drags entering, moving over and dropping onto the list.
#include "tests/filemanager/panel/PanelFixture.h"

#include "filemanager/lists/ui/HeaderCtrlVrk.h"

#include "filemanager/operations/FileOperationSeams.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/ui/UiHelpers.h"
#include "tests/jobs/core/JobFakes.h"
#include "tests/kestrin/AssertCatcher.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <fstream>
#include <type_traits>
#include <iterator>

namespace panel_clipboard_test
{
namespace
{
// Reads files back as raw bytes to judge the copies that paste and drop make through real copy
// jobs. The tests list a folder, select rows by name and send a command or a built event to the
// panel. Where a copy is expected they note the document's job id first and wait for a different
// one; an id that stays the same shows that nothing was started. The clipboard and the operation
// seams are shared by the whole process, so the fixture puts the seams back and each test sets up
// the clipboard content it relies on.
std::string Content(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a missing copy shows up as a
    // mismatch with the expected text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PanelClipboard : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        CThreadsManager::GetInstance().SetWorkerMain(threadCopy, SearcherMain);
        m_old = GetFileOperationSeams();
        FileOperationSeams seams;
        // A question from the copy is answered with cancel, so an unexpected conflict cannot leave
        // the run waiting for a user.
        seams.messageBox = [](const WString&, const WString&, unsigned) { return IDCANCEL; };
        SetFileOperationSeams(seams);
    }
    void TearDown() override
    {
        SetFileOperationSeams(m_old);
        PanelFixture::TearDown();
    }

    // Waits for the job that followed the id noted earlier. The comparison matters because a
    // finished job's id stays in the document: without it, a command that started nothing would
    // pass on the strength of the previous job.
    bool WaitJob(uint64_t before)
    {
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        const uint64_t id = m_doc->m_nJobId;
        if (id == before || id == CThreadsManager::kAnyJob || !jobs.FindJob(id))
            return false;
        return WaitUntil([&] { return jobs.FindJob(id)->IsFinished(); }, 60000);
    }

    void Select(const std::vector<std::string>& names)
    {
        std::vector<uint32_t> rows;
        // The parent entry is taken as row 0 without a lookup; other names are searched in the
        // listing.
        for (const std::string& name : names)
            rows.push_back(name == ".." ? 0u : uint32_t(RowOf(name)));
        // Names may come in any order, so the rows are sorted to hand the blocks over in ascending
        // order. A block's end is exclusive: rows 5 and 3 become {3,4} and {5,6}, and neighbouring
        // rows stay separate blocks.
        std::sort(rows.begin(), rows.end());
        SelectedBlocks blocks;
        for (uint32_t row : rows)
            blocks.push_back({row, row + 1});
        List()->SetSelectedBlocks(blocks);
    }

    // Edit commands go to a focused edit rather than to the files, so the list takes the focus
    // before copy and paste. Pending events are processed to let the activation and focus change
    // take effect before the next command looks at them.
    void FocusList()
    {
        m_frame->activateWindow();
        List()->GetView()->setFocus();
        QApplication::processEvents();
    }

    bool Command(UINT id) { return m_panel->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

    FileOperationSeams m_old;
};

// Names that break careless encoding or parsing: a line break inside a line-based list, a percent
// sign, space and hash that a URI must escape, a leading dash, and the bytes FF FE, which are not
// valid UTF-8.
const std::vector<std::string> kHostile = {"new\nline", "100% #1", "-bad\xFF\xFE"};

TEST_F(PanelClipboard, CopyAndCutThenPasteCopiesByteExactAndSourcesStay)
{
    m_tree.Folder("src");
    m_tree.Folder("to-copy");
    m_tree.Folder("to-cut");
    // The fixture waits for a listing with rows.
    m_tree.File("to-copy/present");
    m_tree.File("to-cut/present");
    for (const std::string& name : kHostile)
        m_tree.File("src/" + name, "data of " + name);
    MakePanel();

    struct Case
    {
        UINT command;
        const char* target;
    };
    for (const Case& c : {Case{57634, "to-copy"}, Case{57635, "to-cut"}})
    {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(ListFolder(m_tree.Path("src")));
        Select(kHostile);
        FocusList();
        ASSERT_TRUE(List()->HasListFocus());
        ASSERT_TRUE(Command(c.command));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat("text/uri-list"));
        // Both passes expect "copy" here, the cut included, which agrees with the sources still
        // being there after the paste.
        EXPECT_TRUE(data->data("x-special/gnome-copied-files").startsWith("copy\n"));

        ASSERT_TRUE(ListFolder(m_tree.Path(c.target)));
        FocusList();
        // The second pass starts with the id of the first pass's finished job, so the id is read
        // anew just before each paste.
        const uint64_t before = m_doc->m_nJobId;
        ASSERT_TRUE(Command(ID_EDIT_PASTE));
        ASSERT_TRUE(WaitJob(before));
        for (const std::string& name : kHostile)
        {
            EXPECT_EQ(Content(m_tree.Path(std::string(c.target) + "/" + name)), "data of " + name);
            EXPECT_TRUE(m_tree.Exists("src/" + name)) << "the source stays";
        }
    }
}

TEST_F(PanelClipboard, TooManyRowsLeaveTheClipboardAndEditsTakeTheirOwnCommands)
{
    m_tree.Folder("d");
    // Numbers from 10000 to 11000 all have five digits, so name order equals number order and the
    // 1001 files occupy consecutive rows from f10000 on.
    for (int i = 0; i < 1001; ++i)
        m_tree.File("d/f" + std::to_string(10000 + i));
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    const uint32_t first = uint32_t(RowOf("f10000"));
    List()->SetSelectedBlocks({{first, first + 1001}});
    FocusList();
    // The marker text would be replaced by any successful copy, so finding it again proves that
    // the clipboard was left alone.
    SetClipboardText(u"kept");
    AssertCatcher asserts;
    ASSERT_TRUE(Command(ID_EDIT_COPY));
    EXPECT_EQ(GetClipboardText(), u"kept");
    EXPECT_TRUE(asserts.Saw(" 0")) << "the refusal is logged";

    // With the filter bar's edit focused, paste goes into that edit.
    m_panel->SetFilterBarVisible(true);
    m_panel->SetViewModeByName(u"Report");
    QLineEdit* edit = List()->GetHeader()->GetFilterEdit(0);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QApplication::processEvents();
    SetClipboardText(u"f1000");
    const uint64_t before = m_doc->m_nJobId;
    ASSERT_TRUE(Command(ID_EDIT_PASTE));
    EXPECT_EQ(edit->text(), "f1000");
    EXPECT_EQ(m_doc->m_nJobId, before) << "no files were pasted";
}

TEST_F(PanelClipboard, CopyPathsJoinsAtMostAHundredPaths)
{
    m_tree.Folder("d");
    for (int i = 0; i < 150; ++i)
        m_tree.File("d/f" + std::to_string(1000 + i));
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    const uint32_t first = uint32_t(RowOf("f1000"));
    List()->SetSelectedBlocks({{first, first + 150}});
    ASSERT_TRUE(Command(ID_EDIT_COPY_PATH));
    const std::string text = WideToUtf8(GetClipboardText());
    // Of the 150 selected rows the first 100 are taken, f1000 to f1099; 100 paths have 99
    // separators between them.
    EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 99);
    EXPECT_EQ(text.substr(0, m_tree.Path("d/f1000;").size()), m_tree.Path("d/f1000;"));
    EXPECT_EQ(text.substr(text.size() - 6), "/f1099") << "no trailing ';'";

    // With the parent row in the selection the result is the listed folder's own path, and f1001
    // adds nothing although it is selected.
    Select({"..", "f1001"});
    ASSERT_TRUE(Command(ID_EDIT_COPY_PATH));
    EXPECT_EQ(WideToUtf8(GetClipboardText()), m_tree.Path("d"));
}

// A drag event of the given kind carrying the data, with the modifiers held.
template <typename Event>
bool Send(QWidget* target, QMimeData& data, Qt::KeyboardModifiers modifiers,
          Qt::DropAction* action = nullptr)
{
    // The lambda is called at once and picks the constructor by type: a drop event takes a
    // floating-point position, the enter and move events an integer one. Because of if constexpr,
    // only the branch that fits the event is compiled.
    Event event = [&]
    {
        if constexpr (std::is_same_v<Event, QDropEvent>)
            return Event(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton,
                         modifiers);
        else
            return Event(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton,
                         modifiers);
    }();
    QApplication::sendEvent(target, &event);
    // The receiver's chosen action is read from the event after delivery, as the handler may have
    // changed it from the proposed one.
    if (action)
        *action = event.dropAction();
    return event.isAccepted();
}

TEST_F(PanelClipboard, DragsOverTheListAndDropsCopyIntoTheFolder)
{
    m_tree.Folder("src");
    m_tree.Folder("dst");
    m_tree.File("dst/present");
    m_tree.File("src/a", "A");
    m_tree.File("src/b", "B");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("dst")));
    // An item view gets its drag events through the viewport, so they are sent there and not to
    // the view itself.
    QWidget* viewport = List()->GetView()->viewport();

    QMimeData none;
    none.setText("just text");
    EXPECT_FALSE(Send<QDragEnterEvent>(viewport, none, Qt::NoModifier)) << "no URLs";

    QMimeData files;
    const std::string uris = "file://" + m_tree.Path("src/a") + "\r\nfile://" +
                             m_tree.Path("src/b") + "\r\n";
    // The list is set as raw bytes with CRLF after each entry, the form in which another program
    // would deliver it.
    files.setData("text/uri-list", QByteArray::fromStdString(uris));
    Qt::DropAction action = Qt::IgnoreAction;
    // Without modifiers the enter answers with a move, while holding Control turns the following
    // move event into a copy.
    EXPECT_TRUE(Send<QDragEnterEvent>(viewport, files, Qt::NoModifier, &action));
    EXPECT_EQ(action, Qt::MoveAction);
    EXPECT_TRUE(Send<QDragMoveEvent>(viewport, files, Qt::ControlModifier, &action));
    EXPECT_EQ(action, Qt::CopyAction);

    const uint64_t before = m_doc->m_nJobId;
    // The drop reports a copy although the enter with the same modifiers showed a move. A drag
    // source may delete its files after a move, so the reported action decides whether they
    // survive.
    EXPECT_TRUE(Send<QDropEvent>(viewport, files, Qt::NoModifier, &action));
    EXPECT_EQ(action, Qt::CopyAction) << "the source hears of a copy";
    ASSERT_TRUE(WaitJob(before));
    EXPECT_EQ(Content(m_tree.Path("dst/a")), "A");
    EXPECT_EQ(Content(m_tree.Path("dst/b")), "B");
    EXPECT_TRUE(m_tree.Exists("src/a"));

    QMimeData web;
    web.setData("text/uri-list", "http://127.0.0.1/x\r\n");
    // The id now belongs to the finished copy, so it is noted again to show that the refused drop
    // starts no further job.
    const uint64_t last = m_doc->m_nJobId;
    EXPECT_FALSE(Send<QDropEvent>(viewport, web, Qt::NoModifier)) << "addresses are no files";
    EXPECT_EQ(m_doc->m_nJobId, last);

    // The panel's own rows dropped on its own folder start nothing.
    ASSERT_TRUE(ListFolder(m_tree.Path("src")));
    EXPECT_FALSE(Send<QDropEvent>(List()->GetView()->viewport(), files, Qt::NoModifier));
}

TEST_F(PanelClipboard, DragStartHandsTheRowsOverAndTooManyStartNone)
{
    m_tree.Folder("d");
    for (int i = 0; i < 1001; ++i)
        m_tree.File("d/f" + std::to_string(10000 + i));
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    std::vector<QByteArray> dragged;
    // The seam stands in for running the drag, which would otherwise wait for a real drop. It
    // copies the URI list out while the drag object is still there, giving one entry per started
    // drag.
    m_panel->Seams().runDrag = [&](QDrag& drag)
    { dragged.push_back(drag.mimeData()->data("text/uri-list")); };
    const int32_t first = RowOf("f10000");
    // A press on a row and a move beyond the drag distance drag that row.
    QWidget* viewport = List()->GetView()->viewport();
    const QRect rect = List()->GetRowRect(first);
    // A row outside the visible area would give no usable rectangle, and the press below would
    // then hit nothing.
    ASSERT_FALSE(rect.isEmpty());
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseMove(viewport, rect.center() + QPoint(40, 40));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rect.center() + QPoint(40, 40));
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0].toStdString(), "file://" + m_tree.Path("d/f10000") + "\r\n");

    // The list's notice with a selection of 1001 rows starts none.
    List()->SetSelectedBlocks({{uint32_t(first), uint32_t(first) + 1001}});
    // The notice stays zeroed for both sends; the rows come from the list's selection, which is
    // why the same notice starts no drag the first time and one the second.
    NMHDR notice{};
    m_panel->SendMessage(WM_NOTIFY, LVN_BEGINDRAG, LPARAM(&notice));
    EXPECT_EQ(dragged.size(), 1u) << "1001 rows start no drag";
    // The exclusive end makes this two rows, f10000 and f10001, and the list of URIs must keep
    // that order.
    List()->SetSelectedBlocks({{uint32_t(first), uint32_t(first) + 2}});
    m_panel->SendMessage(WM_NOTIFY, LVN_BEGINDRAG, LPARAM(&notice));
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(dragged[1].toStdString(), "file://" + m_tree.Path("d/f10000") + "\r\nfile://" +
                                            m_tree.Path("d/f10001") + "\r\n");
}
} // namespace
} // namespace panel_clipboard_test
