// File > Config and Search Project > Load on the real main window, the file
// dialogs answered through their widgets.
#include "app/core/SearchProject.h"
#include "platform/Utf8.h"
#include "tests/mainframe/frame/MainFrameFixture.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <sys/stat.h>

namespace
{
// Types the path into the named file dialog once it is open and accepts it.
void AnswerFileDialog(const QString& objectName, const QString& path)
{
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [=](int left)
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName)
        {
            if (left > 0)
                QTimer::singleShot(10, [=] { (*attempt)(left - 1); });
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
        *attempt = nullptr; // breaks the cycle
    };
    QTimer::singleShot(0, [=] { (*attempt)(500); });
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ConfigCommandsTest : public MainFrameTest
{
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};
} // namespace

TEST_F(ConfigCommandsTest, ConfigLoadTakesTheFileAndSaveAsWritesTheSettings)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CProgramOptions& options = CProgramOptions::GetInstance();
    {
        CProgramOptions other;
        other.m_bSearchUseCommonExtFilter = 1;
        other.m_mapSearchExtFilter = {{u"txt", u"Text"}};
        ASSERT_TRUE(other.SaveIniFile(Path("other.ini").toStdU16String()));
    }
    options.m_bSearchUseCommonExtFilter = 0;
    AnswerFileDialog(QStringLiteral("ConfigLoadDialog"), Path("other.ini"));
    frame->SendMessage(WM_COMMAND, 32858, 0);
    EXPECT_EQ(options.m_bSearchUseCommonExtFilter, 1);
    EXPECT_EQ(options.m_mapSearchExtFilter, (ExtFilterMap{{u"txt", u"Text"}}));
    // The program's own settings file stays where it was.
    EXPECT_EQ(options.m_strSettingsFilePath, m_path);

    AnswerFileDialog(QStringLiteral("ConfigSaveDialog"), Path("saved.ini"));
    frame->SendMessage(WM_COMMAND, 32859, 0);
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
    ASSERT_EQ(::mkfifo(Path("fifo.ini").toUtf8().constData(), 0600), 0);
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.ini"));
    for (const char* name : {"missing.ini", "fifo.ini", "folder.ini"})
    {
        SCOPED_TRACE(name);
        options.m_bSearchUseCommonExtFilter = 1;
        options.m_mapSearchExtFilter = {{u"pdf", u"PDF"}};
        m_log.Clear();
        EXPECT_FALSE(frame->LoadConfigFile(Path(name).toStdU16String()));
        EXPECT_EQ(options.m_bSearchUseCommonExtFilter, 1);
        EXPECT_EQ(options.m_mapSearchExtFilter, (ExtFilterMap{{u"pdf", u"PDF"}}));
        EXPECT_EQ(m_log.Count(u"Settings not loaded"), 1u);
    }
    // Through the dialog too: a FIFO chosen never blocks the window.
    AnswerFileDialog(QStringLiteral("ConfigLoadDialog"), Path("fifo.ini"));
    frame->SendMessage(WM_COMMAND, 32858, 0);
    EXPECT_EQ(options.m_bSearchUseCommonExtFilter, 1);
}

TEST_F(ConfigCommandsTest, ProjectLoadFillsTheListsHistoryAndBox)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    const QString folder = Path("docs");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("docs")));
    const WString project = Path("work.prj").toStdU16String();
    ASSERT_TRUE(WriteProjectFile(project, {}, {folder.toStdU16String()}, {}));

    AnswerFileDialog(QStringLiteral("ProjectLoadDialog"), Path("work.prj"));
    frame->SendMessage(WM_COMMAND, 32795, 0);
    SearchProject& loaded = GetSearchProject();
    EXPECT_EQ(loaded.GetPath(), project);
    EXPECT_EQ(loaded.GetFolders(), (std::vector<WString>{folder.toStdU16String()}));
    const std::vector<WString> history = CProgramOptions::GetInstance().GetProjectHistory();
    // The history keeps its entries in its folder-list form.
    ASSERT_FALSE(history.empty());
    EXPECT_TRUE(history.front().starts_with(project)) << WideToUtf8(history.front());
    ASSERT_NE(frame->GetProjectCombo(), nullptr);
    EXPECT_EQ(frame->GetProjectCombo()->itemText(0).toStdU16String(), history.front());

    // Cancel changes nothing.
    QTimer::singleShot(50,
                       []
                       {
                           if (QWidget* dialog = QApplication::activeModalWidget())
                               QTest::keyClick(dialog, Qt::Key_Escape);
                       });
    frame->SendMessage(WM_COMMAND, 32795, 0);
    EXPECT_EQ(loaded.GetPath(), project);
    GetSearchProject().Clear();
}

namespace
{
std::vector<WString> g_opened;
} // namespace

TEST_F(ConfigCommandsTest, HelpLinksHandTheLauncherTheirAddress)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    g_opened.clear();
    CMainFrame::SetUrlOpener(
        [](const WString& url)
        {
            g_opened.push_back(url);
            return true;
        });
    CMainFrame::SetHelpAddresses(u"https://varkel.example/", u"help@varkel.example");
    frame->SendMessage(WM_COMMAND, 32805, 0);
    frame->SendMessage(WM_COMMAND, 32829, 0);
    EXPECT_EQ(g_opened,
              (std::vector<WString>{u"https://varkel.example/", u"mailto:help@varkel.example"}));

    // No address: a log line, nothing opened.
    g_opened.clear();
    CMainFrame::SetHelpAddresses(u"", u"");
    frame->SendMessage(WM_COMMAND, 32805, 0);
    frame->SendMessage(WM_COMMAND, 32829, 0);
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(m_log.Count(u"no web site is configured"), 1u);
    EXPECT_EQ(m_log.Count(u"no support address is configured"), 1u);
    CMainFrame::SetUrlOpener(nullptr);
}
