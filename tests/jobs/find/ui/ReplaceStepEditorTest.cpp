// Replace in Files one match at a time through the real editor windows:
// each file opens in an editor of its own with the match selected, every
// replacement is an edit the editor can undo, and the editor's save keeps
// the file's encoding, byte-order mark and line ends. A file the viewer
// would show through a document filter is edited as its own bytes.
#include "jobs/find/ReplaceStep.h"
#include "jobs/find/ui/ReplaceStepViewer.h"

#include "platform/Utf8.h"
#include "tests/support/Utf16Bytes.h"
#include "tests/viewers/ui/ViewerTestHost.h"

#include <fstream>
#include <sstream>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ReplaceInFilesOptions Options(const std::u16string& find, const std::u16string& with)
{
    ReplaceInFilesOptions o;
    o.request = FindReplaceRequest(find, with, false, false, false, false, FIND_PLAIN_TEXT, false, 0);
    o.codePage = 1252;
    return o;
}

using ReplaceStepEditor = ViewerHostTest;

CViewVarkelViewer* ActiveEditor()
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    return child ? dynamic_cast<CViewVarkelViewer*>(child->GetActiveView()) : nullptr;
}

WString SelectedText(CViewVarkelViewer* view)
{
    WString text;
    view->GetTextView()->SelectionLength(&text);
    return text;
}
} // namespace

TEST_F(ReplaceStepEditor, SavedFilesKeepEncodingMarkAndLineEnds)
{
    const std::u16string before = u"foo Ω\r\nfoo\r\n";
    const std::u16string after = u"бар Ω\r\nбар\r\n";
    const struct
    {
        const char* name;
        std::string bytes, expected;
    } files[] = {
        {"utf8.txt", WideToUtf8(u"foo Ω\nfoo\n"), WideToUtf8(u"бар Ω\nбар\n")},
        {"bom-crlf.txt", "\xEF\xBB\xBF" + WideToUtf8(before), "\xEF\xBB\xBF" + WideToUtf8(after)},
        {"utf16le.txt", Utf16FileBytes(before, false), Utf16FileBytes(after, false)},
        {"utf16be.txt", Utf16FileBytes(before, true), Utf16FileBytes(after, true)},
        {"page.html", WideToUtf8(u"<b>foo</b> Ω\r\n"), WideToUtf8(u"<b>бар</b> Ω\r\n")},
    };
    std::vector<std::string> paths;
    for (const auto& f : files)
    {
        ASSERT_TRUE(WriteBytes(Path(f.name), f.bytes));
        paths.push_back(Path(f.name));
    }
    ReplaceStepSession session(paths, Options(u"foo", u"бар"));
    CReplaceStepViewer viewer;
    StepResult result = session.FindNext(viewer);
    for (int presses = 0; result == StepResult::Selected; ++presses)
    {
        ASSERT_LT(presses, 20);
        FlushEvents();
        CViewVarkelViewer* view = ActiveEditor();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetFilePath(), Utf8ToWide(session.GetCurrentFile()));
        EXPECT_EQ(SelectedText(view), u"foo");
        result = session.Replace(viewer);
    }
    EXPECT_EQ(result, StepResult::EndOfFiles);
    for (const auto& f : files)
        EXPECT_EQ(ReadAll(Path(f.name)), f.expected) << f.name;
    EXPECT_EQ(session.GetSummary().saved.size(), std::size(files));
}

TEST_F(ReplaceStepEditor, AReplacementIsUndoneInTheEditorAndUnsavedFilesStayAsTheyWere)
{
    ASSERT_TRUE(WriteBytes(Path("a.txt"), "foo and foo\n"));
    ReplaceStepSession session({Path("a.txt")}, Options(u"foo", u"bar"));
    session.SetSaveOnMove(false);
    CReplaceStepViewer viewer;
    ASSERT_EQ(session.FindNext(viewer), StepResult::Selected);
    CViewVarkelViewer* view = ActiveEditor();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(session.Replace(viewer), StepResult::Selected);
    EXPECT_EQ(view->GetDocumentText(), u"bar and foo\n");
    EXPECT_EQ(SelectedText(view), u"foo");
    // One undo takes the replacement back.
    ASSERT_EQ(view->GetTextView()->UndoRedo(false), 1);
    EXPECT_EQ(view->GetDocumentText(), u"foo and foo\n");
    ASSERT_EQ(view->GetTextView()->UndoRedo(true), 1);
    // The last match: the file is left unsaved, its edits in the editor.
    view->GetTextView()->SelectRange(8, 11);
    EXPECT_EQ(session.Replace(viewer), StepResult::EndOfFiles);
    EXPECT_EQ(view->GetDocumentText(), u"bar and bar\n");
    EXPECT_EQ(ReadAll(Path("a.txt")), "foo and foo\n");
    ASSERT_EQ(session.GetSummary().unsaved.size(), 1u);
    EXPECT_TRUE(viewer.IsSessionWindow(view->m_hWnd));
}
