// The text viewer window: modes by entry, filter and size, the big-file
// and reload panes clicked as a user would, remembered places, highlight
// words, and the find keys of the main road from a search to its hits.
#include "tests/viewers/ui/ViewerTestHost.h"

#include "viewers/ui/DisplayMessagePanes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <cstdio>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace
{
std::string NumberedLines(int count, const std::vector<std::pair<int, std::string>>& extra)
{
    std::string text;
    char line[64];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(line, sizeof line, "line %04d ", i);
        text += line;
        for (const auto& [at, words] : extra)
            if (at == i)
                text += words;
        text += "\n";
    }
    return text;
}

// Pixels drawn in the highlight colour (red) in the rows of a line.
int RedPixelsOnLine(TextView* view, uint64_t line)
{
    const QImage image = view->viewport()->grab().toImage();
    const int h = view->GetLineHeight();
    // A line scrolled off above gives a negative top and one far below gives a top past the image.
    // The bounds of the loop clip both, so a line out of view counts 0, the same as a visible line
    // without highlights.
    const int top = int(line - view->GetFirstVisibleLine()) * h;
    int red = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), top + h); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 1 or 0. Green and blue must both be low, so a white background
            // and grey edges of letters do not count although their red part may be high.
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    return red;
}

bool LineVisible(TextView* view, uint64_t line)
{
    const uint64_t first = view->GetFirstVisibleLine();
    return line >= first && line < first + uint64_t(view->GetVisibleLines());
}

class ViewerWindowTest : public ViewerHostTest
{
};

TEST_F(ViewerWindowTest, ModesByEntryFilterAndSize)
{
    // The newline at the end of "beta" opens one more, empty line, hence the 3 lines expected
    // below. An empty document still counts as 1 line, which is also what the text view reports in
    // the picture cases.
    ASSERT_TRUE(WriteBytes(Path("plain.txt"), "alpha\nbeta\n"));
    ASSERT_TRUE(WriteBytes(Path("data.nul"), "ignored"));
    ASSERT_TRUE(::mkdir(Path("folder.txt").c_str(), 0700) == 0);
    ASSERT_TRUE(WriteBytes(Path("empty.txt"), ""));
    ASSERT_EQ(::mkfifo(Path("pipe.txt").c_str(), 0600), 0);
    struct Case
    {
        const char* name;
        int mode;
        uint64_t lines;
    } const cases[] = {
        {"plain.txt", kViewerModeText, 3},
        {"data.nul", kViewerModePicture, 1},   // the none filter
        {"folder.txt", kViewerModePicture, 1}, // a folder
        {"empty.txt", kViewerModeText, 1},     // a filter giving zero bytes
    };
    for (const Case& c : cases)
    {
        CViewVarkelViewer* view = Open(c.name);
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_EQ(view->GetMode(), c.mode) << c.name;
        EXPECT_EQ(view->GetTextView()->LineCount(), c.lines) << c.name;
        EXPECT_TRUE(view->IsReadOnly()) << c.name;
    }
    // A FIFO is never opened: a read of it would block. A file that is gone
    // leaves no empty window to type into: the window closes.
    EXPECT_EQ(Open("pipe.txt"), nullptr);
    EXPECT_EQ(Open("missing.txt"), nullptr);
    // The viewer opened directly through the document manager must report edit mode 0 in the text
    // control itself, not just in the view's own read-only flag. The editor below must report a
    // non-zero mode.
    EXPECT_EQ(ViewOf(m_pDocs->OpenInViewer(WPath("plain.txt"), ViewPosition()))
                  ->GetTextView()
                  ->GetEditMode(),
              0u);
    // The editor opens the same file editable.
    CViewVarkelViewer* editor = Open("plain.txt", true);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->IsReadOnly());
    EXPECT_NE(editor->GetTextView()->GetEditMode(), 0u);
}

TEST_F(ViewerWindowTest, SizeLimitAndTheBigFilePane)
{
    // The limit is inclusive: 1000 bytes still open as text, while the 1500000 and 5000 byte files
    // bring up the question.
    CProgramOptions::GetInstance().m_nDisplaySizeInfo = 1000;
    ASSERT_TRUE(WriteBytes(Path("limit.txt"), std::string(1000, 'a')));
    ASSERT_TRUE(WriteBytes(Path("big.txt"), std::string(1500000, 'b')));
    CViewVarkelViewer* exact = Open("limit.txt");
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->GetMode(), kViewerModeText);

    CViewVarkelViewer* view = Open("big.txt");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetMode(), kViewerModeBigFile);
    CDisplayBigFileMessage* pane = view->GetBigFilePane();
    ASSERT_TRUE(pane->isVisible());
    // 1500000 / 1048576 is 1.4305, so the size is shown in units of 1024 * 1024 and cut to two
    // decimals.
    EXPECT_EQ(pane->GetLabel()->text().toStdU16String(),
              u"File size is 1.43 MB. Do you really want to try to open the file?");
    // The document stays empty while the question is open; the 1500000 bytes come in after Yes is
    // clicked.
    EXPECT_EQ(view->GetTextView()->GetDocument().size(), 0u);
    const QImage picture = view->grab().toImage();
    SaveTestImage(picture, QStringLiteral("viewer-big-file-pane"));
    EXPECT_TRUE(ImageHasContent(picture));

    QTest::mouseClick(pane->GetYesButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(view->GetMode(), kViewerModeText);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(view->GetTextView()->GetDocument().size(), 1500000u);

    // No closes the viewer's window.
    ASSERT_TRUE(WriteBytes(Path("big2.txt"), std::string(5000, 'c')));
    CDocument* doc = m_pDocs->OpenInViewer(WPath("big2.txt"), ViewPosition());
    FlushEvents();
    CViewVarkelViewer* again = ViewOf(doc);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetMode(), kViewerModeBigFile);
    // Counted once the new window is open, so that the drop by one can come from the click on No
    // alone. The view and its pane must not be used after that click.
    const size_t windows = m_pMain->GetChildFrames().size();
    QTest::mouseClick(again->GetBigFilePane()->GetNoButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(m_pMain->GetChildFrames().size(), windows - 1);
}

TEST_F(ViewerWindowTest, ChangeOnDiskAsksToReload)
{
    ASSERT_TRUE(WriteBytes(Path("watched.txt"), "first version\n"));
    CViewVarkelViewer* view = Open("watched.txt");
    ASSERT_NE(view, nullptr);
    // The timer handler is called directly, so the test need not wait for a real tick. This first
    // call finds the file unchanged and must not ask.
    view->OnTimer(2);
    EXPECT_EQ(view->GetMode(), kViewerModeText);

    ASSERT_TRUE(WriteBytes(Path("watched.txt"), "second version, longer\n"));
    view->OnTimer(2);
    ASSERT_EQ(view->GetMode(), kViewerModeReload);
    // The same pane serves the second question further down, so this pointer is used again after
    // the first answer has hidden the reload mode.
    CDisplayReloadFileMessage* pane = view->GetReloadPane();
    EXPECT_TRUE(pane->GetLabel()->text().contains(QStringLiteral("'watched.txt'")));
    SaveTestImage(view->grab().toImage(), QStringLiteral("viewer-reload-pane"));
    QTest::mouseClick(pane->GetYesButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(view->GetMode(), kViewerModeText);
    EXPECT_EQ(view->GetDocumentText(), u"second version, longer\n");

    // "Ignore outside modifications": no more questions for this file.
    ASSERT_TRUE(WriteBytes(Path("watched.txt"), "third\n"));
    view->OnTimer(2);
    ASSERT_EQ(view->GetMode(), kViewerModeReload);
    // A check box reacts to clicks on its box and label, not on the empty space to their right. A
    // click in the middle of a wide widget could miss, so this one lands 6 pixels from the left
    // edge at half height.
    QTest::mouseClick(pane->GetIgnoreCheck(), Qt::LeftButton, {},
                      QPoint(6, pane->GetIgnoreCheck()->height() / 2));
    ASSERT_TRUE(pane->GetIgnoreCheck()->isChecked());
    // No keeps the text already loaded. With the box ticked it also stops later questions, which
    // the fourth version then proves: the same timer call leaves the mode at text.
    QTest::mouseClick(pane->GetNoButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(view->GetMode(), kViewerModeText);
    ASSERT_TRUE(WriteBytes(Path("watched.txt"), "fourth, not asked about\n"));
    view->OnTimer(2);
    EXPECT_EQ(view->GetMode(), kViewerModeText);
}

TEST_F(ViewerWindowTest, EscInAPaneAnswersNo)
{
    ASSERT_TRUE(WriteBytes(Path("esc-reload.txt"), "one\n"));
    CViewVarkelViewer* view = Open("esc-reload.txt");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WriteBytes(Path("esc-reload.txt"), "two, not shown\n"));
    view->OnTimer(2);
    ASSERT_EQ(view->GetMode(), kViewerModeReload);
    // The key goes to the Yes button on purpose: Esc must mean No even when the focus is on Yes.
    // The old text "one" staying in the view shows that no reload took place.
    QTest::keyClick(view->GetReloadPane()->GetYesButton(), Qt::Key_Escape);
    FlushEvents();
    EXPECT_EQ(view->GetMode(), kViewerModeText);
    EXPECT_EQ(view->GetDocumentText(), u"one\n");

    // A limit of 10 makes a file of 100 bytes big enough for the question. Here No has no earlier
    // text to go back to, so the window closes and the count drops by one.
    CProgramOptions::GetInstance().m_nDisplaySizeInfo = 10;
    ASSERT_TRUE(WriteBytes(Path("esc-big.txt"), std::string(100, 'z')));
    view = Open("esc-big.txt");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetMode(), kViewerModeBigFile);
    const size_t windows = m_pMain->GetChildFrames().size();
    QTest::keyClick(view->GetBigFilePane()->GetYesButton(), Qt::Key_Escape);
    FlushEvents();
    EXPECT_EQ(m_pMain->GetChildFrames().size(), windows - 1);
}

TEST_F(ViewerWindowTest, PlacesAreStoredOnCloseAndRestoredOnOpen)
{
    ASSERT_TRUE(WriteBytes(Path("long.txt"), NumberedLines(300, {})));
    CViewVarkelViewer* view = Open("long.txt");
    ASSERT_NE(view, nullptr);
    // 272 * 11 is 2992, so offset 3000 is column 8 of that line, far enough down that the view has
    // to scroll.
    view->GoToOffset(3000); // line 272 of lines 11 characters long
    CDocument* doc = view->GetDocument();
    ViewPosition asked;
    static_cast<CDocVarkelViewer*>(doc)->GetViewPosition(asked);
    EXPECT_EQ(asked.caretOffset, 3000);
    EXPECT_GE(asked.firstVisibleOffset, 0);
    // A file shown as text reports -1 for both hex offsets, which tells them apart from a real
    // place at offset 0.
    EXPECT_EQ(asked.hexCaretOffset, -1);
    EXPECT_EQ(asked.hexFirstVisibleOffset, -1);
    // Closing the document is what stores the place, so the options are read after it. The view
    // and doc pointers are dead from here on, and view is set again by the next Open.
    doc->OnCloseDocument();
    FlushEvents();
    ViewPosition stored;
    CProgramOptions::GetInstance().GetViewerPosition(WPath("long.txt"), stored);
    EXPECT_EQ(stored.caretOffset, 3000);

    view = Open("long.txt");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCaretOffset(), 3000);
    EXPECT_EQ(view->GetFirstVisibleOffset(), stored.firstVisibleOffset);
    EXPECT_TRUE(LineVisible(view->GetTextView(), view->GetTextView()->GetCaretLine()));
    view->GetDocument()->OnCloseDocument();
    FlushEvents();

    // A place past the end of a file that shrank goes to its end.
    ASSERT_TRUE(WriteBytes(Path("long.txt"), "short\n"));
    view = Open("long.txt");
    ASSERT_NE(view, nullptr);
    // "short\n" is 6 characters long, so the remembered 3000 is cut down to 6, the position after
    // the last newline.
    EXPECT_EQ(view->GetCaretOffset(), 6);
}

TEST_F(ViewerWindowTest, MainRoadHighlightsTheSearchWordsAndF3WalksTheHits)
{
    // The first argument is the file mask and the second the text searched for. The viewer splits
    // that text at the space into the two highlight words checked below.
    CProgramOptions::GetInstance().SetSearchString(u"*.txt", u"quick fox");
    ASSERT_TRUE(WriteBytes(Path("found.txt"), NumberedLines(400, {{3, "the quick brown fox"},
                                                                  {150, "a quick one"},
                                                                  {390, "quick at the end"}})));
    CViewVarkelViewer* view = Open("found.txt");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetHighlightWords(), (std::vector<WString>{u"quick", u"fox"}));
    TextView* text = view->GetTextView();
    // Runs the event loop for a moment so that the window is painted before its pixels are
    // counted.
    QTest::qWait(20);
    const QImage shown = view->grab().toImage();
    SaveTestImage(shown, QStringLiteral("viewer-highlighted-search-words"));
    EXPECT_GT(RedPixelsOnLine(text, 3), 20);
    EXPECT_EQ(RedPixelsOnLine(text, 2), 0);

    // Stands in for the question asked when the search runs past the end, and counts how often it
    // was shown. The view holds its address, so it must outlive the F3 presses below.
    ScriptedReachStart prompt;
    view->SetReachStartPrompt(&prompt);
    m_pMain->m_findText = u"quick";
    text->setFocus();
    const struct
    {
        uint64_t line;
        int prompts;
    } steps[] = {{3, 0}, {150, 0}, {390, 0}, {3, 1}};
    for (const auto& step : steps)
    {
        QTest::keyClick(text, Qt::Key_F3);
        FlushEvents();
        EXPECT_EQ(text->GetCaretLine(), step.line);
        EXPECT_TRUE(LineVisible(text, step.line)) << step.line;
        EXPECT_GT(text->SendMessage(TVM_GETSELLENGTH), 0);
        EXPECT_EQ(prompt.shown, step.prompts) << step.line;
    }
    SaveTestImage(view->grab().toImage(), QStringLiteral("viewer-f3-wrapped-to-first-hit"));
}

TEST_F(ViewerWindowTest, MainRoadWithCyrillicWords)
{
    CProgramOptions::GetInstance().SetSearchString(u"*.txt", u"быстрая лиса");
    // The file holds UTF-8 bytes while the search words are UTF-16, so highlights and hits appear
    // only if the text is decoded before it is compared.
    ASSERT_TRUE(WriteBytes(Path("cyr.txt"),
                           NumberedLines(300, {{2, "\xd0\xb1\xd1\x8b\xd1\x81\xd1\x82\xd1\x80"
                                                   "\xd0\xb0\xd1\x8f \xd0\xbb\xd0\xb8\xd1\x81"
                                                   "\xd0\xb0"},
                                               {250, "\xd0\xbb\xd0\xb8\xd1\x81\xd0\xb0"}})));
    CViewVarkelViewer* view = Open("cyr.txt");
    ASSERT_NE(view, nullptr);
    TextView* text = view->GetTextView();
    QTest::qWait(20);
    SaveTestImage(view->grab().toImage(), QStringLiteral("viewer-highlighted-cyrillic-words"));
    EXPECT_GT(RedPixelsOnLine(text, 2), 20);

    ScriptedReachStart prompt;
    view->SetReachStartPrompt(&prompt);
    m_pMain->m_findText = u"лиса";
    text->setFocus();
    for (uint64_t line : {uint64_t(2), uint64_t(250), uint64_t(2)})
    {
        QTest::keyClick(text, Qt::Key_F3);
        FlushEvents();
        EXPECT_EQ(text->GetCaretLine(), line);
        EXPECT_TRUE(LineVisible(text, line));
    }
    EXPECT_EQ(prompt.shown, 1);
}

TEST_F(ViewerWindowTest, BookmarkKeysThroughTheAccelerators)
{
    ASSERT_TRUE(WriteBytes(Path("marks.txt"), NumberedLines(50, {})));
    CViewVarkelViewer* view = Open("marks.txt");
    ASSERT_NE(view, nullptr);
    TextView* text = view->GetTextView();
    text->setFocus();
    view->GoToOffset(10 * 10 + 3);
    QTest::keyClick(text, Qt::Key_F2, Qt::ControlModifier);
    FlushEvents();
    ASSERT_EQ(GetBookmarks().GetCount(), 1u);
    EXPECT_EQ(GetBookmarks().GetAt(0).m_offset, 103u);
    EXPECT_EQ(GetBookmarks().GetAt(0).GetPath(), WPath("marks.txt"));
    // Moves the caret away first, so that its return to 103 can come only from F2 jumping to the
    // bookmark.
    view->GoToOffset(0);
    QTest::keyClick(text, Qt::Key_F2);
    FlushEvents();
    EXPECT_EQ(view->GetCaretOffset(), 103);
    // Ctrl+F2 is a toggle. F2 has put the caret back on the marked place, so the same key that set
    // the bookmark now removes it.
    QTest::keyClick(text, Qt::Key_F2, Qt::ControlModifier);
    FlushEvents();
    EXPECT_EQ(GetBookmarks().GetCount(), 0u);
}

TEST_F(ViewerWindowTest, FindKeysHandOverToTheFindDialog)
{
    ASSERT_TRUE(WriteBytes(Path("keys.txt"), "alpha beta gamma\n"));
    CViewVarkelViewer* view = Open("keys.txt");
    ASSERT_NE(view, nullptr);
    TextView* text = view->GetTextView();
    text->setFocus();
    // The caret position is passed by address, so the variable must be alive during the call.
    // Offset 6 is the start of "beta".
    uint64_t at = 6;
    text->SendMessage(TVM_SETCARET, WPARAM(&at));
    text->SendMessage(WM_USER + 19); // select all
    // Lists the codes the main window must receive for a key, in order; the vectors are compared
    // whole, so an extra, missing or swapped code fails. The selection is made once above and has
    // to last through all the cases.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<UINT> codes;
    } cases[] = {
        {Qt::Key_F3, Qt::ShiftModifier, {1164}},
        {Qt::Key_F7, Qt::ShiftModifier, {1162}},
        {Qt::Key_F3, Qt::ControlModifier, {1161}},
        {Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier, {1160, 1164}},
        {Qt::Key_F7, Qt::NoModifier, {1156, 1160, 1165}},
        {Qt::Key_F7, Qt::ControlModifier, {1158, 1160, 1165}},
    };
    for (const auto& c : cases)
    {
        // Both lists grow with every key, so they are emptied before the next one is pressed.
        m_pMain->m_notifications.clear();
        m_pMain->m_texts.clear();
        QTest::keyClick(text, c.key, c.modifiers);
        FlushEvents();
        EXPECT_EQ(m_pMain->m_notifications, c.codes) << c.key << " " << int(c.modifiers);
        // A text handed over with a key must be the whole selection, including the final newline,
        // and not just the word at the caret.
        for (const WString& t : m_pMain->m_texts)
            EXPECT_EQ(t, u"alpha beta gamma\n");
    }
}

TEST_F(ViewerWindowTest, HtmlThroughItsFilterIsCompacted)
{
    // The page mixes runs of spaces and blank lines with bytes that are not valid UTF-8: 0xff and
    // 0xfe never occur in it, and 0xc3 lacks the byte that has to follow. The load must still give
    // text, with tags gone and runs of spaces reduced to one.
    ASSERT_TRUE(WriteBytes(Path("page.html"),
                           "<html><body>\n\n  <p>Hello    world</p>\n\n\n<p>\xff\xfe bad "
                           "bytes \xc3</p></body></html>"));
    CViewVarkelViewer* view = Open("page.html");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetMode(), kViewerModeText);
    const WString text = view->GetDocumentText();
    EXPECT_NE(text.find(u"Hello world"), WString::npos) << WideToUtf8(text);
    EXPECT_EQ(text.find(u"<p>"), WString::npos);
    EXPECT_EQ(text.find(u"  "), WString::npos);
}

TEST_F(ViewerWindowTest, AwkwardNamesAndVanishingFiles)
{
    // A wildcard character, a line break and bytes that are not valid UTF-8. The last name checks
    // that the wide path still leads back to the same file on disk.
    const std::string names[] = {"star*name.txt", "new\nline.txt", "bad\xff\xfe.txt"};
    for (const std::string& name : names)
    {
        ASSERT_TRUE(WriteBytes(Path(name), "content of an awkward name\n"));
        CViewVarkelViewer* view = Open(name);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetMode(), kViewerModeText);
        EXPECT_EQ(view->GetDocumentText(), u"content of an awkward name\n");
        EXPECT_EQ(view->GetFilePath(), WPath(name));
    }
    // Gone between the listing and the load; a folder in place of a file.
    ASSERT_TRUE(WriteBytes(Path("gone.txt"), "soon gone\n"));
    CViewVarkelViewer* view = Open("gone.txt");
    ASSERT_NE(view, nullptr);
    ::unlink(Path("gone.txt").c_str());
    // Loading again into an open view differs from opening a missing file: the view stays usable
    // and its text becomes empty, so it can be loaded once more below.
    view->LoadFile(true, WString(), ViewPosition());
    EXPECT_EQ(view->GetTextView()->GetDocument().size(), 0u);
    ASSERT_EQ(::mkdir(Path("gone.txt").c_str(), 0700), 0);
    view->LoadFile(true, WString(), ViewPosition());
    EXPECT_EQ(view->GetMode(), kViewerModePicture);
}

TEST_F(ViewerWindowTest, AFileWithoutReadPermissionShowsNothing)
{
    // A folder anyone may pass, so the file is found but not read.
    char pattern[] = "/tmp/viewer-perm-XXXXXX";
    // mkdtemp writes the final name into the array it is given, so the pattern must be a writable
    // array and not a pointer to a literal.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    // The file's own bytes cannot be read: told why, the window goes and no
    // empty text is left to type into and save over the file. A filter that
    // reads nothing shows an empty text.
    const struct
    {
        const char* name;
        bool closes;
    } cases[] = {{"secret.txt", true}, {"secret.html", false}};
    for (const auto& [name, closes] : cases)
    {
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(WriteBytes(path, "<p>not for everyone</p>\n"));
        // Mode 0 denies reading even to the owner, which is enough when the test does not run as
        // root. Root passes such checks, hence the change of user below.
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        // As root the file calls of this thread run as nobody.
        const bool root = ::geteuid() == 0;
        // setfsuid returns the previous id, kept here to be restored. On Linux, going from 0 to
        // another id also drops root's right to override file permissions, for this thread alone.
        const int before = root ? ::setfsuid(65534) : 0;
        CDocument* doc = m_pDocs->OpenInViewer(Utf8ToWide(path), ViewPosition());
        FlushEvents();
        // Restored before the clean-up: the folder belongs to root with mode 0755, so nobody could
        // not delete the file in it.
        if (root)
            ::setfsuid(uid_t(before));
        // The document pointer comes back non-null in both cases; whether the window stayed is a
        // separate question, answered by IsOpen.
        ASSERT_NE(doc, nullptr) << name;
        EXPECT_EQ(IsOpen(doc), !closes) << name;
        if (CViewVarkelViewer* view = ViewOf(doc))
        {
            EXPECT_EQ(view->GetMode(), kViewerModeText) << name;
            EXPECT_EQ(view->GetDocumentText(), u"") << name;
        }
        ::unlink(path.c_str());
    }
    ::rmdir(dir.c_str());
}
} // namespace
