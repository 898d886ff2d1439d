// The main window's commands for the search project, its file and the jobs'
// parameters, the settings file and the translation file: File > Config,
// File > GUI Translation and Tools > Search Project.
#include "mainframe/frame/MainFrame.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/PaneViewInterfaces.h"
#include "app/ui/ProjectSettingsRun.h"
#include "app/ui/SetupDialogs.h"
#include "app/ui/VarkelDocManager.h"
#include "base/ErrorTexts.h"
#include "base/FolderText.h"
#include "base/LogManager.h"
#include "mainframe/config/KestrinConfig.h"
#include "platform/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace
{
// The project's display name is a folder, an index file or a project
// file: the dialog starts in that folder, or in the one holding the file.
QString StartFolder(const WString& displayName)
{
    const QString name = QString::fromStdU16String(displayName);
    if (name.isEmpty())
        return {};
    const QFileInfo info(name);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}
} // namespace

WString CMainFrame::ChooseSettingsFile(bool bSave, UINT nMaskId, const WChar* pszMaskKey,
                                       const char* pszObjectName)
{
    CFileDialog dialog(this);
    dialog.setObjectName(QString::fromLatin1(pszObjectName));
    dialog.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog asks nothing before a file is replaced: the project writer
    // asks itself, and the settings and translation files are replaced as
    // chosen.
    if (bSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(
        ToQtNameFilters(CAppStringTable::GetInstance().GetString(nMaskId, pszMaskKey))
            .split(QStringLiteral(";;")));
    const QString folder = StartFolder(GetSearchProject().GetDisplayName());
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdU16String();
}

bool CMainFrame::LoadProject(const WString& path, int nIndex)
{
    GetSearchProject().LoadFromFile(path);
    CProgramOptions::GetInstance().AddProjectToHistory(path, size_t(std::max(nIndex, 0)));
    FillPathHistoryCombo(nIndex);
    return true;
}

void CMainFrame::OnProjectLoad()
{
    const WString path =
        ChooseSettingsFile(false, 134, u"IDS_PROJECTFILESMASK", "ProjectLoadDialog");
    if (!path.empty())
        LoadProject(path, 0);
}

void CMainFrame::OnConfigLoad()
{
    const WString path = ChooseSettingsFile(false, 168, u"IDS_CONFIGFILESMASK", "ConfigLoadDialog");
    if (!path.empty())
        LoadConfigFile(path);
}

bool CMainFrame::LoadConfigFile(const WString& path)
{
    // The reader applies every default before it opens the file, so a file
    // that cannot be read would leave only defaults, saved over the
    // program's settings at exit: read into a scratch copy first.
    CProgramOptions loaded;
    if (!loaded.LoadIniFile(path))
    {
        LogLine(u"Settings not loaded: cannot read " + path, LOG_ERROR);
        return false;
    }
    // The program's own settings file stays where it is: the loaded file
    // only lends its values.
    CProgramOptions& options = CProgramOptions::GetInstance();
    const WString settingsFile = options.m_strSettingsFilePath;
    options.CopyFrom(loaded);
    options.m_strSettingsFilePath = settingsFile;
    ApplyInterfaceLanguage(true);
    return true;
}

void CMainFrame::OnConfigSaveAs()
{
    const WString path = ChooseSettingsFile(true, 168, u"IDS_CONFIGFILESMASK", "ConfigSaveDialog");
    if (!path.empty() && !CProgramOptions::GetInstance().SaveIniFile(path))
        LogLine(u"Settings not saved to " + path + u": " + GetSystemErrorText(errno), LOG_ERROR);
}

void CMainFrame::OnProjectSettings()
{
    if (RunProjectSettingsDialog(this))
    {
        FillPathHistoryCombo(0);
        SaveSettingsFile();
    }
}

void CMainFrame::OnIndexMount()
{
    const WString path =
        ChooseSettingsFile(false, 140, u"IDS_INDEXFILESMASK", "IndexMountDialog");
    if (path.empty())
        return;
    // The project takes a file once; either way the user is told which
    // index the searches now use.
    GetSearchProject().AddIndexFile(path);
    SetMessageText(u"Index mounted: " + path);
}

void CMainFrame::OnClassificatorMount()
{
    const WString path = ChooseSettingsFile(false, 143, u"IDS_CLASSIFICATORFILESMASK",
                                            "ClassificatorMountDialog");
    if (!path.empty())
        GetSearchProject().AddClassificatorFile(path);
}

void CMainFrame::OnAddSearchFolder()
{
    CFileDialog dialog(this, QString::fromStdU16String(CAppStringTable::GetInstance().GetString(
                                 283, u"IDS_SELECT_DIRECTORY")));
    dialog.setObjectName(QStringLiteral("AddSearchFolderDialog"));
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    const QString folder = StartFolder(GetSearchProject().GetDisplayName());
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Only a folder that is there is taken, as the dialog's own check would.
    const QFileInfo chosen(dialog.selectedFiles().front());
    if (chosen.isDir())
        GetSearchProject().AddFolder(chosen.absoluteFilePath().toStdU16String());
}

bool CMainFrame::SaveProjectTo(const WString& path)
{
    SearchProject& project = GetSearchProject();
    std::vector<WString> indexFiles;
    std::vector<WString> folders;
    std::vector<WString> classificatorFiles;
    {
        // A job reading the project waits only for the copies, never for
        // the replace question the writer may ask.
        std::lock_guard lock(project.GetLock());
        indexFiles = project.m_vecIndexFiles;
        folders = project.m_vecFolders;
        classificatorFiles = project.m_vecClassificatorFiles;
    }
    if (WriteProjectFile(path, indexFiles, folders, classificatorFiles))
        return true;
    LogLine(u"Project not saved to " + path, LOG_ERROR);
    return false;
}

void CMainFrame::OnProjectSave()
{
    const WString path = GetSearchProject().GetPath();
    if (path.empty())
    {
        // A project that never had a file is saved as a new one.
        OnProjectSaveAs();
        return;
    }
    SaveProjectTo(path);
}

void CMainFrame::OnProjectSaveAs()
{
    const WString path =
        ChooseSettingsFile(true, 134, u"IDS_PROJECTFILESMASK", "ProjectSaveDialog");
    if (!path.empty())
        SaveProjectTo(path);
}

void CMainFrame::OnTranslationLoad()
{
    const WString path =
        ChooseSettingsFile(false, 169, u"IDS_TRANSLATIONFILESMASK", "TranslationLoadDialog");
    if (path.empty())
        return;
    CProgramOptions::GetInstance().m_strInterfaceLanguage = path;
    ApplyInterfaceLanguage(true);
}

void CMainFrame::OnTranslationSaveAs()
{
    const WString path =
        ChooseSettingsFile(true, 169, u"IDS_TRANSLATIONFILESMASK", "TranslationSaveDialog");
    if (!path.empty() && !CAppStringTable::GetInstance().SaveToFile(path))
        LogLine(u"Translation not saved to " + path, LOG_ERROR);
}

void CMainFrame::OnNewIndexParameters()
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    CIndexParamsInfo record = options.GetIndexParams();
    bool create = false;
    if (RunJobParamsDialog("CIndexParamsConfDlg", this, record, create) != IDOK)
        return;
    options.GetIndexParams() = record;
    ApplyExtFilterMap(options.GetIndexParams().m_mapExtFilter);
    if (create)
        OnIndexStart();
}

void CMainFrame::OnNewClassificatorParameters()
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    CClassificatorParamsInfo record = options.GetClassificatorParams();
    bool create = false;
    if (RunJobParamsDialog("CClassificatorParamsConfDlg", this, record, create) != IDOK)
        return;
    options.GetClassificatorParams() = record;
    if (create)
        OnClassificatorStart();
}

void CMainFrame::OnNewConsole()
{
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->OpenConsole(WString());
}

LRESULT CMainFrame::OnFolderTreeSelect(WPARAM, LPARAM lParam)
{
    // While the tree view is being made its first selection is no choice.
    if (m_bSuppressFolderTreeSync)
        return 0;
    const auto* record = reinterpret_cast<const FolderTreeSelection*>(lParam);
    // The roots ("Computer", the network) give no path.
    if (!record || record->path.empty())
        return 0;
    const WString& path = record->path;
    const WString current =
        m_wndProjectCombo ? m_wndProjectCombo->currentText().toStdU16String() : WString();
    WString currentFolder = current;
    WString pickedFolder = path;
    TrimTrailingSlashes(currentFolder);
    TrimTrailingSlashes(pickedFolder);
    // Paths on Linux are case-sensitive: "/Docs" is not "/docs".
    if (currentFolder == pickedFolder)
        return 0;
    SetProjectFromText(path, 0);
    FillPathHistoryCombo(0);
    SendMessage(WM_COMMAND, ID_VIEW_REFRESH_FROM_PROJECT, 0);
    SyncConsoleFolder();
    return 0;
}
