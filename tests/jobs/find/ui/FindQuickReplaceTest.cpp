// Quick Find and Quick Replace over a real text editor on a file made by
// the test: Find Next selects, Replace replaces that selection, Replace All
// then saving gives what sed gives, Bookmark All marks each match once, a
// hex sequence is replaced where Find Next found it, and a window that is
// no viewer is left alone.
#include "jobs/find/ui/FindFileDlg.h"

#include "jobs/find/FindFileLogic.h"
#include "jobs/find/FindFileStyles.h"
#include "tests/viewers/ui/ViewerTestHost.h"
#include "viewers/Bookmarks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <fstream>
#include <sstream>

using namespace findfile;

namespace find_quick_replace_test
{
namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class FindDialogStyleViewer : public ViewerHostTest
{
protected:
    void SetUp() override
    {
        ViewerHostTest::SetUp();
        CProgramOptions::GetInstance().m_nFindFileDlgStyle = 0;
        m_pHost = new CView;
        m_pHost->Create(nullptr, 3);
        m_pDialog = CreateObjectAs<CFindFileDlg>(CRuntimeClass::FromName("CFindFileDlg"));
        ASSERT_NE(m_pDialog, nullptr);
        m_pDialog->setWindowFlags(Qt::Widget);
        ASSERT_TRUE(m_pDialog->Create(m_pHost, 0, nullptr));
        m_pHost->resize(560, 600);
        m_pDialog->setGeometry(m_pHost->rect());
        m_pHost->show();
        m_pDialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pHost));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pDialog->IsResultsExpanded(); }, 30000));
    }
    void TearDown() override
    {
        delete m_pDialog;
        delete m_pHost;
        ViewerHostTest::TearDown();
    }
    template <class T> T* Control(int id) { return m_pDialog->findChild<T*>(QString::number(id)); }
    void Texts(const char* find, const char* replace)
    {
        Control<QComboBox>(IDC_FIND_TEXT)->setEditText(QString::fromUtf8(find));
        Control<QComboBox>(IDC_REPLACE_TEXT)->setEditText(QString::fromUtf8(replace));
    }
    void Hex()
    {
        Control<QCheckBox>(IDC_USE)->setChecked(true);
        Control<QComboBox>(IDC_SYNTAX)->setCurrentIndex(kSyntaxHex);
    }
    void Press(int id)
    {
        QPushButton* button = Control<QPushButton>(id);
        ASSERT_TRUE(button && button->isVisible()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        FlushEvents();
    }
    CViewVarkelViewer* Edit(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(WriteBytes(Path(name), bytes));
        CViewVarkelViewer* view = Open(name, true);
        EXPECT_NE(view, nullptr);
        if (view)
            m_pDialog->SetTargetWindow(view->m_hWnd);
        return view;
    }
    int64_t Selection(CViewVarkelViewer* view)
    {
        return int64_t(view->GetTextView()->SendMessage(TVM_GETSELLENGTH));
    }

    CView* m_pHost = nullptr;
    CFindFileDlg* m_pDialog = nullptr;
};

TEST_F(FindDialogStyleViewer, FindNextReplaceAndReplaceAllGiveWhatSedGives)
{
    const std::string text = "one abc two\nabcabc\nxyz ABC abc\n";
    CViewVarkelViewer* view = Edit("words.txt", text);
    ASSERT_NE(view, nullptr);
    m_pDialog->SetDlgStyle(kStyleQuickReplace);
    Texts("abc", "X");
    Control<QCheckBox>(1178)->setChecked(true); // sed is case-sensitive
    Press(IDC_FIND);
    EXPECT_EQ(view->GetCaretOffset() - Selection(view), 4);
    EXPECT_EQ(Selection(view), 3);
    Press(IDC_REPLACE);
    EXPECT_EQ(view->GetDocumentText().substr(0, 11), u"one X two\na");

    Press(IDC_REPLACE_ALL);
    ASSERT_NE(view->SaveDocument(WPath("words.txt")), 0);
    ASSERT_TRUE(WriteBytes(Path("copy.txt"), text));
    ASSERT_EQ(std::system(("sed -i 's/abc/X/g' '" + Path("copy.txt") + "'").c_str()), 0);
    EXPECT_EQ(ReadAll(Path("words.txt")), ReadAll(Path("copy.txt")));
}

TEST_F(FindDialogStyleViewer, HexSequenceIsReplacedWhereFindNextFoundIt)
{
    // "4142" is the bytes "AB"; read as a wildcard text it would match the
    // literal "4142" at the start instead.
    CViewVarkelViewer* view = Edit("hex.txt", "4142 then AB here\n");
    ASSERT_NE(view, nullptr);
    m_pDialog->SetDlgStyle(kStyleQuickReplace);
    Hex();
    Texts("4142", "zz");
    Press(IDC_FIND);
    EXPECT_EQ(view->GetCaretOffset() - Selection(view), 10);
    EXPECT_EQ(Selection(view), 2);
    Press(IDC_REPLACE);
    EXPECT_EQ(view->GetDocumentText(), u"4142 then zz here\n");
}

TEST_F(FindDialogStyleViewer, BookmarkAllMarksEachHexMatchOnce)
{
    CViewVarkelViewer* view = Edit("marks.txt", "AB..AB\n..AB\nnone\n");
    ASSERT_NE(view, nullptr);
    GetBookmarks().Clear();
    m_pDialog->SetDlgStyle(kStyleQuickFind);
    Hex();
    Texts("4142", "");
    Press(IDC_SKIP_OR_BOOKMARK);
    ASSERT_EQ(GetBookmarks().GetCount(), 3u);
    std::vector<uint64_t> offsets;
    for (size_t i = 0; i < GetBookmarks().GetCount(); ++i)
        offsets.push_back(GetBookmarks().GetAt(i).m_offset);
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (std::vector<uint64_t>{0, 4, 9}));
}

TEST_F(FindDialogStyleViewer, AWindowThatIsNoViewerOrIsGoneIsLeftAlone)
{
    CViewVarkelViewer* view = Edit("keep.txt", "abc abc\n");
    ASSERT_NE(view, nullptr);
    m_pDialog->SetDlgStyle(kStyleQuickReplace);
    Texts("abc", "X");
    // A panel-like window without the find calls.
    CView other;
    other.Create(nullptr, 9);
    m_pDialog->SetTargetWindow(other.m_hWnd);
    Press(IDC_REPLACE_ALL);
    EXPECT_EQ(view->GetDocumentText(), u"abc abc\n");
    // The viewer's window closed while the dialog keeps its handle.
    const HWND gone = view->m_hWnd;
    m_app.CloseAllDocuments(false);
    FlushEvents();
    m_pDialog->SetTargetWindow(gone);
    Press(IDC_REPLACE_ALL);
    Press(IDC_FIND);
    EXPECT_EQ(ReadAll(Path("keep.txt")), "abc abc\n");
}
TEST_F(FindDialogStyleViewer, HugeTextsAndARunawayPatternEndWithoutHarm)
{
    const std::string text = std::string(4000, 'a') + "b\nabc\n";
    CViewVarkelViewer* view = Edit("hostile.txt", text);
    ASSERT_NE(view, nullptr);
    m_pDialog->SetDlgStyle(kStyleQuickReplace);
    // A megabyte to find and to put in: nothing matches, nothing changes.
    const std::string huge(1 << 20, 'q');
    Texts(huge.c_str(), huge.c_str());
    Press(IDC_REPLACE_ALL);
    EXPECT_EQ(view->GetDocumentText().size(), text.size());
    // A pattern that backtracks without end is stopped by the matcher's
    // limits: no match, the text stays.
    Control<QCheckBox>(IDC_USE)->setChecked(true);
    Control<QComboBox>(IDC_SYNTAX)->setCurrentIndex(kSyntaxRegExp);
    Texts("(a+)+$", "X");
    Press(IDC_REPLACE_ALL);
    EXPECT_EQ(view->GetDocumentText().substr(0, 10), u"aaaaaaaaaa");
    // A megabyte replacement of a real match goes in as far as the edit
    // box holds it.
    Control<QCheckBox>(IDC_USE)->setChecked(false);
    Texts("abc", huge.c_str());
    const size_t held = size_t(Control<QComboBox>(IDC_REPLACE_TEXT)->currentText().size());
    ASSERT_GT(held, 30000u);
    Press(IDC_REPLACE_ALL);
    EXPECT_EQ(view->GetDocumentText().size(), text.size() - 3 + held);
}
} // namespace

// Replace All is one edit: one Ctrl+Z in the editor brings back the whole
// text, one Ctrl+Y the whole replacement.
TEST_F(FindDialogStyleViewer, ReplaceAllIsUndoneByOneUndo)
{
    const std::string text = "abc one abc\ntwo abcabc\n";
    CViewVarkelViewer* view = Edit("undo.txt", text);
    ASSERT_NE(view, nullptr);
    m_pDialog->SetDlgStyle(kStyleQuickReplace);
    Texts("abc", "Xy");
    Control<QCheckBox>(1178)->setChecked(true);
    Press(IDC_REPLACE_ALL);
    EXPECT_EQ(view->GetDocumentText(), u"Xy one Xy\ntwo XyXy\n");
    // The keys reach the editor through its window's shortcuts, which may
    // take more than one turn of the event loop on a busy machine.
    const auto textBecomes = [view](const std::u16string& expected)
    { return QTest::qWaitFor([&] { return view->GetDocumentText() == expected; }, 30000); };
    QTest::keyClick(view->GetTextView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(textBecomes(u"abc one abc\ntwo abcabc\n")) << QString::fromStdU16String(view->GetDocumentText()).toStdString();
    QTest::keyClick(view->GetTextView(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(textBecomes(u"Xy one Xy\ntwo XyXy\n")) << QString::fromStdU16String(view->GetDocumentText()).toStdString();
}
} // namespace find_quick_replace_test
