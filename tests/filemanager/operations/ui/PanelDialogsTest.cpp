// The create, rename and change-attributes dialogs as the panel's commands
// reach them through the operations' seams: the name histories they share,
// and the attribute boxes over real files listed by the real listing job.
#include "app/core/ProgramOptions.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/ui/ChangeAttributesDlg.h"
#include "filemanager/operations/ui/FileOperationWindows.h"
#include "filemanager/operations/ui/NameDialogs.h"
#include "tests/filemanager/operations/OperationsFixture.h"
#include "tests/filemanager/operations/ui/DialogScript.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <functional>
#include <sys/stat.h>

namespace
{
// Names(0, 3) gives n0, n1, n2, and a count of zero gives an empty list.
std::vector<WString> Names(int from, int count)
{
    std::vector<WString> names;
    for (int i = from; i < from + count; ++i)
        names.push_back(Utf8ToWide("n" + std::to_string(i)));
    return names;
}

// Program options and the operations' seams are shared by the whole process. The fixture copies
// both before a test and puts them back afterwards, so histories written by one test do not reach
// the next.
class PanelDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before InstallFileOperationWindows below. Taken after it, the copy would hold the
        // installed windows and TearDown would leave them in place.
        m_old = GetFileOperationSeams();
        CProgramOptions& options = CProgramOptions::GetInstance();
        m_files = options.m_vecCreateFileList;
        m_folders = options.m_vecCreateFolderList;
        InstallFileOperationWindows();
    }
    void TearDown() override
    {
        // Put back here and not at the end of a test, because a failed ASSERT returns from the
        // test body early while TearDown still runs.
        SetFileOperationSeams(m_old);
        CProgramOptions& options = CProgramOptions::GetInstance();
        options.m_vecCreateFileList = m_files;
        options.m_vecCreateFolderList = m_folders;
    }

    TempTree m_tree;

private:
    FileOperationSeams m_old;
    std::vector<WString> m_files;
    std::vector<WString> m_folders;
};

// Each case fills both histories, arms a script for the dialog, calls AskItemName and then
// compares both lists. Checking the two lists each time also shows when a dialog writes to the one
// it should leave alone.
TEST_F(PanelDialogs, NameDialogsShowAndKeepTheirHistories)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    struct Case
    {
        const char* what;
        NameDialogKind kind;
        std::vector<WString> files;
        std::vector<WString> folders;
        const char* typed; // null: Cancel
        const char* shownFirst;
        std::vector<WString> filesAfter;
        std::vector<WString> foldersAfter;
    };
    // Typing n4 over n0..n5 must give n4 n1 n2 n3 n0 n5. The two entries trade places; a move to
    // the front would give n4 n0 n1 n2 n3 n5 instead.
    std::vector<WString> swapped = Names(0, 6);
    std::swap(swapped[0], swapped[4]);
    // Nineteen old names plus the typed one make the limit of 20, so of the 1000 stored entries n0
    // to n18 stay and n19 to n999 go.
    std::vector<WString> capped = Names(0, 19);
    capped.insert(capped.begin(), u"fresh");
    const Case cases[] = {
        {"the first entry is offered, the fifth swaps with it", NameDialogKind::NewFile,
         Names(0, 6), {}, "n4", "n0", swapped, {}},
        {"an empty history offers nothing", NameDialogKind::NewFolder, {}, {}, "a/b", "",
         {}, {u"a/b"}},
        {"rename shares the file list, not the folder list", NameDialogKind::Rename, {u"f"},
         {u"d"}, "r", "f", {u"r", u"f"}, {u"d"}},
        {"1000 stored entries leave 20 after OK", NameDialogKind::NewFile, Names(0, 1000), {},
         "fresh", "n0", capped, {}},
        {"Cancel leaves the history", NameDialogKind::NewFolder, {}, {u"x"}, nullptr, "x", {},
         {u"x"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        options.m_vecCreateFileList = c.files;
        options.m_vecCreateFolderList = c.folders;
        // The script fills these through references, which stay valid because AskItemName returns
        // only after the dialog has closed. If the script never ran, selectedAll would still be
        // false and the check below would fail.
        QString shown;
        bool selectedAll = false;
        // Armed before AskItemName, since that call blocks in the dialog. The timer behind
        // WhenShown fires inside the dialog's own event loop.
        WhenShown<CNameHistoryDlg>(
            [&](CNameHistoryDlg& dialog)
            {
                QLineEdit* edit = dialog.GetNameCombo()->lineEdit();
                shown = edit->text();
                // Also true when both texts are empty, which is what the empty history needs.
                selectedAll = edit->selectedText() == edit->text();
                if (!c.typed)
                {
                    QTest::keyClick(edit, Qt::Key_Escape);
                    return;
                }
                // Selected again so that the typed keys replace the offered name whatever the
                // selection was; otherwise "r" could end up added to "f".
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromUtf8(c.typed));
                QTest::keyClick(edit, Qt::Key_Return);
            });
        WString name;
        EXPECT_EQ(AskItemName(c.kind, name), c.typed != nullptr);
        EXPECT_EQ(shown, QString::fromUtf8(c.shownFirst));
        EXPECT_TRUE(selectedAll);
        // The name is compared only after OK; what Cancel leaves in it is not laid down here.
        if (c.typed)
        {
            EXPECT_EQ(name, Utf8ToWide(c.typed));
        }
        EXPECT_EQ(options.m_vecCreateFileList, c.filesAfter);
        EXPECT_EQ(options.m_vecCreateFolderList, c.foldersAfter);
    }
}

// Three runs of the dialog over the same two files: OK with the boxes untouched, OK after ticking,
// and Cancel. Each run starts from the modes the one before left on disk, so their order matters.
TEST_F(PanelDialogs, ChangeAttributesShowsMixedBoxesAndKeepsThemOnOk)
{
    RegisterDiskEngine();
    m_tree.Folder("p");
    // Mode 0444 lacks the owner's write bit and 0644 has it, so the pair disagrees on read-only
    // and the box has to show the mixed state.
    m_tree.File("p/ro", "r", 0444);
    m_tree.File("p/rw", "w", 0644);
    ListedFolder listed(m_tree.Path("p"));
    const SelectedBlocks blocks = listed.Blocks({"ro", "rw"});

    // Set Current before any group, then OK without touching the boxes.
    WhenShown<CChangeAttributesDlg>(
        [&](CChangeAttributesDlg& dialog)
        {
            QCheckBox* readOnly = dialog.GetAttributeBox(FILE_ATTRIBUTE_READONLY);
            EXPECT_EQ(readOnly->checkState(), Qt::PartiallyChecked);
            EXPECT_TRUE(readOnly->isEnabled());
            EXPECT_FALSE(dialog.GetAttributeBox(FILE_ATTRIBUTE_HIDDEN)->isEnabled());
            EXPECT_FALSE(dialog.GetTimeBox(1)->isEnabled()) << "Created cannot be set";
            EXPECT_FALSE(dialog.GetSubfoldersBox()->isEnabled()) << "two rows";
            // Remembered so that the click on Set Current can be shown to change neither value
            // while the group is off.
            const QDate before = dialog.GetDate(0)->date();
            const QTime beforeTime = dialog.GetTime(0)->time();
            QTest::mouseClick(dialog.GetSetCurrent(), Qt::LeftButton);
            EXPECT_EQ(dialog.GetDate(0)->date(), before);
            EXPECT_EQ(dialog.GetTime(0)->time(), beforeTime);
            EXPECT_FALSE(dialog.GetDate(0)->isEnabled());
            // Grabbed inside the script, while the dialog is still open; the Return at the end
            // closes it.
            const QImage picture = dialog.grab().toImage();
            SaveTestImage(picture, QStringLiteral("change-attributes"));
            EXPECT_TRUE(ImageHasContent(picture));
            // The picture covers the whole dialog, so the box's corner is mapped into the dialog's
            // coordinates first. A bare background would give a single colour there, hence at
            // least two.
            const QRect box(readOnly->mapTo(&dialog, QPoint(0, 0)), readOnly->size());
            EXPECT_GE(ColoursIn(picture, box).size(), 2u) << "Read only is drawn";
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
    ASSERT_TRUE(RunChangeAttributesDialog(listed.model, blocks));
    // Had OK written one definite value for the mixed box, one of the two files would have changed
    // its write bit.
    struct stat st{};
    ::stat(m_tree.Path("p/ro").c_str(), &st);
    EXPECT_FALSE(st.st_mode & S_IWUSR) << "the read-only file stays read-only";
    ::stat(m_tree.Path("p/rw").c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR) << "the writable file stays writable";

    // A click makes the box two-state; ticked makes both read-only.
    WhenShown<CChangeAttributesDlg>(
        [&](CChangeAttributesDlg& dialog)
        {
            QCheckBox* readOnly = dialog.GetAttributeBox(FILE_ATTRIBUTE_READONLY);
            QTest::mouseClick(readOnly, Qt::LeftButton);
            EXPECT_FALSE(readOnly->isTristate());
            // The test does not fix which state the first click leaves. A two-state box flips on
            // each click, so one more is enough to tick it.
            if (readOnly->checkState() != Qt::Checked)
                QTest::mouseClick(readOnly, Qt::LeftButton);
            EXPECT_EQ(readOnly->checkState(), Qt::Checked);
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
    ASSERT_TRUE(RunChangeAttributesDialog(listed.model, blocks));
    ::stat(m_tree.Path("p/rw").c_str(), &st);
    // Only rw is looked at, because ro was read-only before this run.
    EXPECT_FALSE(st.st_mode & S_IWUSR);

    // Cancel writes nothing.
    ::chmod(m_tree.Path("p/rw").c_str(), 0644);
    // The write bit has just been put back. The box is clicked before Escape so that there is a
    // change to throw away; with an untouched box even OK keeps the modes, and the run would prove
    // nothing.
    WhenShown<CChangeAttributesDlg>(
        [&](CChangeAttributesDlg& dialog)
        {
            QTest::mouseClick(dialog.GetAttributeBox(FILE_ATTRIBUTE_READONLY), Qt::LeftButton);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
    EXPECT_FALSE(RunChangeAttributesDialog(listed.model, blocks));
    ::stat(m_tree.Path("p/rw").c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}
} // namespace
