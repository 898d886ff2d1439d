// Tools > Options... on the real main window with the real options dialog:
// what OK applies at once (language, bars, tray icon, autostart entry, hot
// key, shared extension filter) and that Cancel applies nothing; Search
// Project > Settings with the real project settings dialog.
#include "app/core/AppStringTable.h"
#include "app/core/AutostartShortcut.h"
#include "app/core/SearchProject.h"
#include "app/dialogs/ProjectSettingsDlg.h"
#include "app/dialogs/ToolsOptions.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "mainframe/frame/TrayIconHost.h"
#include "tests/mainframe/frame/MainFrameFixture.h"
#include "tests/support/ScopedEnv.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace
{
struct TrayState
{
    bool shown = false;
};
TrayState g_tray;

// The desktop's notification area does not exist offscreen.
class CTrayStandIn : public ITrayIconHost
{
public:
    bool IsAvailable() const override { return true; }
    void Show(const QIcon&, const QString&, QMenu*, std::function<void(Event)>) override
    {
        g_tray.shown = true;
    }
    void Remove() override { g_tray.shown = false; }
    bool IsShown() const override { return g_tray.shown; }
};

void WriteUtf16(const QString& path, const WString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xFE", 2);
    file.write(reinterpret_cast<const char*>(text.data()), qint64(text.size() * 2));
}

// Acts on the modal dialog of type T once it shows, as a user would; a
// script that leaves it open gets it cancelled so a failure never hangs.
template <class T>
void WhenModal(std::function<void(T&)> script)
{
    QTimer::singleShot(0, [script]
                       {
                           T* dialog = nullptr;
                           const bool shown = QTest::qWaitFor(
                               [&]
                               {
                                   dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
                                   return dialog != nullptr;
                               });
                           if (!shown || !dialog)
                           {
                               ADD_FAILURE() << "the dialog never showed";
                               return;
                           }
                           if (!QTest::qWaitForWindowExposed(dialog))
                               ADD_FAILURE() << "the dialog never showed";
                           script(*dialog);
                           if (dialog->isVisible())
                               dialog->reject();
                       });
}

class ShowOptionsDialogTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        g_tray = TrayState{};
        CAppStringTable::GetInstance().ResetToDefaults();
        CMainFrame::SetTrayIconHostFactory([] { return std::make_unique<CTrayStandIn>(); });
        CProgramOptions& options = CProgramOptions::GetInstance();
        m_translation = m_dir.filePath(QStringLiteral("de.lng"));
        WriteUtf16(m_translation, u"LOCALE_LOCALE=German\r\nLOCALE_LANG=7\r\nLOCALE_SUBLANG=1\r\n"
                                  u"MENU_0=&Datei\r\nIDS_STANDARD=Standardleiste\r\n"
                                  u"ID_WINDOWS_OUTPUT=Ausgabe\r\n");
        options.m_vecInterfaceTranslation = {m_translation.toStdU16String()};
        options.m_strInterfaceLanguage = u"English *";
        options.m_bMinimizeInTray = 0;
        options.m_bAutoStart = 0;
        options.m_strWinShortcut = u"Win + F";
        options.m_bSearchUseCommonExtFilter = 0;
        options.m_mapSearchExtFilter = {{u"*", u"Bytes Filter"}};
        options.GetIndexParams().m_mapExtFilter = {{u"txt", u"Index Own"}};
        options.GetClassificatorParams().m_mapExtFilter = {{u"txt", u"Classes Own"}};
    }
    void TearDown() override
    {
        MainFrameTest::TearDown();
        CMainFrame::SetTrayIconHostFactory(nullptr);
        CProgramOptions& options = CProgramOptions::GetInstance();
        options.m_strInterfaceLanguage = u"English *";
        options.m_vecInterfaceTranslation.clear();
        CAppStringTable::GetInstance().ResetToDefaults();
    }

    std::string AutostartEntry() const
    {
        return m_dir.filePath(QStringLiteral("autostart/")).toStdString() + kAutostartFileName;
    }

    QString MenuTitle(int position) const
    {
        const QList<QAction*> actions = m_pFrame->menuBar()->actions();
        return position < actions.size() && actions[position]->menu()
                   ? actions[position]->menu()->title()
                   : QString();
    }

    ScopedEnv m_config{"XDG_CONFIG_HOME", nullptr};
    QString m_translation;
};

TEST_F(ShowOptionsDialogTest, OkAppliesWhatChangedAndCancelNothing)
{
    ScopedEnv config("XDG_CONFIG_HOME", m_dir.path().toUtf8().constData());
    ASSERT_NE(OpenFrame(), nullptr);
    CProgramOptions& options = CProgramOptions::GetInstance();
    struct Case
    {
        const char* name;
        bool ok;
        const WChar* language; // the GUI Language typed, or null to leave it
        const WChar* autostart, *tray, *shortcut, *common;
        // What the main window shows and holds afterwards.
        const char* firstMenu;
        bool entry, trayShown;
        const WChar* hotKeyLine; // null: the grab was left alone
        bool mapsShared;
    };
    const std::string file = m_translation.toStdString();
    const WString fileW = m_translation.toStdU16String();
    const Case cases[] = {
        {"cancel", false, fileW.c_str(), u"True", u"True", u"Super+Q", u"True", "&File", false,
         false, nullptr, false},
        {"everything on", true, fileW.c_str(), u"True", u"True", u"Super+Q", u"True", "&Datei",
         true, true, u"Hot key Super+Q", true},
        {"same language, all off, no key", true, nullptr, u"False", u"False", u"", u"False",
         "&Datei", false, false, nullptr, false},
        {"English again", true, u"English *", u"False", u"False", u"Super+S", u"False", "&File",
         false, false, u"Hot key Super+S", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        options.GetIndexParams().m_mapExtFilter = {{u"txt", u"Index Own"}};
        options.GetClassificatorParams().m_mapExtFilter = {{u"txt", u"Classes Own"}};
        WhenModal<CToolsOptions>(
            [&](CToolsOptions& dialog)
            {
                CPropertyGridEx* grid = dialog.GetGeneralGrid();
                const std::pair<const WChar*, const WChar*> values[] = {
                    {u"GUI Language", c.language},      {u"Start at login", c.autostart},
                    {u"Minimize in tray", c.tray},      {u"Hot key", c.shortcut},
                    {u"Use common extension to filter mapper (for search, for index, for "
                     u"classificator)",
                     c.common}};
                for (const auto& [caption, value] : values)
                {
                    if (!value)
                        continue;
                    CPropertyGridItem* item = grid->FindItem(caption);
                    if (!item)
                        item = dialog.GetSearchGrid()->FindItem(caption);
                    ASSERT_NE(item, nullptr) << QString::fromStdU16String(caption).toStdString();
                    item->SetValue(value);
                }
                QTest::mouseClick(c.ok ? dialog.GetOkButton() : dialog.GetCancelButton(),
                                  Qt::LeftButton);
            });
        // Tools > Options... as the menu sends it.
        m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(32790), 0), 0);
        QCoreApplication::processEvents();

        EXPECT_EQ(MenuTitle(0), QString::fromUtf8(c.firstMenu));
        if (c.ok)
        {
            // A full pass, not only the menus: bar and pane titles follow.
            const bool german = QString::fromUtf8(c.firstMenu) == QStringLiteral("&Datei");
            EXPECT_EQ(m_pFrame->GetCommandBar(128)->windowTitle(),
                      german ? QStringLiteral("Standardleiste") : QStringLiteral("Standard"));
            if (CDockingPane* output = m_pFrame->FindPane(ID_PANE_OUTPUT))
            {
                EXPECT_EQ(output->m_pDock->windowTitle(),
                          german ? QStringLiteral("Ausgabe") : QStringLiteral("Output"));
            }
        }
        EXPECT_EQ(::access(AutostartEntry().c_str(), F_OK) == 0, c.entry);
        EXPECT_EQ(g_tray.shown, c.trayShown);
        if (c.hotKeyLine)
        {
            EXPECT_EQ(m_log.Count(c.hotKeyLine), 1u);
        }
        // The setting keeps its stored form whatever the page showed.
        if (c.ok && c.shortcut)
            EXPECT_EQ(options.m_strWinShortcut,
                      *c.shortcut ? u"Win + " + WString(1, WString(c.shortcut).back()) : WString());
        else
            EXPECT_EQ(m_log.Count(u"Hot key"), 0u);
        EXPECT_EQ(options.GetIndexParams().m_mapExtFilter == options.m_mapSearchExtFilter,
                  c.mapsShared);
        EXPECT_EQ(options.GetClassificatorParams().m_mapExtFilter == options.m_mapSearchExtFilter,
                  c.mapsShared);
    }
}

TEST_F(ShowOptionsDialogTest, AnswersWhetherOkEndedIt)
{
    ASSERT_NE(OpenFrame(), nullptr);
    for (const bool ok : {true, false})
    {
        WhenModal<CToolsOptions>(
            [ok](CToolsOptions& dialog)
            {
                QTest::mouseClick(ok ? dialog.GetOkButton() : dialog.GetCancelButton(),
                                  Qt::LeftButton);
            });
        EXPECT_EQ(m_pFrame->ShowOptionsDialog(true), ok);
    }
}

TEST_F(ShowOptionsDialogTest, ProjectSettingsFromTheMenuStoresTheListsAndHistory)
{
    ASSERT_NE(OpenFrame(), nullptr);
    SearchProject& project = GetSearchProject();
    project.SetFolders({u"/old"});
    const WString added = m_dir.path().toStdU16String();
    for (const bool ok : {false, true})
    {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        WhenModal<CProjectSettingsDlg>(
            [&](CProjectSettingsDlg& dialog)
            {
                dialog.GetHolder(kProjectFolders)->GetEditListBox().AddString(added);
                QTest::mouseClick(dialog.GetButton(ok ? IDOK : IDCANCEL), Qt::LeftButton);
            });
        m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(32773), 0), 0);
        const std::vector<WString> expected =
            ok ? std::vector<WString>{u"/old", added} : std::vector<WString>{u"/old"};
        EXPECT_EQ(project.GetFolders(), expected);
        const std::vector<WString> history = CProgramOptions::GetInstance().GetProjectHistory();
        // The history keeps the sources as the project box shows them.
        EXPECT_EQ(!history.empty() && history.front().find(added) != WString::npos, ok)
            << (history.empty() ? std::string() : QString::fromStdU16String(history.front()).toStdString());
    }
}
} // namespace
