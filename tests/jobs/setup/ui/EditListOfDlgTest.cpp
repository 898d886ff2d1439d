// The list dialog with real list files: loading, the maximum on OK, saving
// with its replace question, files that cannot be read or written, and the
// hot paths it edits for the panels and viewers.
#include "app/core/ProgramOptions.h"
#include "base/ErrorPrompt.h"
#include "jobs/setup/ListFile.h"
#include "jobs/setup/ui/EditListOfDlg.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "tests/jobs/setup/SetupTestData.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"
#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/TempTree.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// The range is half open: Lines(0, 15) ends with "/data/f14". The comment line, the blank line and
// the spaces around each entry are there for the loader to drop.
std::string Lines(int from, int to)
{
    std::string text = "# hot paths\r\n\r\n";
    for (int i = from; i < to; ++i)
        text += "  /data/f" + std::to_string(i) + "  \r\n";
    return text;
}

// The buttons carry their numeric command ids as object names, such as "1" for OK and "2" for
// Cancel. An unknown id gives null.
QPushButton* Button(CEditListOfDlg& dialog, const char* id)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(id));
}

CEditListBoxEx& List(CEditListOfDlg& dialog)
{
    return dialog.GetHolder()->GetEditListBox();
}

TEST(EditListOfDlg, LoadShowsEveryEntryAndOkKeepsTheMaximum)
{
    TempTree t;
    t.File("fifteen.txt", Lines(0, 15));
    ScriptedFileDialogs dialogs;
    // The answer has to be queued before the dialog runs, because the click on the load button
    // asks for it at once.
    dialogs.Answer(Utf8ToWide(t.Path("fifteen.txt")));
    CEditListOfDlg dialog;
    dialog.m_vecList = {u"/old"};
    const int result = RunDialog(dialog,
                                 [&]
                                 {
                                     EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit list of"));
                                     EXPECT_EQ(dialog.GetMaxField()->text(), QStringLiteral("10"));
                                     EXPECT_TRUE(dialog.GetMaxField()->isEnabled());
                                     QTest::mouseClick(Button(dialog, "1007"), Qt::LeftButton);
                                     // Fifteen rows, not sixteen: loading replaces "/old" instead
                                     // of adding to it. The maximum of 10 does not limit what is
                                     // shown.
                                     EXPECT_EQ(List(dialog).GetCount(), 15);
                                     EXPECT_EQ(dialog.windowTitle(),
                                               QStringLiteral("Edit list of - fifteen.txt"));
                                     const QImage picture = dialog.grab().toImage();
                                     SaveTestImage(picture, QStringLiteral("edit-list-of"));
                                     EXPECT_TRUE(RegionHasContent(picture, &dialog, List(dialog).GetList()));
                                     QTest::mouseClick(Button(dialog, "1"), Qt::LeftButton);
                                 });
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, FileDialogRequest::Open);
    EXPECT_EQ(dialogs.requests[0].filter, u"Text files (*.txt)|*.txt|All Files (*.*)|*.*||");
    // OK applies the maximum by keeping the front of the list, so of the fifteen entries f0 to f9
    // remain and f10 to f14 are dropped.
    ASSERT_EQ(dialog.m_vecList.size(), 10u);
    EXPECT_EQ(dialog.m_vecList.front(), u"/data/f0");
    EXPECT_EQ(dialog.m_vecList.back(), u"/data/f9");
}

TEST(EditListOfDlg, SaveAsksBeforeReplacingAndSaveAsNamesTheFile)
{
    TempTree t;
    const WString path = Utf8ToWide(t.Path("hot.txt"));
    ScriptedFileDialogs dialogs;
    // The answers are used in order: the first replace question is cancelled, the second accepted.
    // A question asked too early would use up the wrong answer, so the request count is checked at
    // every step.
    ScriptedErrorPrompt prompt{IDCANCEL, IDOK};
    ScopedErrorPrompt installed(&prompt);
    CEditListOfDlg dialog;
    // The spaces must be gone in the saved file, and the Cyrillic letter must come out as the two
    // UTF-8 bytes D0 94. The file starts with the byte order mark EF BB BF.
    dialog.m_vecList = {u"  /a  ", u"/\u0414"};
    RunDialog(dialog,
              [&]
              {
                  // No current file yet: Save asks for a name; a new file
                  // needs no question.
                  dialogs.Answer(path);
                  QTest::mouseClick(Button(dialog, "1005"), Qt::LeftButton);
                  EXPECT_EQ(dialogs.requests.back().kind, FileDialogRequest::Save);
                  EXPECT_EQ(prompt.GetRequestCount(), 0u);
                  EXPECT_EQ(dialog.GetCurrentFile(), path);
                  EXPECT_EQ(ReadBytes(t.Path("hot.txt")), "\xEF\xBB\xBF/a\r\n/\xD0\x94\r\n");
                  // The current file exists now: Save asks every time.
                  List(dialog).AddString(u"/b");
                  QTest::mouseClick(Button(dialog, "1005"), Qt::LeftButton);
                  ASSERT_EQ(prompt.GetRequestCount(), 1u);
                  EXPECT_EQ(prompt.GetRequests()[0].text, path + u" exist. Replace?");
                  // The question was cancelled, so the file still lacks "/b" although the list
                  // already shows it.
                  EXPECT_EQ(ReadBytes(t.Path("hot.txt")), "\xEF\xBB\xBF/a\r\n/\xD0\x94\r\n");
                  QTest::mouseClick(Button(dialog, "1005"), Qt::LeftButton);
                  EXPECT_EQ(prompt.GetRequestCount(), 2u);
                  EXPECT_EQ(ReadBytes(t.Path("hot.txt")), "\xEF\xBB\xBF/a\r\n/\xD0\x94\r\n/b\r\n");
                  // Remove all empties the list at once.
                  QTest::mouseClick(Button(dialog, "1022"), Qt::LeftButton);
                  EXPECT_EQ(List(dialog).GetCount(), 0);
              });
}

TEST(EditListOfDlg, FilesThatCannotBeReadEmptyTheListAndFailedSavesKeepTheOldFile)
{
    TempTree t;
    ::chmod(t.Root().c_str(), 0755);
    t.File("secret.txt", "/a\r\n", 0600);
    // A plain open of a FIFO for reading waits until a writer appears, and there is none here. The
    // loader has to turn it down without hanging the test.
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0644), 0);
    t.File("old.txt", "/old\r\n");
    CEditListOfDlg dialog;
    dialog.m_vecList = {u"/x", u"/y"};
    RunDialog(dialog,
              [&]
              {
                  // A row is added before each attempt, so the empty list afterwards is the work
                  // of that very load and not left over from the previous one.
                  for (const char* name : {"secret.txt", "fifo", "missing.txt"})
                  {
                      List(dialog).AddString(u"/z");
                      // Root ignores file modes, so there the calls are made as another user, whom
                      // mode 0600 already keeps out. An ordinary user owns the file and is kept
                      // out only by mode 0.
                      if (::geteuid() != 0)
                          ::chmod(t.Path("secret.txt").c_str(), 0);
                      // It starts as true so that only a real refusal passes. The inner block ends
                      // the change of user before the checks run.
                      bool read = true;
                      {
                          FileCallsAsNobody nobody;
                          read = dialog.LoadListFile(Utf8ToWide(t.Path(name)));
                      }
                      EXPECT_FALSE(read) << name;
                      EXPECT_EQ(List(dialog).GetCount(), 0) << name;
                  }

                  // A full disk midway: the error is shown and the old file
                  // kept whole.
                  for (int i = 0; i < 10; ++i)
                      List(dialog).AddString(u"/" + WString(2000, u'n'));
                  // Two prompts are expected: old.txt exists, so the replace question comes first,
                  // and the write error follows as request 1.
                  ScriptedErrorPrompt prompt{IDOK, IDOK};
                  ScopedErrorPrompt installed(&prompt);
                  rlimit old{};
                  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
                  // By default SIGXFSZ ends the process. When it is ignored, a write past the
                  // limit fails with EFBIG instead, which is the code checked below.
                  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
                  rlimit small = old;
                  // Ten lines of 2001 characters with their line ends make 20030 bytes, so the
                  // 4096 limit is hit partway through the file. Only the soft limit is lowered,
                  // which lets an ordinary user raise it again.
                  small.rlim_cur = 4096;
                  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
                  const bool saved = dialog.SaveListFile(Utf8ToWide(t.Path("old.txt")));
                  ::setrlimit(RLIMIT_FSIZE, &old);
                  std::signal(SIGXFSZ, oldHandler);
                  // The limit and the signal handler are restored before any check, since a fatal
                  // assertion would leave the lambda early and the limit applies to the whole
                  // process.
                  EXPECT_FALSE(saved);
                  ASSERT_EQ(prompt.GetRequestCount(), 2u);
                  EXPECT_EQ(prompt.GetRequests()[1].operation, u"WriteFile");
                  EXPECT_EQ(prompt.GetRequests()[1].code, EFBIG);
                  EXPECT_EQ(ReadBytes(t.Path("old.txt")), "/old\r\n");
              });
}

TEST(EditListOfDlg, HotPathsAreReplacedOnOkOnly)
{
    CProgramOptions options;
    options.m_vecHotPaths = {u"/one", u"/two"};
    // Cancel has to come first. It leaves "/one" and "/two" in the options, which the second round
    // expects to find when its dialog opens.
    for (bool ok : {false, true})
    {
        // EditHotPaths does not return until its dialog closes, so the steps are queued beforehand
        // and run inside the dialog's own event loop. The captured locals outlive that call.
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* dialog =
                                   dynamic_cast<CEditListOfDlg*>(QApplication::activeModalWidget());
                               if (!dialog)
                               {
                                   ADD_FAILURE() << "no list dialog";
                                   return;
                               }
                               EXPECT_FALSE(dialog->GetMaxField()->isEnabled());
                               CEditListBoxEx& list = List(*dialog);
                               EXPECT_EQ(list.GetStrings(), (std::vector<WString>{u"/one", u"/two"}));
                               list.SetCurSel(1);
                               list.EditItem(false);
                               QLineEdit* edit = list.GetEditor()->GetEdit();
                               QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                               QTest::keyClicks(edit, QStringLiteral("/three"));
                               QTest::keyClick(edit, Qt::Key_Return);
                               // The edit was already committed to the list by Return, so only the
                               // button decides whether "/three" reaches the options.
                               QTest::mouseClick(Button(*dialog, ok ? "1" : "2"), Qt::LeftButton);
                           });
        EXPECT_EQ(EditHotPaths(nullptr, &options), ok);
        const std::vector<WString> expected =
            ok ? std::vector<WString>{u"/one", u"/three"} : std::vector<WString>{u"/one", u"/two"};
        EXPECT_EQ(options.m_vecHotPaths, expected);
    }
}
} // namespace
