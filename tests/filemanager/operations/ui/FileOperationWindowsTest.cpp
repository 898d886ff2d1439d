// The destination dialog and the overwrite prompt as the panels and the
// copy job reach them: through the operations' seams, with the windows
// installed, driven with keys and clicks as a user would.
#include "app/core/ProgramOptions.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "filemanager/operations/CopyDialogRules.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/ui/FileCopyDlg.h"
#include "filemanager/operations/ui/FileCopyDlgWarning.h"
#include "filemanager/operations/ui/FileOperationWindows.h"
#include "filemanager/operations/ui/OperationProgressDlg.h"
#include "platform/Utf8.h"
#include "tests/filemanager/operations/ui/DialogScript.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// Checks what the destination dialog and the overwrite prompt write into CopyDestination and
// OverwriteQuestion when they are accepted, cancelled or, for the prompt, stopped by the job.
// Scripts are armed with WhenShown and mostly run inside the blocking AskCopyDestination or
// AskOverwrite call; in the worker test the GUI thread runs its event loop instead, while the
// worker is blocked. The fixture saves and restores the seams, the project history and the saved
// filters, as the tests overwrite these program-wide settings. The label table needs no fixture,
// as it opens no dialog.
WString W(const std::string& text)
{
    return Utf8ToWide(text);
}

class FileOperationWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old = GetFileOperationSeams();
        m_history = CProgramOptions::GetInstance().GetProjectHistory();
        m_filters = CProgramOptions::GetInstance().m_vecFilters;
        InstallFileOperationWindows();
    }
    void TearDown() override
    {
        SetFileOperationSeams(m_old);
        CProgramOptions::GetInstance().ResetProjectHistoryTo(m_history);
        CProgramOptions::GetInstance().m_vecFilters = m_filters;
    }

    TempTree m_tree;

private:
    FileOperationSeams m_old;
    std::vector<WString> m_history;
    std::vector<CFileFilterInfo> m_filters;
};

QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}
} // namespace

TEST_F(FileOperationWindows, DestinationOffersExistingHistoryFoldersAndClearsHistory)
{
    m_tree.Folder("kept");
    const WString kept = W(m_tree.Path("kept"));
    const WString gone = W(m_tree.Path("gone"));
    // Only kept is created. Of the four history entries, gone is missing, the third is two folders
    // joined by a semicolon and the fourth names a .prj path inside kept, so kept alone is
    // offered.
    CProgramOptions::GetInstance().ResetProjectHistoryTo(
        {kept, gone, kept + u";" + W(m_tree.Path("other")), W(m_tree.Path("kept/p.prj"))});
    CopyDestination answer;
    QStringList offered;
    WhenShown<CFileCopyDlg>(
        [&](CFileCopyDlg& dialog)
        {
            offered = Items(dialog.GetDestination());
            // The clear entry empties the history and keeps the text.
            QComboBox* to = dialog.GetDestination();
            to->showPopup();
            // The clear entry is the last row. It is chosen in the popup with Return, as a user
            // would, because setting the combo's index from code does not emit its activated
            // signal.
            to->view()->setCurrentIndex(to->model()->index(to->count() - 1, 0));
            QTest::keyClick(to->view(), Qt::Key_Return);
            EXPECT_EQ(Items(to), QStringList{QStringLiteral("Clear history...")});
            EXPECT_EQ(to->currentText(), QStringLiteral("/start/here"));
            QTest::keyClick(to->lineEdit(), Qt::Key_Return);
        });
    ASSERT_TRUE(AskCopyDestination(true, u"/start/here", answer));
    EXPECT_EQ(offered,
              (QStringList{QString::fromStdU16String(kept), QStringLiteral("Clear history...")}));
    EXPECT_TRUE(CProgramOptions::GetInstance().GetProjectHistory().empty());
    EXPECT_EQ(answer.text, u"/start/here");
}

TEST_F(FileOperationWindows, DestinationAnswersItsChoicesOnOkAndNothingOnCancel)
{
    CFileFilterInfo reports;
    reports.m_strName = u"Reports";
    reports.m_strMask = u"*.rep";
    CProgramOptions::GetInstance().m_vecFilters = {reports};
    struct Case
    {
        const char* mask;
        bool active;
        const char16_t* filterMask;
        size_t savedFilters;
    };
    // An empty mask and a lone > switch the filter off and answer *. After > comes the name of a
    // saved filter, found without regard to case: >reports gives *.rep. An unknown name such as
    // >nosuch is saved as a new filter with the mask *, so two filters are left.
    const Case cases[] = {
        {"", false, u"*", 1},
        {"*.txt;*.md", true, u"*.txt;*.md", 1},
        {">", false, u"*", 1},
        {">reports", true, u"*.rep", 1},
        {">nosuch", true, u"*", 2},
    };
    for (const Case& c : cases)
    {
        // Reset for each row, as a name saved by one row would change the count expected in the
        // next.
        CProgramOptions::GetInstance().m_vecFilters = {reports};
        CopyDestination answer;
        WhenShown<CFileCopyDlg>(
            [&](CFileCopyDlg& dialog)
            {
                EXPECT_EQ(dialog.GetDestination()->currentText(), QStringLiteral("/from/panel"));
                EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy"));
                TypeInto(dialog.GetDestination(), QStringLiteral("/to/there"));
                dialog.GetSecurity()->setCurrentIndex(2);
                dialog.GetExisting()->setCurrentIndex(4);
                TypeInto(dialog.GetMask(), QString::fromUtf8(c.mask));
                QTest::keyClick(dialog.GetMask()->lineEdit(), Qt::Key_Return);
            });
        ASSERT_TRUE(AskCopyDestination(true, u"/from/panel", answer)) << c.mask;
        EXPECT_EQ(answer.text, u"/to/there");
        EXPECT_EQ(answer.security, 2);
        EXPECT_EQ(answer.existing, 4);
        EXPECT_EQ(answer.filterActive, c.active) << c.mask;
        EXPECT_EQ(answer.filter.m_strMask, c.filterMask) << c.mask;
        const auto& saved = CProgramOptions::GetInstance().m_vecFilters;
        ASSERT_EQ(saved.size(), c.savedFilters) << c.mask;
        if (c.savedFilters == 2)
        {
            EXPECT_EQ(saved.back().m_strName, u"nosuch");
            EXPECT_EQ(answer.filter.m_strName, u"nosuch");
        }
    }
    // Esc: no destination, the command does nothing.
    CopyDestination answer;
    // A marker text: Esc must leave the caller's answer as it was, although a new destination has
    // been typed.
    answer.text = u"untouched";
    WhenShown<CFileCopyDlg>(
        [](CFileCopyDlg& dialog)
        {
            TypeInto(dialog.GetDestination(), QStringLiteral("/elsewhere"));
            QTest::keyClick(dialog.GetDestination()->lineEdit(), Qt::Key_Escape);
        });
    EXPECT_FALSE(AskCopyDestination(true, u"/from/panel", answer));
    EXPECT_EQ(answer.text, u"untouched");
}

// DescribeCopiedItems gives the quoted name for one named item and otherwise a count, so 3 with
// last.txt reads 3 items. MakeCopyLabel puts that text in place of x file(s), or of a lone x.
// Without either, the format comes back unchanged, as in Box to:.
TEST(CopyLabel, NamesWhatIsCopiedInTheTableText)
{
    struct Case
    {
        const char16_t* format;
        size_t count;
        const char16_t* name;
        const char16_t* label;
    } const cases[] = {
        {u"Copy x file(s) to:", 1, u"report.txt", u"Copy \"report.txt\" to:"},
        {u"Move x file(s) to:", 3, u"last.txt", u"Move 3 items to:"},
        {u"Copy x file(s) to:", 1, u"", u"Copy 1 item to:"},
        // A translation keeps a lone "x"; an "x" inside a word stays.
        {u"Kopieren x Dateien nach:", 2, u"", u"Kopieren 2 items Dateien nach:"},
        {u"Box to:", 2, u"", u"Box to:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeCopyLabel(c.format, DescribeCopiedItems(c.count, c.name)), WString(c.label))
            << (&c - cases);
}

TEST_F(FileOperationWindows, MoveDialogSaysMoveAndPlacementComesBack)
{
    QString title, label;
    // reopened is filled by a second dialog opened as Copy, while the first is a Move: the size is
    // kept for both.
    QSize resized(620, 300), reopened;
    CopyDestination answer;
    answer.items = DescribeCopiedItems(1, u"name.txt");
    WhenShown<CFileCopyDlg>(
        [&](CFileCopyDlg& dialog)
        {
            title = dialog.windowTitle();
            label = dialog.findChild<QLabel*>(QStringLiteral("1037"))->text();
            dialog.resize(resized);
            // A long pasted name stays whole in the field.
            QLineEdit* edit = dialog.GetDestination()->lineEdit();
            edit->selectAll();
            // Inserted in one step, like a paste; the selection above makes it replace the
            // proposed text.
            edit->insert(QString(5000, QLatin1Char('d')));
            const QImage picture = dialog.grab().toImage();
            SaveTestImage(picture, QStringLiteral("copy-dialog-move"));
            EXPECT_TRUE(RegionDrawn(picture, &dialog, dialog.findChild<QLabel*>("1037")));
            EXPECT_TRUE(RegionDrawn(picture, &dialog, dialog.GetExisting()));
            QTest::keyClick(dialog.GetDestination()->lineEdit(), Qt::Key_Return);
        });
    ASSERT_TRUE(AskCopyDestination(false, u"name.txt", answer));
    EXPECT_EQ(title, QStringLiteral("Move"));
    EXPECT_EQ(label, QStringLiteral("Move \"name.txt\" to:"));
    EXPECT_EQ(answer.text, WString(5000, u'd'));

    // The script reads the size and leaves the dialog open, so WhenShown rejects it and the call
    // returns false.
    WhenShown<CFileCopyDlg>([&](CFileCopyDlg& dialog) { reopened = dialog.size(); });
    EXPECT_FALSE(AskCopyDestination(true, u"x", answer));
    EXPECT_EQ(reopened, resized);
}

TEST_F(FileOperationWindows, PromptButtonsGiveTheirAnswers)
{
    struct Case
    {
        const char* name;
        std::function<void(CFileCopyDlgWarning&)> act;
        int32_t answer;
        bool forAll; // with "Remember choice" checked
    };
    auto click = [](int id)
    { return [id](CFileCopyDlgWarning& d) { QTest::mouseClick(d.GetButton(id), Qt::LeftButton); }; };
    // Keys go to button 4, Overwrite: Return presses it, while Esc closes the prompt with the
    // Cancel answer.
    auto key = [](Qt::Key k) {
        return [k](CFileCopyDlgWarning& d) { QTest::keyClick(d.GetButton(4), k); };
    };
    // Button ids and answers are separate numbers: buttons 4, 5, 6 and 2 answer 1, 2, 3 and 5.
    const Case cases[] = {
        {"Overwrite", click(4), 1, true}, {"Skip", click(5), 2, true},
        {"Append", click(6), 3, true},    {"Cancel", click(2), 5, false},
        {"Enter", key(Qt::Key_Return), 1, true}, {"Esc", key(Qt::Key_Escape), 5, false},
    };
    for (const Case& c : cases)
    {
        OverwriteQuestion question;
        question.target = u"/t/a.txt";
        // No row expects 0, so a prompt that writes no answer fails the check.
        question.answer = 0;
        question.forAll = false;
        WhenShown<CFileCopyDlgWarning>(
            [&](CFileCopyDlgWarning& dialog)
            {
                QCheckBox* remember = dialog.GetRemember();
                // The click aims at the box near the left edge; the middle of a wide check box can
                // lie beyond its text, where a click does nothing.
                QTest::mouseClick(remember, Qt::LeftButton, {},
                                  QPoint(8, remember->height() / 2));
                // A failure leaves just the script. WhenShown then cancels the open prompt, so
                // AskOverwrite still returns.
                ASSERT_TRUE(remember->isChecked());
                c.act(dialog);
            });
        AskOverwrite(question);
        EXPECT_EQ(question.answer, c.answer) << c.name;
        // Cancel leaves the caller's flag even with the box checked.
        EXPECT_EQ(question.forAll, c.forAll) << c.name;
    }
}

TEST_F(FileOperationWindows, PromptShowsBothFilesAndTheTarget)
{
    OverwriteQuestion question;
    // A name that was not UTF-8 on disk arrives with U+FFFD.
    question.target = u"/t/caf\uFFFD.txt";
    question.newText = u"12345 2026/12/15 13:00:00";
    question.existingText = u"99 1978/02/10 13:00:00";
    WhenShown<CFileCopyDlgWarning>(
        [&](CFileCopyDlgWarning& dialog)
        {
            auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("1096"));
            auto* fresh = dialog.findChild<QLabel*>(QStringLiteral("1100"));
            auto* existing = dialog.findChild<QLabel*>(QStringLiteral("1101"));
            // question can be read here because AskOverwrite is still blocked on it; the
            // replacement character must be shown as it is.
            EXPECT_EQ(file->text(), QString::fromStdU16String(question.target));
            EXPECT_EQ(fresh->text(), QStringLiteral("12345 2026/12/15 13:00:00"));
            EXPECT_EQ(existing->text(), QStringLiteral("99 1978/02/10 13:00:00"));
            const QImage picture = dialog.grab().toImage();
            SaveTestImage(picture, QStringLiteral("copy-warning-texts"));
            // The casts give the list one element type, which a braced list of different pointer
            // types would lack.
            for (QWidget* part : {static_cast<QWidget*>(file), static_cast<QWidget*>(fresh),
                                  static_cast<QWidget*>(existing)})
                EXPECT_TRUE(RegionDrawn(picture, &dialog, part));
            QTest::mouseClick(dialog.GetButton(5), Qt::LeftButton);
        });
    AskOverwrite(question);
    EXPECT_EQ(question.answer, 2);
}

TEST_F(FileOperationWindows, ConcurrentWorkerWaitsForTheAnswerAndStopAnswersCancel)
{
    struct Case
    {
        const char* name;
        bool stop; // the job is stopped while the prompt is open
        int32_t answer;
    };
    // In the first round Append answers 3. In the second nobody clicks: setting stopped has to
    // close the prompt with the Cancel answer, 5.
    for (const Case c : {Case{"answered", false, 3}, Case{"stopped", true, 5}})
    {
        std::atomic<bool> stopped{false};
        // Written by the worker and read on this thread, so it has to be atomic.
        std::atomic<bool> done{false};
        OverwriteQuestion question;
        question.target = u"/t/b.txt";
        question.stopped = [&] { return stopped.load(); };
        std::thread worker(
            [&]
            {
                AskOverwrite(question);
                done = true;
            });
        // Armed after the worker starts, which is soon enough: the prompt and the timer both need
        // this thread's event loop, and that first runs in the wait below.
        WhenShown<CFileCopyDlgWarning>(
            [&](CFileCopyDlgWarning& dialog)
            {
                EXPECT_FALSE(done.load()) << c.name;
                if (c.stop)
                {
                    stopped = true;
                    // This wait is the real test of the stop. If the prompt stayed open, WhenShown
                    // would reject it afterwards, and that too could give 5.
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 30000));
                }
                else
                    QTest::mouseClick(dialog.GetButton(6), Qt::LeftButton);
            });
        // The wait runs the event loop that shows the prompt; joining first would deadlock.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000)) << c.name;
        // The answer is a plain field written by the worker, so it is read after the join.
        worker.join();
        EXPECT_EQ(question.answer, c.answer) << c.name;
    }
}

TEST_F(FileOperationWindows, PromptIsOwnedByTheJobsProgressWindow)
{
    // Declared before progress, which takes its address, so it is destroyed after it.
    StopFlag stop;
    COperationProgress progress(ProgressWindowKind::Copy, &stop, nullptr);
    OverwriteQuestion question;
    question.target = u"/t/a";
    question.progress = &progress;
    QWidget* owner = nullptr;
    WhenShown<CFileCopyDlgWarning>(
        [&](CFileCopyDlgWarning& dialog)
        {
            // Noted while the prompt exists; afterwards the pointer is just compared with the
            // progress window.
            owner = dialog.parentWidget();
            QTest::mouseClick(dialog.GetButton(6), Qt::LeftButton);
        });
    AskOverwrite(question);
    EXPECT_EQ(question.answer, 3);
    EXPECT_EQ(owner, progress.GetWindow());
}
