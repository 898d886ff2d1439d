/*
 * Asks for one existing table file and passes its path to the document manager, which opens it in
 * a table window. An empty path stands for no choice on the way between the two.
 */
#include "table/ui/TableOpenDialog.h"

#include "app/core/AppStringTable.h"
#include "app/core/SearchProject.h"
#include "app/ui/VarkelDocManager.h"
#include "platform/ui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

// Qt takes ";;" as the border between name filters; AskTableFile splits there again. Lower and
// upper case are both listed, so DATA.CSV matches where case counts; Data.Csv needs the second
// filter.
QString TableOpenFilters()
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    return QString::fromStdU16String(
               strings.GetStringDef(u"IDS_TABLE_OPEN_FILTER_TABLES", u"Tables")) +
           QStringLiteral(" (*.csv *.CSV *.tsv *.TSV *.txt *.TXT);;") +
           QString::fromStdU16String(
               strings.GetStringDef(u"IDS_TABLE_OPEN_FILTER_ALL", u"All files")) +
           QStringLiteral(" (*)");
}

WString AskTableFile(QWidget* parent, const WString& folder)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    const WString start = folder.empty() ? GetSearchProject().GetDisplayName() : folder;
    CFileDialog dialog(
        parent,
        QString::fromStdU16String(strings.GetStringDef(u"IDS_TABLE_OPEN_TITLE", u"Open Table")),
        QString::fromStdU16String(start));
    dialog.setObjectName(QStringLiteral("TableOpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(TableOpenFilters().split(QStringLiteral(";;")));
    // The list test protects front() below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return WString();
    return dialog.selectedFiles().front().toStdU16String();
}

CDocument* OpenTableFromDialog(QWidget* parent, const WString& folder)
{
    CVarkelDocManager* manager = GetVarkelDocManager();
    // Checked first, so the user isn't asked for a file nothing could open.
    if (!manager)
        return nullptr;
    const WString path = AskTableFile(parent, folder);
    return path.empty() ? nullptr : manager->OpenInTableViewer(path);
}
