// The editable list inside its holder, driven with keys and clicks: the
// maximum, the wrapping arrows, the owner's LBN_SELCHANGE, in-place edits
// and their browse buttons.
#include "jobs/setup/ui/HolderListBox.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <memory>

namespace
{
// Every test gets a fresh holder with its list inside a host window that records the commands it
// receives. The helpers reach everything through the holder, so a test has no list pointer of its
// own to keep valid.
class EditListBoxExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host = std::make_unique<RecordingHost>();
        // The fixture does not delete the holder. Only the host sits in a smart pointer, and the
        // holder is created with that host as its parent.
        m_holder = new CHolderListBox(m_host.get());
        m_holder->resize(300, 300);
        ASSERT_EQ(m_holder->Initialize(u"Defined hot paths:"), 0);
        m_host->show();
        // Synthetic clicks and focus need a window that is really on screen. A fatal failure here
        // also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    }

    CEditListBoxEx& List() { return m_holder->GetEditListBox(); }
    QListWidget* View() { return List().GetList(); }
    // Entries are numbered from zero, so on an empty list the row index equals the number in the
    // text: Fill(4) gives "/path/0" to "/path/3".
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
            List().AddString(u"/path/" + Utf8ToWide(std::to_string(i)));
    }
    QToolButton* Button(const char* name)
    {
        return List().GetToolBar()->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // The LBN_SELCHANGE commands the owner heard.
    size_t SelChanges() const
    {
        // The total runs from SetUp on and is not reset, so expectations are cumulative. Matching
        // the list's handle in lParam as well keeps commands of other controls out.
        size_t n = 0;
        for (const RecordingHost::Command& c : m_host->commands)
            n += c.id == 1001 && c.code == LBN_SELCHANGE && c.lParam == LPARAM(m_holder->GetEditListBox().m_hWnd);
        return n;
    }
    // The closing key decides the outcome: Return stores the text, Escape abandons the edit. A
    // failed assertion leaves this helper only, and the calling test carries on.
    void TypeIntoEditor(const QString& text, Qt::Key key = Qt::Key_Return)
    {
        CEditListItem* editor = List().GetEditor();
        ASSERT_NE(editor, nullptr);
        // Selecting all first makes the typed text replace the old entry instead of being added to
        // it.
        QTest::keyClick(editor->GetEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor->GetEdit(), text);
        QTest::keyClick(editor->GetEdit(), key);
    }

    std::unique_ptr<RecordingHost> m_host;
    CHolderListBox* m_holder = nullptr;
};

TEST_F(EditListBoxExTest, AtTheMaximumANewEntryIsRefusedAndTheSelectedOneStillEdits)
{
    List().m_nMaxItems = 10;
    Fill(10);
    QTest::mouseClick(Button("NewButton"), Qt::LeftButton);
    EXPECT_EQ(List().GetEditor(), nullptr);
    EXPECT_EQ(List().GetCount(), 10);
    // Nothing selected: nothing to edit either.
    List().EditItem(false);
    EXPECT_EQ(List().GetEditor(), nullptr);

    // The double click goes to the viewport because visualItemRect is in viewport coordinates.
    // Editing row 3 in place adds no row, so a full list must still allow it.
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {},
                       View()->visualItemRect(View()->item(3)).center());
    TypeIntoEditor(QStringLiteral("/changed"));
    EXPECT_EQ(List().GetText(3), u"/changed");
    EXPECT_EQ(List().GetCount(), 10);

    // Below the maximum the new button adds what is typed; Escape drops a
    // new entry again.
    List().DeleteString(9);
    // Nine rows are left, so one more fits: it lands at index 9 and brings the count back to 10.
    QTest::mouseClick(Button("NewButton"), Qt::LeftButton);
    TypeIntoEditor(QStringLiteral("/added"));
    EXPECT_EQ(List().GetCount(), 10);
    EXPECT_EQ(List().GetText(9), u"/added");
    List().DeleteString(9);
    QTest::mouseClick(Button("NewButton"), Qt::LeftButton);
    TypeIntoEditor(QStringLiteral("/dropped"), Qt::Key_Escape);
    EXPECT_EQ(List().GetCount(), 9);
}

TEST_F(EditListBoxExTest, ArrowsWrapAroundAndTheOwnerHearsEachSelection)
{
    Fill(4);
    View()->setFocus();
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {},
                      View()->visualItemRect(View()->item(3)).center());
    EXPECT_EQ(List().GetCurSel(), 3);
    EXPECT_EQ(SelChanges(), 1u);
    struct Case
    {
        Qt::Key key;
        int selected;
        size_t heard;
    };
    // Order matters, as each case starts from the row the last one left. Down on row 3 wraps to 0,
    // Up wraps back to 3, and Up again gives 2. Home, End and PageDown move nothing, so the count
    // stays at 4.
    const Case cases[] = {
        {Qt::Key_Down, 0, 2}, {Qt::Key_Up, 3, 3}, {Qt::Key_Up, 2, 4},
        {Qt::Key_Home, 2, 4}, {Qt::Key_End, 2, 4}, {Qt::Key_PageDown, 2, 4},
    };
    for (const Case& c : cases)
    {
        QTest::keyClick(View(), c.key);
        EXPECT_EQ(List().GetCurSel(), c.selected) << c.key;
        EXPECT_EQ(SelChanges(), c.heard) << c.key;
    }
    // The owner is the holder's parent, not the holder.
    EXPECT_EQ(List().GetOwner(), static_cast<CWnd*>(m_host.get()));
    auto* caption = List().GetToolBar()->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Defined hot paths:"));
}

TEST_F(EditListBoxExTest, BrowseButtonsFillTheEditor)
{
    ScriptedFileDialogs dialogs;
    // Browsing may move the process's working folder, so it is put back after each round and later
    // tests start from the same place.
    const std::string startFolder = GetWorkingFolder();
    // The slash and 280 letters make 281 characters, which must reach the folder dialog as its
    // initial path without being cut.
    const WString longFolder = u"/" + WString(280, u'f');
    List().SetListEditStyle(u"Folders: ", LBS_XT_CHOOSEDIR);
    List().AddString(longFolder);
    List().SetCurSel(0);
    // With false the selected row is edited, hence SetCurSel before it; with true, further down,
    // an editor opens for a new entry.
    List().EditItem(false);
    ASSERT_NE(List().GetEditor(), nullptr);
    ASSERT_NE(List().GetEditor()->GetBrowseButton(), nullptr);
    dialogs.Answer(u"/srv/chosen");
    QTest::mouseClick(List().GetEditor()->GetBrowseButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, FileDialogRequest::Folder);
    EXPECT_EQ(dialogs.requests[0].title, u"Select Your Directory");
    EXPECT_EQ(dialogs.requests[0].initial, longFolder);
    // The chosen folder only fills the editor. The list entry changes when Return is pressed.
    QTest::keyClick(List().GetEditor()->GetEdit(), Qt::Key_Return);
    EXPECT_EQ(List().GetText(0), u"/srv/chosen");
    SetWorkingFolder(startFolder);

    // In file mode the dialog's title is the caption given here, whereas the folder dialog has a
    // fixed title.
    List().SetListEditStyle(u"Files: ", LBS_XT_CHOOSEFILE);
    List().SetBrowseFilter(u"All Files (*.*)|*.*||");
    List().EditItem(true);
    dialogs.Answer(u"");
    QTest::mouseClick(List().GetEditor()->GetBrowseButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].kind, FileDialogRequest::Open);
    EXPECT_EQ(dialogs.requests[1].filter, u"All Files (*.*)|*.*||");
    EXPECT_EQ(dialogs.requests[1].title, u"Files: ");
    // Cancelled: the editor keeps what it had, and the new entry stays open.
    ASSERT_NE(List().GetEditor(), nullptr);
    TypeIntoEditor(QStringLiteral("/typed/file"));
    EXPECT_EQ(List().GetStrings(), (std::vector<WString>{u"/srv/chosen", u"/typed/file"}));
    SetWorkingFolder(startFolder);
}
} // namespace
