// File > Config, File > GUI Translation and the Search Project commands on
// the real main window, the file dialogs answered through their widgets.
#include "app/core/AppStringTable.h"
#include "app/core/SearchProject.h"
#include "app/ui/PaneViewInterfaces.h"
#include "base/ErrorPrompt.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "tests/harness/WindowAnswerer.h"
#include "tests/mainframe/frame/MainFrameFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <iterator>
#include <future>
#include <tuple>

#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
using Answer = std::unique_ptr<WindowAnswerer<QWidget>>;

// Types the path into the named file dialog once it is open and accepts it.
[[nodiscard]] Answer AnswerFileDialog(const QString& objectName, const QString& path)
{
    // The returned object must stay alive until the dialog has been shown, hence the nodiscard.
    // The path is captured by value because the lambda runs later, from the event loop.
    return std::make_unique<WindowAnswerer<QWidget>>(
        [path](QWidget& dialog)
        {
            // This is the object name that Qt's own file dialog gives its name field; a native
            // desktop dialog has no such widget to find.
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
        },
        objectName);
}

// Presses Escape on the next modal dialog.
[[nodiscard]] Answer CancelNextDialog()
{
    // No object name is passed, so the dialog is not told apart by its name as it is in
    // AnswerFileDialog.
    return std::make_unique<WindowAnswerer<QWidget>>([](QWidget& dialog)
                                                     { QTest::keyClick(&dialog, Qt::Key_Escape); });
}

// Gives empty bytes both for an empty file and for one that cannot be opened, so a test that
// compares two results should also check that one of them is not empty.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ConfigCommandsTest : public MainFrameTest
{
protected:
    // Only builds a name inside the fixture's temporary folder; the file need not exist. The name
    // is read as Latin-1, which suits the plain ASCII names used here.
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};
} // namespace

TEST_F(ConfigCommandsTest, ConfigLoadTakesTheFileAndSaveAsWritesTheSettings)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CProgramOptions& options = CProgramOptions::GetInstance();
    {
        // A separate options object writes the file, so the program's own settings are untouched
        // until the command loads it.
        CProgramOptions other;
        other.m_bSearchUseCommonExtFilter = 1;
        other.m_mapSearchExtFilter = {{u"txt", u"Text"}};
        ASSERT_TRUE(other.SaveIniFile(Path("other.ini").toStdU16String()));
    }
    // Set to the opposite of what the file holds, so that the 1 seen afterwards can only have come
    // from the load.
    options.m_bSearchUseCommonExtFilter = 0;
    // The answerer has to be in place before the command is sent: SendMessage does not return
    // until the modal dialog is closed.
    const Answer answered = AnswerFileDialog(QStringLiteral("ConfigLoadDialog"), Path("other.ini"));
    frame->SendMessage(WM_COMMAND, ID_FILE_CONFIG_LOAD, 0);
    EXPECT_TRUE(answered->Shown());
    EXPECT_EQ(options.m_bSearchUseCommonExtFilter, 1);
    EXPECT_EQ(options.m_mapSearchExtFilter, (ExtFilterMap{{u"txt", u"Text"}}));
    // The program's own settings file stays where it was.
    EXPECT_EQ(options.m_strSettingsFilePath, m_path);

    const Answer answered2 = AnswerFileDialog(QStringLiteral("ConfigSaveDialog"), Path("saved.ini"));
    frame->SendMessage(WM_COMMAND, ID_FILE_CONFIG_SAVE_AS, 0);
    EXPECT_TRUE(answered2->Shown());
    // The same settings are written once more without the dialog, and the two files must match
    // byte for byte. The check for empty bytes keeps two failed reads from passing as equal.
    ASSERT_TRUE(options.SaveIniFile(Path("direct.ini").toStdU16String()));
    const QByteArray saved = Bytes(Path("saved.ini"));
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved, Bytes(Path("direct.ini")));
    EXPECT_EQ(options.m_strSettingsFilePath, m_path);
}

TEST_F(ConfigCommandsTest, ConfigLoadOfAFileThatCannotBeReadChangesNothing)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CProgramOptions& options = CProgramOptions::GetInstance();
    // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a loader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(Path("fifo.ini").toUtf8().constData(), 0600), 0);
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.ini"));
    // Three ways to fail: nothing at that path, something that is not a regular file, and a
    // folder.
    for (const char* name : {"missing.ini", "fifo.ini", "folder.ini"})
    {
        SCOPED_TRACE(name);
        // Set again in each round, so that one bad file's effect cannot hide behind the values
        // left by the round before.
        options.m_bSearchUseCommonExtFilter = 1;
        options.m_mapSearchExtFilter = {{u"pdf", u"PDF"}};
        m_log.Clear();
        EXPECT_FALSE(frame->LoadConfigFile(Path(name).toStdU16String()));
        EXPECT_EQ(options.m_bSearchUseCommonExtFilter, 1);
        EXPECT_EQ(options.m_mapSearchExtFilter, (ExtFilterMap{{u"pdf", u"PDF"}}));
        // The log was cleared at the start of the round, so this asks for one line per failed
        // load, neither silence nor a repeat.
        EXPECT_EQ(m_log.Count(u"Settings not loaded"), 1u);
    }
    // Through the dialog too: a FIFO chosen never blocks the window.
    const Answer answered = AnswerFileDialog(QStringLiteral("ConfigLoadDialog"), Path("fifo.ini"));
    frame->SendMessage(WM_COMMAND, ID_FILE_CONFIG_LOAD, 0);
    EXPECT_TRUE(answered->Shown());
    EXPECT_EQ(options.m_bSearchUseCommonExtFilter, 1);
}

TEST_F(ConfigCommandsTest, ProjectLoadFillsTheListsHistoryAndBox)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    const QString folder = Path("docs");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("docs")));
    const WString project = Path("work.prj").toStdU16String();
    // The three lists are index files, folders and classificators, in the order ReadProjectFile
    // returns them; this project holds one folder and nothing else.
    ASSERT_TRUE(WriteProjectFile(project, {}, {folder.toStdU16String()}, {}));

    const Answer answered = AnswerFileDialog(QStringLiteral("ProjectLoadDialog"), Path("work.prj"));
    frame->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_LOAD, 0);
    EXPECT_TRUE(answered->Shown());
    // A reference to the program's one project, so it also shows the state after the cancelled
    // dialog further down.
    SearchProject& loaded = GetSearchProject();
    EXPECT_EQ(loaded.GetPath(), project);
    EXPECT_EQ(loaded.GetFolders(), (std::vector<WString>{folder.toStdU16String()}));
    const std::vector<WString> history = CProgramOptions::GetInstance().GetProjectHistory();
    // A project file stays a file in the history (no folder's '/'), so the
    // entry loads it again when picked.
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front(), project);
    ASSERT_NE(frame->GetProjectCombo(), nullptr);
    // The box lists the history in the same order, with the newest entry first.
    EXPECT_EQ(frame->GetProjectCombo()->itemText(0).toStdU16String(), history.front());

    // Cancel changes nothing.
    const Answer cancelled = CancelNextDialog();
    frame->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_LOAD, 0);
    EXPECT_TRUE(cancelled->Shown());
    EXPECT_EQ(loaded.GetPath(), project);
    // The project outlives this test, so its entries are removed before another test looks at it.
    GetSearchProject().Clear();
}

namespace
{
// Kept outside the test so that the opener below can record addresses without capturing anything.
std::vector<WString> g_opened;
} // namespace

TEST_F(ConfigCommandsTest, HelpLinksHandTheLauncherTheirAddress)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    g_opened.clear();
    // Takes the place of the desktop's launcher, so no browser or mail program starts. It returns
    // true to report that the address was opened.
    CMainFrame::SetUrlOpener(
        [](const WString& url)
        {
            g_opened.push_back(url);
            return true;
        });
    CMainFrame::SetHelpAddresses(u"https://varkel.example/", u"help@varkel.example");
    frame->SendMessage(WM_COMMAND, ID_HELP_VARKEL_WEB_SITE, 0);
    frame->SendMessage(WM_COMMAND, ID_HELP_CONTACT_SUPPORT_TEAM_ASK_QUESTION, 0);
    // The support address was set as a bare mail address; the frame puts the mailto: in front of
    // it, while the web address goes through unchanged.
    EXPECT_EQ(g_opened,
              (std::vector<WString>{u"https://varkel.example/", u"mailto:help@varkel.example"}));

    // No address: a log line, nothing opened.
    g_opened.clear();
    CMainFrame::SetHelpAddresses(u"", u"");
    frame->SendMessage(WM_COMMAND, ID_HELP_VARKEL_WEB_SITE, 0);
    frame->SendMessage(WM_COMMAND, ID_HELP_CONTACT_SUPPORT_TEAM_ASK_QUESTION, 0);
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(m_log.Count(u"no web site is configured"), 1u);
    EXPECT_EQ(m_log.Count(u"no support address is configured"), 1u);
    // Null puts the normal launcher back, which the rest of this test needs.
    CMainFrame::SetUrlOpener(nullptr);

    // The desktop's opener itself (a stand-in on $PATH) gets the addresses
    // as they are.
    TempTree tmp;
    tmp.Folder("bin");
    const std::string record = tmp.Path("args");
    // The script appends its argument count and then each argument, with a bar after each.
    // Counting them shows that an address arrives as one argument and is not split up or joined
    // with others.
    tmp.File("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + record + "'\n", 0755);
    // The folder with the script comes first, so its xdg-open is found before any installed one.
    // The old value returns when the object goes out of scope.
    ScopedEnv path("PATH", (tmp.Path("bin") + ":/usr/bin:/bin").c_str());
    CMainFrame::SetHelpAddresses(u"https://varkel.example/", u"help@varkel.example");
    frame->SendMessage(WM_COMMAND, ID_HELP_VARKEL_WEB_SITE, 0);
    frame->SendMessage(WM_COMMAND, ID_HELP_CONTACT_SUPPORT_TEAM_ASK_QUESTION, 0);
    // Read straight after the two commands, so each launch must have finished by the time
    // SendMessage returns.
    std::ifstream in(record);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "1|https://varkel.example/|1|mailto:help@varkel.example|");
    CMainFrame::SetHelpAddresses(u"", u"");
}

namespace
{
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A fatal check leaves only this helper; the calling test goes on. Truncating makes sure that
    // nothing of a longer old file remains.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void WriteUtf16(const QString& path, const std::u16string& text)
{
    // The two bytes are the little-endian UTF-16 mark. The length is given because the text that
    // follows contains zero bytes. The units are then copied in the machine's own order, so the
    // mark is right on a little-endian machine.
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), qsizetype(text.size() * 2));
    WriteBytes(path, bytes);
}

// Answers the replace question and notes whether a job could have taken
// the project's lock while it was asked.
class LockProbingPrompt : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& request) override
    {
        // Kept for each question, so tests can check both the wording and how often they were
        // asked.
        texts.push_back(request.text);
        std::recursive_mutex& lock = GetSearchProject().GetLock();
        // The probe must run on another thread: the mutex is recursive, so the asking thread could
        // lock it again even while holding it. The async policy forces a new thread, where a
        // deferred call would run in get() on this one.
        lockFree = std::async(std::launch::async,
                              [&lock]
                              {
                                  if (!lock.try_lock())
                                      return false;
                                  // A mutex has to be released by the thread that took it, so the
                                  // probe unlocks before it ends.
                                  lock.unlock();
                                  return true;
                              })
                       .get();
        return answer;
    }
    // Refuses until a test says otherwise, so the first save is turned down without any setup.
    int answer = IDCANCEL;
    bool lockFree = false;
    std::vector<WString> texts;
};

// The process may write files of at most this many bytes while it lives;
// a longer write fails as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored the write returns an error instead, which is the case wanted here.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal handler returns, so there is no moment in which a
        // long write could end the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
} // namespace

TEST_F(ConfigCommandsTest, ProjectMountsAndAddFolderAddEntries)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    GetSearchProject().Clear();
    // Neither file has real contents: mounting records the path and does not need a readable index
    // or classificator.
    WriteBytes(Path("words.idx"), "not really an index");
    WriteBytes(Path("kinds.cls"), "not really a classificator");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("docs")));
    struct Case
    {
        UINT command;
        const char* dialog;
        const char* answer; // null: cancelled
    };
    // Each dialog is cancelled first and then answered, so an entry added by the cancelled round
    // would show up as an extra one in the final lists.
    const Case cases[] = {
        {32799, "IndexMountDialog", nullptr},
        {32799, "IndexMountDialog", "words.idx"},
        {32832, "ClassificatorMountDialog", nullptr},
        {32832, "ClassificatorMountDialog", "kinds.cls"},
        {282, "AddSearchFolderDialog", nullptr},
        {282, "AddSearchFolderDialog", "docs"},
        // The same folder again adds nothing.
        {282, "AddSearchFolderDialog", "docs"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        // Made anew in each round and destroyed at its end, so each dialog has an answerer of its
        // own.
        const Answer answer = c.answer ? AnswerFileDialog(QString::fromLatin1(c.dialog), Path(c.answer))
                                       : CancelNextDialog();
        frame->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_TRUE(answer->Shown());
    }
    SearchProject& project = GetSearchProject();
    // The whole list is compared, not just searched: one entry shows that the cancelled dialog
    // added nothing. For the folders it also shows that choosing docs twice gave one entry.
    EXPECT_EQ(project.GetIndexFiles(), std::vector<WString>{Path("words.idx").toStdU16String()});
    EXPECT_EQ(project.GetClassificatorFiles(),
              std::vector<WString>{Path("kinds.cls").toStdU16String()});
    EXPECT_EQ(project.GetFolders(), std::vector<WString>{Path("docs").toStdU16String()});
    project.Clear();
}

TEST_F(ConfigCommandsTest, ProjectSaveAsksBeforeReplacingWithTheLockFree)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    LockProbingPrompt prompt;
    // The program keeps a pointer to this local object, so it has to be set back to null before
    // the test ends.
    SetErrorPrompt(&prompt);
    SearchProject& project = GetSearchProject();
    project.Clear();
    const WString own = Path("own.prj").toStdU16String();
    project.SetPath(own);
    project.AddFolder(m_dir.path().toStdU16String());
    // A file already at the project's own path is what makes the save ask, and its odd contents
    // show later whether it was replaced.
    WriteBytes(Path("own.prj"), "old bytes");

    // No keeps the old file.
    frame->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_SAVE, 0);
    // Fatal, because the next check reads the first text and would have nothing to read if no
    // question had been asked.
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_NE(prompt.texts[0].find(own), WString::npos);
    EXPECT_TRUE(prompt.lockFree) << "the question was asked under the project's lock";
    EXPECT_EQ(Bytes(Path("own.prj")), QByteArray("old bytes"));

    // OK writes the project.
    prompt.answer = IDOK;
    frame->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_SAVE, 0);
    std::vector<WString> indexes, folders, classificators;
    // Reading the file back checks that it is a valid project and not merely different from the
    // old bytes.
    ASSERT_TRUE(ReadProjectFile(own, indexes, folders, classificators, false));
    EXPECT_EQ(folders, std::vector<WString>{m_dir.path().toStdU16String()});

    // Save As writes the other file; the project keeps its own path.
    const Answer answered = AnswerFileDialog(QStringLiteral("ProjectSaveDialog"), Path("copy.prj"));
    frame->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_SAVE_AS, 0);
    EXPECT_TRUE(answered->Shown());
    // Nothing changed between the two saves, so the copy must match the first file exactly.
    EXPECT_EQ(Bytes(Path("copy.prj")), Bytes(Path("own.prj")));
    EXPECT_EQ(project.GetPath(), own);
    // The two questions come from the two plain saves. Save As wrote to a name that did not exist
    // yet and so had nothing to ask about.
    EXPECT_EQ(prompt.texts.size(), 2u);

    // Cancelled: nothing written.
    const Answer cancelled = CancelNextDialog();
    frame->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_SAVE_AS, 0);
    EXPECT_TRUE(cancelled->Shown());
    // own.prj and copy.prj; a third project file would mean that the cancelled dialog had written
    // one.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.prj")}).size(), 2);
    SetErrorPrompt(nullptr);
    project.Clear();
    project.SetPath(WString());
}

TEST_F(ConfigCommandsTest, TranslationLoadSwitchesAtOnceAndSaveAsWritesTheTable)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CAppStringTable& table = CAppStringTable::GetInstance();
    CProgramOptions& options = CProgramOptions::GetInstance();
    // Looks the menu up anew on each call, so it gives the present text even if the menus are
    // rebuilt after a language change.
    auto firstMenu = [&] { return frame->menuBar()->actions().value(0)->text(); };
    WriteUtf16(Path("de.lng"), u"LOCALE_LOCALE=German\r\nLOCALE_LANG=7\r\nLOCALE_SUBLANG=1\r\n"
                               u"MENU_0=&Datei\r\n");
    // Checked before loading, so the change to the German text is known to come from the file.
    EXPECT_EQ(firstMenu(), QStringLiteral("&File"));

    const Answer answered = AnswerFileDialog(QStringLiteral("TranslationLoadDialog"), Path("de.lng"));
    frame->SendMessage(WM_COMMAND, ID_FILE_GUI_TRANSLATION_LOAD, 0);
    EXPECT_TRUE(answered->Shown());
    EXPECT_EQ(firstMenu(), QStringLiteral("&Datei"));
    // The option keeps the path of the chosen file as the interface language, not the name German
    // from inside it.
    EXPECT_EQ(options.m_strInterfaceLanguage, Path("de.lng").toStdU16String());

    const Answer answered2 = AnswerFileDialog(QStringLiteral("TranslationSaveDialog"), Path("saved.lng"));
    frame->SendMessage(WM_COMMAND, ID_FILE_GUI_TRANSLATION_SAVE_AS, 0);
    EXPECT_TRUE(answered2->Shown());
    // Written directly from the table for comparison, as with the settings file: Save As must add
    // nothing and leave nothing out.
    ASSERT_TRUE(table.SaveToFile(Path("direct.lng").toStdU16String()));
    const QByteArray saved = Bytes(Path("saved.lng"));
    EXPECT_EQ(saved, Bytes(Path("direct.lng")));
    // The file is UTF-16, two bytes to a unit, so the number of characters passed is half the
    // number of bytes.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(saved.constData()),
                                            saved.size() / 2);
    EXPECT_TRUE(text.contains(QStringLiteral("MENU_0=&Datei"))) << text.left(200).toStdString();
    // The locale keys come first.
    EXPECT_LT(text.indexOf(QStringLiteral("LOCALE_")), text.indexOf(QStringLiteral("MENU_0")));

    // A settings file that names English switches back at once.
    {
        // Writes a settings file whose language differs from the one in use, without touching the
        // program's options.
        CProgramOptions other;
        other.m_strInterfaceLanguage = u"English *";
        ASSERT_TRUE(other.SaveIniFile(Path("english.ini").toStdU16String()));
    }
    const Answer answered3 = AnswerFileDialog(QStringLiteral("ConfigLoadDialog"), Path("english.ini"));
    frame->SendMessage(WM_COMMAND, ID_FILE_CONFIG_LOAD, 0);
    EXPECT_TRUE(answered3->Shown());
    EXPECT_EQ(firstMenu(), QStringLiteral("&File"));
    // The string table is shared by the whole program, so a later test would otherwise start with
    // what this one loaded.
    table.ResetToDefaults();
}

TEST_F(ConfigCommandsTest, FailedWritesKeepTheOldFileAndSayWhy)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    // More answers than the one question expected, so an extra question would get an answer and
    // show up in the count at the end.
    ScriptedErrorPrompt replace{IDOK, IDOK, IDOK, IDOK};
    SetErrorPrompt(&replace);
    SearchProject& project = GetSearchProject();
    project.Clear();
    // Makes the project too large for the limit: each name adds at least 32 characters, so twenty
    // give over 640, well past 64 bytes.
    for (int i = 0; i < 20; ++i)
        project.AddFolder(
            (Path("folder-with-a-long-enough-name-") + QString::number(i)).toStdU16String());
    // The save dialogs ask nothing themselves: only the project writer asks
    // before replacing a file.
    const std::tuple<UINT, const char*, const char*, const WChar*> cases[] = {
        {32859, "ConfigSaveDialog", "old.ini", u"Settings not saved"},
        {32797, "ProjectSaveDialog", "old.prj", u"Project not saved"},
        {32864, "TranslationSaveDialog", "old.lng", u"Translation not saved"},
    };
    for (const auto& [command, dialog, name, logged] : cases)
    {
        SCOPED_TRACE(name);
        m_log.Clear();
        const QString target = Path(name);
        WriteBytes(target, "old");
        // Set up before the limit starts. Accepting an existing name must not bring up a second
        // question from the dialog itself, or nothing would answer it.
        const Answer answered = AnswerFileDialog(QString::fromLatin1(dialog), target);
        {
            // A disk with room for 64 bytes only.
            FileSizeLimit limit(64);
            frame->SendMessage(WM_COMMAND, command, 0);
        }
        EXPECT_EQ(m_log.Count(logged), 1u);
        // The old contents can survive a failed write only if the target is not cut short before
        // the new data is complete.
        EXPECT_EQ(Bytes(target), QByteArray("old"));
    }
    // Three files were replaced but one question was asked, the one for the project.
    EXPECT_EQ(replace.GetRequestCount(), 1u);
    SetErrorPrompt(nullptr);
    project.Clear();
}

TEST_F(ConfigCommandsTest, ConfigLoadOfOddFilesKeepsTheProgramsSettingsFile)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CProgramOptions& options = CProgramOptions::GetInstance();
    QByteArray garbage;
    // 7919 is odd, so the low byte runs through all 256 values before it repeats: 0, 239, 222 and
    // so on. The 4096 bytes hold each value sixteen times, and the product stays far within an
    // int.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) & 0xff));
    // An empty file, noise, a UTF-16 text cut off in the middle of a unit, and 64 KB of zeros. The
    // seven-byte literal is split so that the A and the 1 are not read as part of the escapes
    // before them, and its length is given because it contains zeros.
    const std::pair<const char*, QByteArray> files[] = {
        {"empty.ini", QByteArray()},
        {"garbage.ini", garbage},
        {"odd.ini", QByteArray("\xff\xfe" "A\0=\0" "1", 7)},
        {"nul.ini", QByteArray(64 * 1024, '\0')},
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        WriteBytes(Path(name), bytes);
        // The result is not checked: these files may be taken or refused. What matters is that the
        // program returns and keeps its own settings path.
        frame->LoadConfigFile(Path(name).toStdU16String());
        EXPECT_EQ(options.m_strSettingsFilePath, m_path);
        // The window still answers.
        EXPECT_FALSE(frame->menuBar()->actions().isEmpty());
    }
}

TEST_F(ConfigCommandsTest, FolderTreeChoiceBecomesTheProject)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    SearchProject& project = GetSearchProject();
    project.Clear();
    QDir(m_dir.path()).mkdir(QStringLiteral("docs"));
    // Differs from the other folder in one letter's case, for the last row of the table.
    QDir(m_dir.path()).mkdir(QStringLiteral("Docs"));
    const WString docs = Path("docs").toStdU16String();
    const WString upper = Path("Docs").toStdU16String();
    const WString marker = Path("marker").toStdU16String();
    auto choose = [&](const WString* path)
    {
        // The message carries the address of this local record. That works because SendMessage
        // returns only after the message has been handled. A null path sends no record at all.
        FolderTreeSelection record{path ? *path : WString()};
        return frame->SendMessage(WM_FOLDERTREE_SELECT, 0, path ? LPARAM(&record) : 0);
    };
    auto folders = [&] { return project.GetFolders(); };
    const WString empty;
    struct Case
    {
        const char* what;
        const WString* path;
        bool suppressed;
        std::vector<WString> expected; // empty: the marker stays
    };
    // The order counts, as the rows share one project. After "a folder" it holds docs/, then the
    // marker is added; choosing docs again must leave both, while Docs replaces them.
    const Case cases[] = {
        {"suppressed while the tree is made", &docs, true, {}},
        {"no record", nullptr, false, {}},
        {"a root", &empty, false, {}},
        {"a folder", &docs, false, {docs + u"/"}},
        {"the same folder again", &docs, false, {}},
        {"another letter case is another folder", &upper, false, {upper + u"/"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A folder only the project has: a choice that is not taken leaves it.
        project.AddFolder(marker);
        // Raised just around the message and lowered again, so the suppressed row has no effect on
        // the rows after it.
        frame->m_bSuppressFolderTreeSync = c.suppressed ? 1 : 0;
        // Zero is the answer whether or not the choice was taken, so the project has to be looked
        // at to tell the two apart.
        EXPECT_EQ(choose(c.path), 0);
        frame->m_bSuppressFolderTreeSync = 0;
        if (c.expected.empty())
            EXPECT_NE(std::find(folders().begin(), folders().end(), marker), folders().end());
        else
        {
            // The marker must be gone, so a choice that is taken replaces the folders and does not
            // add to them. The path was sent without a slash at its end and is kept with one, and
            // the box shows it in that form.
            EXPECT_EQ(folders(), c.expected);
            EXPECT_EQ(frame->GetProjectCombo()->currentText().toStdU16String(), c.expected[0]);
        }
    }
    project.Clear();
}
