/*
 * Answers requests for a path with a modal dialog, or with whatever replacement is installed.
 * Callers go through GetSetupFileDialogs, which looks for an installed object on each call and
 * falls back to one shared Qt answerer. Ask keeps nothing between calls: it builds a dialog from
 * the request, runs it and copies out the first chosen path.
 */
#include "jobs/setup/ui/SetupFileDialogs.h"

#include "app/ui/VarkelDocManager.h"
#include "platform/ui/FileDialog.h"

#include <QFileDialog>

namespace
{
class QtFileDialogs final : public ISetupFileDialogs
{
public:
    bool Ask(const FileDialogRequest& request, WString& chosen) override
    {
        CFileDialog dialog(request.parent, QString::fromStdU16String(request.title));
        dialog.setObjectName(QString::fromLatin1(GetSetupFileDialogName(request.kind)));
            const QString initial = QString::fromStdU16String(request.initial);
        switch (request.kind)
        {
        case FileDialogRequest::Open:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case FileDialogRequest::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // The caller asks its own replace question.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            break;
        case FileDialogRequest::Folder:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
        }
        // Filters and a default suffix concern file names, so a folder request ignores both fields
        // even when they are filled.
        if (request.kind != FileDialogRequest::Folder)
        {
            if (!request.filter.empty())
                dialog.setNameFilters(ToQtNameFilters(request.filter).split(QStringLiteral(";;")));
            if (!request.defaultExtension.empty())
                dialog.setDefaultSuffix(QString::fromStdU16String(request.defaultExtension));
        }
        if (!initial.isEmpty())
        {
            // The whole value, however long: the dialog takes any path.
            if (request.kind == FileDialogRequest::Folder)
                dialog.setDirectory(initial);
            else
                dialog.selectFile(initial);
        }
        // On cancel, chosen keeps what the caller had in it, so the caller must test the result
        // and not the string.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().front().toStdU16String();
        return true;
    }
};

// Not owned: whoever installs an object keeps it alive until another one or null is installed.
ISetupFileDialogs* g_installed = nullptr;
} // namespace

ISetupFileDialogs& GetSetupFileDialogs()
{
    // Built on the first call and kept until the program ends, so the reference stays valid
    // between calls.
    static QtFileDialogs qtDialogs;
    return g_installed ? *g_installed : qtDialogs;
}

void SetSetupFileDialogs(ISetupFileDialogs* dialogs)
{
    g_installed = dialogs;
}

const char* GetSetupFileDialogName(FileDialogRequest::Kind kind)
{
    switch (kind)
    {
    case FileDialogRequest::Open:
        return "SetupOpenFileDialog";
    case FileDialogRequest::Save:
        return "SetupSaveFileDialog";
    case FileDialogRequest::Folder:
        return "SetupFolderDialog";
    }
    // Reached only by a value outside the enum.
    return "";
}
