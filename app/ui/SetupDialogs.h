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
