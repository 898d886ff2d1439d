/*
 * Runs a modal save dialog whose name filters come from the string table and returns the chosen
 * path as UTF-16; nothing is written here.
 */
#include "jobs/ui/SavePathsDialog.h"

#include "app/core/AppStringTable.h"
#include "app/ui/VarkelDocManager.h"
#include "platform/ui/FileDialog.h"

#include <QFileDialog>

WString AskSavePathsFile(QWidget* parent)
{
    const WString filter =
        CAppStringTable::GetInstance().GetString(311, u"IDS_PATHSRERULTFILESMASK");
    CFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("VarkelSavePathsDialog"));
    dialog.setNameFilters(ToQtNameFilters(filter).split(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An accepted dialog without a selection counts as cancelled, so front() never meets an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return WString();
    return dialog.selectedFiles().front().toStdU16String();
}
