// The set-up dialogs other windows open by run-time class name, without
// linking them: what each answers besides being a CDialog.
//
// "CDefineMask" (the mask dialog) edits one file filter; the caller presets
// it and reads it back after IDOK:
//
//   auto* dialog = CreateObjectAs<CDialog>(CRuntimeClass::FromName("CDefineMask"));
//   if (auto* mask = dynamic_cast<IDefineMaskDialog*>(dialog)) {
//       mask->GetFilter() = preset;
//       if (dialog->DoModal() == IDOK) use(mask->GetFilter());
//   }
//   delete dialog;
//
// "CClassificatorParamsConfDlg" and "CIndexParamsConfDlg" edit a copy of
// the job's parameter record; their create flag says the user asked to
// start the job at once. RunJobParamsDialog does the whole exchange.
#pragma once

#include "kestrin/walk/CFileFilterInfo.h"
#include "mainframe/config/ClassificatorParamsInfo.h"
#include "mainframe/config/IndexParamsInfo.h"
#include "platform/RuntimeClass.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <vector>

class IDefineMaskDialog
{
public:
    virtual CFileFilterInfo& GetFilter() = 0;

protected:
    ~IDefineMaskDialog() = default;
};

template <class Record> class IJobParamsDialog
{
public:
    // The dialog's own record: set it before DoModal, read it after IDOK.
    virtual Record& GetParams() = 0;
    // Set when the dialog ended through its "create" (start now) button.
    virtual bool GetCreateFlag() const = 0;

protected:
    ~IJobParamsDialog() = default;
};

using IClassificatorParamsDialog = IJobParamsDialog<CClassificatorParamsInfo>;
using IIndexParamsDialog = IJobParamsDialog<CIndexParamsInfo>;

// Runs the parameters dialog of the named class over a copy of the record.
// After OK the record holds the dialog's and create the create flag; after
// Cancel both are as they were. IDOK, IDCANCEL, or -1 when the program has
// no such dialog.
template <class Record>
int RunJobParamsDialog(const char* className, QWidget* parent, Record& record, bool& create)
{
    std::unique_ptr<CDialog> dialog(
        CreateObjectAs<CDialog>(CRuntimeClass::FromName(className)));
    auto* params = dynamic_cast<IJobParamsDialog<Record>*>(dialog.get());
    if (!params)
        return -1;
    if (parent)
        dialog->setParent(parent, dialog->windowFlags());
    params->GetParams() = record;
    const int result = dialog->DoModal();
    if (result == IDOK)
    {
        record = params->GetParams();
        create = params->GetCreateFlag();
    }
    return result;
}

// "CProjectSettingsDlg" edits the three lists of a search project and can
// load and save project files itself. The caller hands in the project's
// path and lists and, after IDOK, takes the lists and the path back:
//
//   auto* dialog = CreateObjectAs<CDialog>(CRuntimeClass::FromName("CProjectSettingsDlg"));
//   if (auto* settings = dynamic_cast<IProjectSettingsDialog*>(dialog)) {
//       settings->SetProjectPath(project.GetPath());
//       settings->SetFolders(project.GetFolders()); ...
//       if (dialog->DoModal() == IDOK) project.SetFolders(settings->GetFolders()); ...
//   }
class IProjectSettingsDialog
{
public:
    virtual void SetIndexFiles(const std::vector<WString>& list) = 0;
    virtual void SetFolders(const std::vector<WString>& list) = 0;
    virtual void SetClassificatorFiles(const std::vector<WString>& list) = 0;
    virtual void SetProjectPath(const WString& path) = 0;
    virtual WString GetProjectPath() const = 0;
    virtual const std::vector<WString>& GetIndexFiles() const = 0;
    virtual const std::vector<WString>& GetFolders() const = 0;
    virtual const std::vector<WString>& GetClassificatorFiles() const = 0;

protected:
    ~IProjectSettingsDialog() = default;
};

// "CToolsOptions" edits a working copy of the settings; the caller fills it
// (CProgramOptions::CopyFrom) before DoModal and copies it back only after
// IDOK. Search-only shows the search settings alone.
class CProgramOptions;
class IToolsOptionsDialog
{
public:
    virtual CProgramOptions& GetWorkingOptions() = 0;
    virtual void SetSearchOnly(bool bSearchOnly) = 0;

protected:
    ~IToolsOptionsDialog() = default;
};
