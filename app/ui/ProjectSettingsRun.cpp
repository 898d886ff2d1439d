/*
 * Carries the search project into the settings dialog and, after IDOK, back again. The lists are
 * stored first, because the setters' answers decide whether classes are reloaded and cached
 * objects dropped; path and history follow.
 */
#include "app/ui/ProjectSettingsRun.h"

#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/SetupDialogs.h"
#include "kestrin/classify/ClassesInfo.h"
#include "kestrin/classify/Classifier.h"
#include "kestrin/core/ObjectRingCache.h"
#include "platform/ui/Dialog.h"

#include <memory>

bool RunProjectSettingsDialog(QWidget* parent)
{
    std::unique_ptr<CDialog> dialog(
        CreateObjectAs<CDialog>(CRuntimeClass::FromName("CProjectSettingsDlg")));
    // A cast of null gives null, so an unknown class and a dialog without this interface leave by
    // the same exit.
    auto* settings = dynamic_cast<IProjectSettingsDialog*>(dialog.get());
    if (!settings)
        return false;
    // The flags are passed again because Qt's one-argument setParent would clear them and embed
    // the dialog in the parent.
    dialog->setParent(parent, dialog->windowFlags());
    SearchProject& project = GetSearchProject();
    settings->SetProjectPath(project.GetPath());
    settings->SetIndexFiles(project.GetIndexFiles());
    settings->SetFolders(project.GetFolders());
    settings->SetClassificatorFiles(project.GetClassificatorFiles());
    if (dialog->DoModal() != IDOK)
        return false;
    // Each answer gets its own variable: with the calls joined by ||, the first true would skip
    // the remaining setters.
    const bool indexChanged = project.SetIndexFiles(settings->GetIndexFiles());
    const bool foldersChanged = project.SetFolders(settings->GetFolders());
    const bool classesChanged = project.SetClassificatorFiles(settings->GetClassificatorFiles());
    if (classesChanged)
        project.GetClassifier().GetClassesInfo().LoadClassFiles(settings->GetClassificatorFiles());
    // Objects cached for the old sources would answer for the new ones.
    if (indexChanged || foldersChanged || classesChanged)
        ObjectRingCache::GetInstance().Clear();
    project.SetPath(settings->GetProjectPath());
    CProgramOptions::GetInstance().AddProjectToHistory(project.GetSourcesString(), 0);
    return true;
}
