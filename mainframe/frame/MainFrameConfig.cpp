// The main window's commands for the search project file and the settings
// file: File > Config and Tools > Search Project > Load.
#include "mainframe/frame/MainFrame.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/ProjectSettingsRun.h"
#include "app/ui/VarkelDocManager.h"
#include "base/LogManager.h"
#include "platform/ui/CmdUI.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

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
    QFileDialog dialog(this);
    dialog.setObjectName(QString::fromLatin1(pszObjectName));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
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
        LogLine(u"Settings not saved to " + path, LOG_ERROR);
}

void CMainFrame::OnProjectSettings()
{
    if (RunProjectSettingsDialog(this))
        FillPathHistoryCombo(0);
}
