// The archive and content-copy dialogs as the panel commands reach them:
// through the commands' seams with the windows installed, driven with keys
// and clicks as a user would.
#include "filemanager/controls/XTPErrComboBox.h"
#include "filemanager/operations/ArchiveCommands.h"
#include "filemanager/operations/ui/AddFilesToArchive.h"
#include "filemanager/operations/ui/ArchiveWindows.h"
#include "filemanager/operations/ui/FileContentCopyDlg.h"
#include "platform/Utf8.h"
#include "sources/archives/CCodecs.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/filemanager/operations/ui/DialogScript.h"
#include "tests/support/TempTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{

// Checks the answers that two modal dialogs hand back to their callers, and the thread on which a
// worker's message box appears. A dialog test first arms WhenShown with a script and then calls
// the seam; the call blocks in the dialog while the script checks and drives it, and the test
// reads the filled answer once the call returns. The fixture keeps the seams found at the start
// and puts them back after each test, because they are global.
class ArchiveDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old = GetArchiveCommandSeams();
        InstallArchiveOperationWindows();
    }
    void TearDown() override { SetArchiveCommandSeams(m_old); }

    TempTree m_tree;

private:
    ArchiveCommandSeams m_old;
};
} // namespace

TEST_F(ArchiveDialogs, ArchiveDialogProposesNamesAndRefusesTinyVolumes)
{
    if (!GetCodecs())
        GTEST_SKIP() << "no 7-Zip library";
    ArchiveOptions answer;
    bool stayedOpen = false;
    // Armed before the seam is called, because askArchive does not return until the dialog closes.
    // The script runs inside that call, so the locals it captures by reference are still alive.
    WhenShown<CAddFilesToArchive>(
        [&](CAddFilesToArchive& dialog)
        {
            EXPECT_EQ(dialog.GetLabel()->text(), QStringLiteral("Add to 7z archive:"));
            EXPECT_EQ(dialog.GetNameCombo()->currentText(), QStringLiteral("photos.7z"));
            EXPECT_EQ(dialog.GetMethods()->currentText(), QStringLiteral("Normal"));
            EXPECT_TRUE(dialog.GetPassword()->isEnabled());
            EXPECT_TRUE(dialog.GetEncryptNames()->isEnabled());
            const QImage picture = dialog.grab().toImage();
            SaveTestImage(picture, QStringLiteral("add-to-archive"));
            EXPECT_TRUE(ImageHasContent(picture));
            EXPECT_TRUE(RegionDrawn(picture, &dialog, dialog.GetLabel()));
            EXPECT_TRUE(RegionDrawn(picture, &dialog, dialog.GetNameCombo()));

            // Another archiver: label, name and what can be encrypted follow.
            QComboBox* archivers = dialog.GetArchivers();
            archivers->setCurrentIndex(archivers->findText(QStringLiteral("zip")));
            EXPECT_EQ(dialog.GetLabel()->text(), QStringLiteral("Add to zip archive:"));
            EXPECT_EQ(dialog.GetNameCombo()->currentText(), QStringLiteral("photos.zip"));
            EXPECT_TRUE(dialog.GetPassword()->isEnabled());
            // Zip takes a password but cannot hide the names; tar, below, takes no password at
            // all.
            EXPECT_FALSE(dialog.GetEncryptNames()->isEnabled());
            archivers->setCurrentIndex(archivers->findText(QStringLiteral("tar")));
            EXPECT_EQ(dialog.GetNameCombo()->currentText(), QStringLiteral("photos.tar"));
            EXPECT_FALSE(dialog.GetPassword()->isEnabled());

            dialog.GetMethods()->setCurrentIndex(5);
            // 10K is 10240 bytes, too small for a volume: Return must leave the dialog open. The
            // result is kept in a local here because the next Return closes the dialog.
            TypeInto(dialog.GetVolumes(), QStringLiteral(" 10K "));
            QTest::keyClick(dialog.GetVolumes()->lineEdit(), Qt::Key_Return);
            stayedOpen = dialog.isVisible();
            // The text after the size is ignored: 700M gives 700 * 1024 * 1024 = 734003200 bytes,
            // the volume size expected at the end.
            TypeInto(dialog.GetVolumes(), QStringLiteral("700M - CD"));
            QTest::keyClick(dialog.GetVolumes()->lineEdit(), Qt::Key_Return);
        });
    // False would mean a cancelled dialog. If the last Return were refused as well, WhenShown
    // would reject the open dialog and the test would fail here instead of hanging.
    ASSERT_TRUE(GetArchiveCommandSeams().askArchive(u"photos", answer));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(WideToUtf8(answer.archive), "photos.tar");
    EXPECT_EQ(WideToUtf8(answer.format), "tar");
    // Entry 5 of the method list stands for level 9; the index itself is not the answer.
    EXPECT_EQ(answer.level, 9);
    EXPECT_TRUE(answer.password.empty());
    EXPECT_EQ(answer.volumeSize, 734003200);
}

TEST_F(ArchiveDialogs, ArchiveDialogPasswordAndEncryptedNames)
{
    if (!GetCodecs())
        GTEST_SKIP() << "no 7-Zip library";
    ArchiveOptions answer;
    WhenShown<CAddFilesToArchive>(
        [&](CAddFilesToArchive& dialog)
        {
            // An archive of an archive gets a second extension.
            EXPECT_EQ(dialog.GetNameCombo()->currentText(), QStringLiteral("old.7z.7z"));
            QTest::keyClicks(dialog.GetPassword(), QStringLiteral("s3cret"));
            QTest::mouseClick(dialog.GetEncryptNames(), Qt::LeftButton);
            QTest::keyClick(dialog.GetPassword(), Qt::Key_Return);
        });
    ASSERT_TRUE(GetArchiveCommandSeams().askArchive(u"old.7z", answer));
    EXPECT_EQ(WideToUtf8(answer.password), "s3cret");
    EXPECT_TRUE(answer.encryptNames);
    // -1 means no splitting: the volume field was left as it opened.
    EXPECT_EQ(answer.volumeSize, -1);
}

TEST_F(ArchiveDialogs, ContentCopyDialogRulesAndNumberBases)
{
    m_tree.Folder("from");
    m_tree.Folder("to");
    m_tree.File("from/src.bin", "0123456789");
    const WString fromFolder = Utf8ToWide(m_tree.Path("from"));
    const WString toFolder = Utf8ToWide(m_tree.Path("to"));
    ContentCopyRequest request;
    request.from = u"src.bin";
    WhenShown<CFileContentCopyDlg>(
        [&](CFileContentCopyDlg& dialog)
        {
            EXPECT_EQ(dialog.GetFrom()->currentText(), QStringLiteral("src.bin"));
            EXPECT_TRUE(dialog.GetResultCheck()->isChecked());
            EXPECT_TRUE(dialog.GetResult()->isEnabled());
            // Decimal typed, then shown in hexadecimal by the base button.
            QLineEdit* offset = dialog.GetNumberEdit(0);
            offset->selectAll();
            QTest::keyClicks(offset, QStringLiteral("255"));
            QTest::mouseClick(dialog.GetBaseButton(0), Qt::LeftButton);
            // 255 is ff in hexadecimal. Only the end is compared, so leading zeros are allowed.
            EXPECT_TRUE(offset->text().endsWith(QStringLiteral("ff"), Qt::CaseInsensitive))
                << offset->text().toStdString();
            EXPECT_NE(dialog.GetBaseButton(0)->text(), QStringLiteral("(dec.)"));
            // Typed in hexadecimal: 16 places.
            QLineEdit* count = dialog.GetNumberEdit(1);
            // The base is switched before typing, so the digits are read as hexadecimal: 100000000
            // is 2^32 = 4294967296. That needs more than 32 bits, and a count cut to 32 bits would
            // come back as 0.
            QTest::mouseClick(dialog.GetBaseButton(1), Qt::LeftButton);
            count->selectAll();
            QTest::keyClicks(count, QStringLiteral("0000000100000000"));
            // Field 3 is the replace count. Field 2, the replace offset, is left alone and must
            // come back as 0.
            QLineEdit* replace = dialog.GetNumberEdit(3);
            replace->selectAll();
            QTest::keyClicks(replace, QStringLiteral("7"));
            TypeInto(dialog.GetTo(), QStringLiteral("target.bin"));
            TypeInto(dialog.GetResult(), QStringLiteral("out.bin"));
            const QImage picture = dialog.grab().toImage();
            SaveTestImage(picture, QStringLiteral("content-copy"));
            EXPECT_TRUE(ImageHasContent(picture));
            EXPECT_TRUE(RegionDrawn(picture, &dialog, dialog.GetFrom()));
            EXPECT_TRUE(RegionDrawn(picture, &dialog, dialog.GetResultCheck()));
            QTest::keyClick(dialog.GetTo()->lineEdit(), Qt::Key_Return);
        });
    ASSERT_TRUE(GetArchiveCommandSeams().askContentCopy(fromFolder, toFolder, request));
    EXPECT_EQ(WideToUtf8(request.from), m_tree.Path("from/src.bin"));
    // To and the result are both completed with the to folder, From with the from folder. Neither
    // target exists, and the count exceeds the ten bytes of the source, yet the dialog accepts
    // them.
    EXPECT_EQ(WideToUtf8(request.to), WideToUtf8(toFolder + u"/target.bin"));
    EXPECT_EQ(WideToUtf8(request.result), WideToUtf8(toFolder + u"/out.bin"));
    EXPECT_EQ(request.copyOffset, 255u);
    EXPECT_EQ(request.copyCount, 0x100000000ull);
    EXPECT_EQ(request.replaceOffset, 0u);
    EXPECT_EQ(request.replaceCount, 7u);

    // Without the result box the result replaces the To file.
    ContentCopyRequest replace;
    WhenShown<CFileContentCopyDlg>(
        [&](CFileContentCopyDlg& dialog)
        {
            TypeInto(dialog.GetFrom(), QString::fromStdString(m_tree.Path("from/src.bin")));
            // Typed while the field is still enabled, since a disabled field takes no keys. The
            // empty result at the end then comes from the cleared box and not from an empty field.
            TypeInto(dialog.GetResult(), QStringLiteral("ignored.bin"));
            QTest::mouseClick(dialog.GetResultCheck(), Qt::LeftButton);
            EXPECT_FALSE(dialog.GetResult()->isEnabled());
            EXPECT_FALSE(dialog.GetResultBrowse()->isEnabled());
            TypeInto(dialog.GetTo(), QStringLiteral("t.bin"));
            QTest::keyClick(dialog.GetTo()->lineEdit(), Qt::Key_Return);
        });
    ASSERT_TRUE(GetArchiveCommandSeams().askContentCopy(fromFolder, toFolder, replace));
    EXPECT_EQ(WideToUtf8(replace.from), m_tree.Path("from/src.bin"));
    EXPECT_TRUE(replace.result.empty());
}

TEST_F(ArchiveDialogs, AJobsMessageIsShownOnTheGuiThread)
{
    // The jobs report from their workers; the box must be built where the
    // windows live, while the worker waits for the answer.
    FileOperationSeams old = GetFileOperationSeams();
    // A default id equals no running thread, so the last check fails if the box was never called.
    std::thread::id shownOn;
    FileOperationSeams seams;
    seams.messageBox = [&shownOn](const WString&, const WString&, unsigned)
    {
        shownOn = std::this_thread::get_id();
        return IDRETRY;
    };
    SetFileOperationSeams(seams);
    InstallArchiveOperationWindows();
    // Zero means not answered yet; the message box answers, IDRETRY among them, are non-zero.
    std::atomic<int> answer{0};
    std::thread worker([&answer]
                       { answer = ShowOperationMessage(u"from a job", u"Varkel", MB_RETRYCANCEL); });
    // qWaitFor runs the event loop, which the box needs to reach this thread. Joining straight
    // away would deadlock, with each thread waiting for the other.
    if (!QTest::qWaitFor([&answer] { return answer != 0; }, 30000))
    {
        // The worker still waits for the GUI thread, which nothing would
        // end: the program stops here rather than at the run's time limit.
        std::fprintf(stderr, "The job's message box was never shown on the GUI thread\n");
        std::abort();
    }
    // Joined before the seams are restored, so that the worker cannot be reading them while they
    // change.
    worker.join();
    SetFileOperationSeams(old);
    EXPECT_EQ(answer, IDRETRY);
    EXPECT_EQ(shownOn, std::this_thread::get_id());
}
