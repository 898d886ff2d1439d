/*
 * Saves a document by sending its target path to its views as a command, since the views do the
 * writing. The path comes from the caller or from a save dialog; the document carries it while the
 * views work and gets its old one back if the save fails.
 */
#include "table/ui/DocumentSave.h"

#include "app/core/AppStringTable.h"
#include "app/ui/VarkelDocManager.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace
{
WString AskSavePath()
{
    const WString filter = CAppStringTable::GetInstance().GetString(173, u"IDS_TEXTFILESMASK");
    CWnd* main = AfxGetMainWnd();
    CFileDialog dialog(main ? main->GetWidget() : nullptr);
    dialog.setObjectName(QStringLiteral("VarkelSaveAsDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(ToQtNameFilters(filter).split(QStringLiteral(";;")));
    // A cancelled dialog gives an empty path, which skips the views and leaves the answer at 0, so
    // the save reports false.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return WString();
    return dialog.selectedFiles().front().toStdU16String();
}
} // namespace

bool SaveDocumentThroughViews(CDocument& doc, const WChar* lpszPathName)
{
    WString path = lpszPathName ? WString(lpszPathName) : WString();
    if (path.empty())
        path = AskSavePath();
    const WString oldPath = doc.GetPathName();
    LRESULT answer = 0;
    if (!path.empty())
    {
        // A view may close the document's other views: walk a copy.
        const std::vector<CView*> views = doc.GetViews();
        for (CView* view : views)
        {
            if (!view || !view->GetSafeHwnd())
                continue;
            // Set before the message, because SendMessage returns only once the view has handled
            // it: the document has the new path throughout the write.
            doc.SetPathName(path, true);
            answer = view->SendMessage(WM_COMMAND, kSaveToPathCommand, LPARAM(path.c_str()));
        }
    }
    if (answer == 0)
    {
        doc.SetPathName(oldPath, true);
        return false;
    }
    return true;
}

WString MakeDocumentTitle(const WString& title, bool modified)
{
    return MakeModifiedTitle(title, modified);
}
