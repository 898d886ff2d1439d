// The project settings dialog as a user drives it: the folder list edited
// in place, Load, Save and Save As of real project files, with the file
// dialogs and message boxes scripted.
#include "app/core/AppStringTable.h"
#include "app/core/SearchProject.h"
#include "app/dialogs/ProjectSettingsDlg.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "platform/ui/QtErrorPrompt.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"
#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/TempTree.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <optional>
#include <sys/stat.h>

namespace
{
WString W(const std::string& text)
{
    return Utf8ToWide(text);
}

// Holds the dialog, the three lists handed to it and the scripted file dialogs. m_settings is the
// object that m_dialog owns, seen through its own class, so it is valid only until the next Make.
class ProjectSettingsDlgTest : public ::testing::Test
{
protected:
    // The program's questions are message boxes.
    static void SetUpTestSuite() { InstallQtErrorPrompt(); }

    // A dialog made as the callers make it, by its run-time class name,
    // filled with the three lists.
    void Make(const WString& path)
    {
        // Replaces the dialog of an earlier call, which lets a test call Make once for each case.
        // Results of the old dialog have to be read before that.
        m_dialog.reset(CreateObjectAs<CDialog>(CRuntimeClass::FromName("CProjectSettingsDlg")));
        ASSERT_NE(m_dialog, nullptr);
        m_settings = dynamic_cast<CProjectSettingsDlg*>(m_dialog.get());
        ASSERT_NE(m_settings, nullptr);
        m_settings->SetProjectPath(path);
        m_settings->SetIndexFiles(m_index);
        m_settings->SetFolders(m_folders);
        m_settings->SetClassificatorFiles(m_classes);
    }

    // Meant for the folder list alone: for the two hidden lists GetHolder returns null.
    CEditListBoxEx& Folders() { return m_settings->GetHolder(kProjectFolders)->GetEditListBox(); }

    // Adds an entry as a user would: EditItem(true) opens the in-place editor for a new entry, the
    // keys go to that editor, and Return takes the text into the list. The callers do this inside
    // RunDialog, while the dialog is up.
    void AddFolder(const QString& text)
    {
        Folders().EditItem(true);
        CEditListItem* editor = Folders().GetEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor->GetEdit(), text);
        QTest::keyClick(editor->GetEdit(), Qt::Key_Return);
    }

    // Besides IDOK and IDCANCEL the tests press 1005 for Save, 1006 for Save As and 1007 for Load.
    void Click(UINT id) { QTest::mouseClick(m_settings->GetButton(id), Qt::LeftButton); }

    TempTree m_tree;
    // Answer() sets the path that a file dialog will return, and requests records what each dialog
    // was asked for.
    ScriptedFileDialogs m_files;
    std::vector<WString> m_index = {u"/idx/a.idx", u"/idx/b.idx"};
    std::vector<WString> m_folders = {u"/srv/one"};
    std::vector<WString> m_classes = {u"/cls/x.cls"};
    std::unique_ptr<CDialog> m_dialog;
    CProjectSettingsDlg* m_settings = nullptr;
};

TEST_F(ProjectSettingsDlgTest, OnlyTheFolderListShowsAndOkHandsTheOthersBackAsGiven)
{
    Make(W(m_tree.Path("work.prj")));
    // RunDialog runs the function while the dialog is up and returns the id it was closed with.
    // Visibility and focus have to be checked inside the function.
    const int result = RunDialog(*m_dialog,
                                 [&]
                                 {
                                     EXPECT_FALSE(m_settings->GetTabs()->isVisible());
                                     // The hidden lists have no control at all, so what OK hands
                                     // back for them can only be what the setters were given.
                                     EXPECT_EQ(m_settings->GetHolder(kProjectIndexFiles), nullptr);
                                     EXPECT_EQ(m_settings->GetHolder(kProjectClassificatorFiles),
                                               nullptr);
                                     CHolderListBox* folders =
                                         m_settings->GetHolder(kProjectFolders);
                                     ASSERT_NE(folders, nullptr);
                                     EXPECT_TRUE(folders->isVisible());
                                     EXPECT_EQ(folders->objectName(), "1012");
                                     EXPECT_EQ(QApplication::focusWidget(),
                                               m_settings->GetButton(IDOK));
                                     EXPECT_EQ(m_dialog->windowTitle(),
                                               "Project Settings - work.prj");
                                     AddFolder("/srv/two");
                                     // Grabbed after the edit, so the saved picture includes the
                                     // new entry.
                                     const QImage picture = m_dialog->grab().toImage();
                                     SaveTestImage(picture, "project-settings");
                                     EXPECT_TRUE(RegionHasContent(picture, m_dialog.get(),
                                                                  folders));
                                     EXPECT_TRUE(RegionHasContent(
                                         picture, m_dialog.get(), m_settings->GetButton(1006)));
                                     Click(IDOK);
                                 });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_settings->GetFolders(), (std::vector<WString>{u"/srv/one", u"/srv/two"}));
    EXPECT_EQ(m_settings->GetIndexFiles(), m_index);
    EXPECT_EQ(m_settings->GetClassificatorFiles(), m_classes);
    EXPECT_EQ(m_settings->GetProjectPath(), W(m_tree.Path("work.prj")));
}

TEST_F(ProjectSettingsDlgTest, SaveAsWritesTheHiddenListsAsGivenAndOkHandsBackThePath)
{
    // Save with no path, or with a folder's, asks for a name as Save As does.
    struct Case
    {
        std::string path;
        UINT button;
        std::string target;
    } cases[] = {
        {"", 1005, "empty.prj"},
        {"folder", 1005, "fromfolder.prj"},
        {"work.prj", 1006, "saved as.prj"},
    };
    // The second case needs a path that is a folder on disk; that is what makes Save ask for a
    // name.
    m_tree.Folder("folder");
    for (const Case& c : cases)
    {
        Make(c.path.empty() ? WString() : W(m_tree.Path(c.path)));
        // Requests add up over the cases, so they are cleared for the count of one below to belong
        // to this case.
        m_files.requests.clear();
        // Has to be set before the dialog runs, since the click on the button asks for the name at
        // once.
        m_files.Answer(W(m_tree.Path(c.target)));
        const int result = RunDialog(*m_dialog,
                                     [&]
                                     {
                                         AddFolder("/srv/added");
                                         Click(c.button);
                                         // Saving does not close the dialog, so OK is still needed
                                         // to end it.
                                         Click(IDOK);
                                     });
        EXPECT_EQ(result, IDOK);
        ASSERT_EQ(m_files.requests.size(), 1u) << c.target;
        EXPECT_EQ(m_files.requests[0].kind, FileDialogRequest::Save);
        EXPECT_EQ(m_files.requests[0].filter,
                  u"Project files (*.prj)|*.prj|All Files (*.*)|*.*||");
        EXPECT_EQ(m_settings->GetProjectPath(), W(m_tree.Path(c.target)));
        EXPECT_EQ(m_dialog->windowTitle().toStdString(), "Project Settings - " + c.target);
        std::vector<WString> index, folders, classes;
        // Read back from disk with the program's own reader, to show that the file holds all three
        // lists although only the folders can be seen in the dialog.
        ASSERT_TRUE(ReadProjectFile(W(m_tree.Path(c.target)), index, folders, classes, false));
        EXPECT_EQ(index, m_index);
        EXPECT_EQ(folders, (std::vector<WString>{u"/srv/one", u"/srv/added"}));
        EXPECT_EQ(classes, m_classes);
    }

    // Save over an existing project writes it in place, no dialog asked;
    // the replace question is answered OK.
    m_tree.File("work.prj", "# Folders:\n/old\n");
    Make(W(m_tree.Path("work.prj")));
    m_files.requests.clear();
    RunDialog(*m_dialog,
              [&]
              {
                  AddFolder("/srv/again");
                  // Has to exist before the click, because the replace question comes up during it
                  // and must find its answer.
                  BoxAnswerer yes(QMessageBox::Ok, QString());
                  Click(1005);
                  // Cancel ends the dialog but does not take the save back: the file that held
                  // /old now holds the two folders of the list.
                  Click(IDCANCEL);
              });
    EXPECT_TRUE(m_files.requests.empty());
    std::vector<WString> index, folders, classes;
    ASSERT_TRUE(ReadProjectFile(W(m_tree.Path("work.prj")), index, folders, classes, false));
    EXPECT_EQ(folders, (std::vector<WString>{u"/srv/one", u"/srv/again"}));
}

TEST_F(ProjectSettingsDlgTest, LoadFillsTheShownListAndAnUnreadableFileEmptiesIt)
{
    m_tree.File("other.prj", "# Indexes:\n/i/z.idx\n# Folders:\n/loaded/a\n/loaded/b\n");
    std::string many = "# Folders:\n";
    for (int i = 0; i < 100000; ++i)
        many += "/f/" + std::to_string(i) + "\n";
    // After 100000 short entries come one line of over a million characters and one with bytes
    // that are not valid UTF-8.
    many += "/" + std::string(1 << 20, 'L') + "\n\xff\xfe bad bytes\n";
    m_tree.File("many.prj", many);
    m_tree.File("locked.prj", "# Folders:\n/secret\n", 0000);
    // Opening a FIFO for reading normally blocks until a writer appears. There is none here, so a
    // Load that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(m_tree.Path("fifo.prj").c_str(), 0600), 0);
    struct Case
    {
        std::string file;
        size_t count; // entries shown after Load
        std::string first;
    } cases[] = {
        {"other.prj", 2, "/loaded/a"},
        {"missing.prj", 0, ""},
        {"fifo.prj", 0, ""}, // refused at once, never waited on
        {"locked.prj", 0, ""},
        {"many.prj", 0, "/f/0"},
    };
    for (const Case& c : cases)
    {
        Make(W(m_tree.Path("work.prj")));
        m_files.Answer(W(m_tree.Path(c.file)));
        std::vector<WString> shown;
        RunDialog(*m_dialog,
                  [&]
                  {
                      // Root can read a file of mode 0000 all the same, so the file calls of the
                      // locked case are made as nobody. This is limited to the Load click and
                      // ended before the list is read.
                      std::optional<FileCallsAsNobody> nobody;
                      if (c.file == "locked.prj")
                          nobody.emplace();
                      Click(1007);
                      nobody.reset();
                      // Copied between Load and OK, to be compared later with the folders that OK
                      // hands back.
                      shown = Folders().GetStrings();
                      Click(IDOK);
                  });
        // The exact number is left open here, because it depends on how the overlong line and the
        // bad bytes are taken in; the 0 in the table is not used.
        if (c.file == "many.prj")
            EXPECT_GE(shown.size(), 100000u);
        else
            EXPECT_EQ(shown.size(), c.count) << c.file;
        if (!c.first.empty())
        {
            ASSERT_FALSE(shown.empty()) << c.file;
            EXPECT_EQ(shown[0], W(c.first)) << c.file;
        }
        // The path and the caption follow the chosen file even when it could not be read and the
        // list is empty.
        EXPECT_EQ(m_settings->GetProjectPath(), W(m_tree.Path(c.file)));
        EXPECT_EQ(m_dialog->windowTitle().toStdString(), "Project Settings - " + c.file);
        // Only what Load filled is handed back; the hidden lists stay.
        EXPECT_EQ(m_settings->GetFolders(), shown);
        EXPECT_EQ(m_settings->GetIndexFiles(), m_index);
    }
}

TEST_F(ProjectSettingsDlgTest, ANameWithALineBreakIsRefusedWithAMessage)
{
    // Browsing to a folder whose name holds a line feed, as a user could.
    m_tree.Folder("two\nlines");
    Make(W(m_tree.Path("work.prj")));
    const WString bad = W(m_tree.Path("two\nlines"));
    // Declared outside the function because it is replaced for the second message and checked once
    // more after the dialog has ended.
    std::unique_ptr<BoxAnswerer> box;
    const int result = RunDialog(*m_dialog,
                                 [&]
                                 {
                                     Folders().AddString(bad);
                                     box = std::make_unique<BoxAnswerer>(QMessageBox::Ok,
                                                                         "project-line-break");
                                     // OK is refused, so the dialog stays open after the message;
                                     // the test has to leave through Cancel at the end.
                                     Click(IDOK);
                                     EXPECT_TRUE(box->text.contains("line break"));
                                     EXPECT_TRUE(m_dialog->isVisible());
                                     // Save As refuses it too, and writes nothing.
                                     m_files.Answer(W(m_tree.Path("never.prj")));
                                     box = std::make_unique<BoxAnswerer>(QMessageBox::Ok,
                                                                         QString());
                                     Click(1006);
                                     Click(IDCANCEL);
                                 });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(m_tree.Exists("never.prj"));
    // After Cancel the folders are those that Make passed in, without the refused name.
    EXPECT_EQ(m_settings->GetFolders(), m_folders);
    ASSERT_TRUE(box);
}

TEST_F(ProjectSettingsDlgTest, CaptionFollowsALoadedTranslation)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    Make(W(m_tree.Path("dir/my.prj")));
    RunDialog(*m_dialog, [] {});
    // Without a translation the whole caption is recorded as the key's text.
    EXPECT_EQ(m_dialog->windowTitle(), "Project Settings - my.prj");
    EXPECT_EQ(strings.GetTexts()[u"IDD_PROJECT_SETTINGS_DIALOG"], u"Project Settings - my.prj");

    // Drops the caption recorded above, so that the table starts clean before the two translated
    // strings are set.
    strings.ResetToDefaults();
    strings.SetStoredString(u"IDD_PROJECT_SETTINGS_DIALOG", u"Projekt");
    strings.SetStoredString(u"IDD_PROJECT_SETTINGS_DIALOG_BTN_SAVEAS", u"Speichern unter");
    const WString file = W(m_tree.Path("lang.txt"));
    // The strings take the way of a real translation, through a file that is written and loaded
    // again.
    ASSERT_TRUE(strings.SaveToFile(file));
    ASSERT_TRUE(strings.LoadFromFile(file));
    Make(W(m_tree.Path("dir/my.prj")));
    RunDialog(*m_dialog,
              [&]
              {
                  // A translated caption is shown as it stands; the file name my.prj is not added
                  // to it.
                  EXPECT_EQ(m_dialog->windowTitle(), "Projekt");
                  EXPECT_EQ(m_settings->GetButton(1006)->text(), "Speichern unter");
              });
    // The table is shared by the whole process, and later tests would otherwise see the translated
    // texts.
    strings.ResetToDefaults();
}
} // namespace
