// varkel-ui-bench frameconfig [--rounds R]: the main window's settings
// commands, offscreen, on the real window. No other program has them, so
// the figures stand alone: Options OK with a changed interface language
// (language, full translation pass, menus and bars, tray icon, autostart
// entry, hot key) from the OK click to the end of the command; Config Load
// of a settings file of 10,000 extension entries naming a translation,
// language reapplied; Project Load of a project of 100,000 folders, lists,
// history and project box. Prints the best round of each.
#include "app/core/AppStringTable.h"
#include "app/core/SearchProject.h"
#include "app/ui/SetupDialogs.h"
#include "bench/varkel-ui-bench/BenchMainFrame.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "mainframe/frame/TrayIconHost.h"
#include "platform/Utf8.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

double FrameSettingsSeconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Offscreen has no tray: the icon is only noted.
class TrayStandIn final : public ITrayIconHost
{
public:
    bool IsAvailable() const override { return true; }
    void Show(const QIcon&, const QString&, QMenu*, std::function<void(Event)>) override
    {
        m_bShown = true;
    }
    void Remove() override { m_bShown = false; }
    bool IsShown() const override { return m_bShown; }

private:
    bool m_bShown = false;
};

bool WriteUtf16(const QString& path, const std::u16string& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("\xFF\xFE", 2);
    file.write(reinterpret_cast<const char*>(text.data()), qint64(text.size() * 2));
    return true;
}

// Options OK: the dialog is answered once it shows; the time runs from the
// OK click to the end of the command.
double OptionsOk(CMainFrame* frame, const WString& language, bool autostart)
{
    Clock::time_point clicked;
    QTimer::singleShot(0,
                       [&]
                       {
                           QWidget* dialog = QApplication::activeModalWidget();
                           auto* options = dynamic_cast<IToolsOptionsDialog*>(dialog);
                           if (!options)
                               return;
                           CProgramOptions& working = options->GetWorkingOptions();
                           working.m_strInterfaceLanguage = language;
                           working.m_bAutoStart = autostart ? 1 : 0;
                           working.m_bMinimizeInTray = autostart ? 1 : 0;
                           working.m_strWinShortcut = autostart ? u"Win + Q" : u"Win + S";
                           auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1"));
                           clicked = Clock::now();
                           if (ok)
                               ok->click();
                       });
    if (!frame->ShowOptionsDialog(false))
        return -1;
    return FrameSettingsSeconds(clicked);
}
} // namespace

int RunFrameConfig(const std::vector<std::string>& args)
{
    int rounds = 5;
    // --tree DIR keeps the 100,000 folders in DIR between runs (made when
    // missing): making them takes far longer than the loads measured.
    QString tree;
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--tree" && i + 1 < args.size())
            tree = QString::fromStdString(args[++i]);
        else if (args[i] != "--rounds" || i + 1 >= args.size() ||
                 (rounds = std::max(1, std::atoi(args[++i].c_str()))) <= 0)
        {
            std::fprintf(stderr, "usage: varkel-ui-bench frameconfig [--rounds R] [--tree DIR]\n");
            return 2;
        }
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // The autostart entry goes to the bench's own folder.
    ::setenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("config")).toUtf8().constData(), 1);
    CMainFrame::SetTrayIconHostFactory([] { return std::make_unique<TrayStandIn>(); });
    BenchFrame bench;
    if (!bench.Open())
    {
        std::fprintf(stderr, "frameconfig: the main window did not open\n");
        return 1;
    }
    CMainFrame* frame = bench.frame;
    const QString translation = work.filePath(QStringLiteral("de.lng"));
    if (!WriteUtf16(translation, u"LOCALE_LOCALE=German\r\nLOCALE_LANG=7\r\nLOCALE_SUBLANG=1\r\n"
                                 u"MENU_0=&Datei\r\nMENU_1=&Bearbeiten\r\n"
                                 u"ID_WINDOWS_OUTPUT=Ausgabe\r\n"))
        return 1;
    const WString german = translation.toStdU16String();

    // Options OK, German and English by turns so that every round changes
    // the language.
    double optionsBest = 1e9;
    for (int r = 0; r < rounds; ++r)
    {
        for (bool toGerman : {true, false})
        {
            const double seconds = OptionsOk(frame, toGerman ? german : u"English *", toGerman);
            if (seconds < 0)
            {
                std::fprintf(stderr, "frameconfig: the options dialog did not end with OK\n");
                return 1;
            }
            optionsBest = std::min(optionsBest, seconds);
        }
    }

    // Config Load of 10,000 extension entries naming the translation.
    const WString settings = work.filePath(QStringLiteral("big.ini")).toStdU16String();
    {
        CProgramOptions big;
        big.CopyFrom(CProgramOptions::GetInstance());
        for (int i = 0; i < 10000; ++i)
            big.m_mapSearchExtFilter[u"x" + Utf8ToWide(std::to_string(i))] = u"Text";
        big.m_strInterfaceLanguage = german;
        if (!big.SaveIniFile(settings))
            return 1;
    }
    double configBest = 1e9;
    for (int r = 0; r < rounds; ++r)
    {
        CProgramOptions::GetInstance().m_strInterfaceLanguage = u"English *";
        frame->ApplyInterfaceLanguage(true);
        const auto start = Clock::now();
        if (!frame->LoadConfigFile(settings))
            return 1;
        configBest = std::min(configBest, FrameSettingsSeconds(start));
    }
    if (CProgramOptions::GetInstance().m_mapSearchExtFilter.size() < 10000)
    {
        std::fprintf(stderr, "frameconfig: the settings file's entries were not taken\n");
        return 1;
    }

    // Project Load of 100,000 folders that are there.
    QDir root(tree.isEmpty() ? work.path() : tree);
    root.mkpath(QStringLiteral("folders"));
    std::vector<WString> folders;
    folders.reserve(100000);
    for (int i = 0; i < 100000; ++i)
    {
        const QString name = QStringLiteral("folders/%1/%2").arg(i / 1000).arg(i % 1000);
        if (!root.exists(name) && !root.mkpath(name))
            return 1;
        folders.push_back(root.filePath(name).toStdU16String());
    }
    const WString projectFile = work.filePath(QStringLiteral("big.prj")).toStdU16String();
    if (!WriteProjectFile(projectFile, {}, folders, {}))
        return 1;
    double projectBest = 1e9;
    for (int r = 0; r < rounds; ++r)
    {
        GetSearchProject().Clear();
        const auto start = Clock::now();
        frame->LoadProject(projectFile, 0);
        projectBest = std::min(projectBest, FrameSettingsSeconds(start));
    }
    // The reader's share: the file read and every folder looked at.
    double readBest = 1e9;
    for (int r = 0; r < rounds; ++r)
    {
        GetSearchProject().Clear();
        const auto start = Clock::now();
        GetSearchProject().LoadFromFile(projectFile);
        readBest = std::min(readBest, FrameSettingsSeconds(start));
    }
    const size_t loaded = GetSearchProject().GetFolders().size();
    GetSearchProject().Clear();
    if (loaded != folders.size())
    {
        std::fprintf(stderr, "frameconfig: %zu of %zu folders loaded\n", loaded, folders.size());
        return 1;
    }
    CMainFrame::SetTrayIconHostFactory(nullptr);
    std::printf("Options OK with a language change, OK click to the end:  %8.4f s\n", optionsBest);
    std::printf("Config Load of 10,000 entries, language reapplied:       %8.4f s\n", configBest);
    std::printf("Project Load of 100,000 folders (lists, history, box):    %8.4f s\n",
                projectBest);
    std::printf("  of which the project file read (SearchProject):         %8.4f s\n", readBest);
    return 0;
}
