/*
 * Derives a document's title, display path and local path from one stored path, and hands saving
 * and position queries over to the views. Path and modified-state changes both end in SetTitle, so
 * the caption's mark is always rebuilt from the current flag.
 */
#include "viewers/ui/DocVarkelViewer.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/AppMessageBox.h"
#include "base/LogManager.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "sources/archives/UPath.h"
#include "table/ui/DocumentSave.h"
#include "viewers/ui/ViewVarkelViewer.h"

IMPLEMENT_DYNCREATE(CDocVarkelViewer, CDocument)
IMPLEMENT_DYNCREATE(CDocVarkelEditor, CDocVarkelViewer)

namespace
{
WString WithoutTrailingSeparators(WString path)
{
    // Stopping at one character keeps the root: "/home/a//" becomes "/home/a", but "/" stays "/".
    while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    return path;
}

WString FileNamePart(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == WString::npos ? path : path.substr(slash + 1);
}
} // namespace

CDocVarkelViewer::CDocVarkelViewer() = default;
CDocVarkelViewer::~CDocVarkelViewer() = default;

void CDocVarkelViewer::SetTitle(const WString& title)
{
    CDocument::SetTitle(MakeDocumentTitle(title, IsModified()));
}

void CDocVarkelViewer::SetPathName(const WString& path, bool)
{
    // No recent-file list here: the path and the title only.
    m_strPathName = path;
    WString title = FileNamePart(WithoutTrailingSeparators(path));
    // The root has nothing after its slash, so "/" is titled with the display path instead of an
    // empty name.
    if (title.empty())
        title = GetDisplayPath();
    SetTitle(title);
    m_pLocalPath =
        std::make_unique<UPath>(path, CProgramOptions::GetInstance().GetTemporaryFolder());
}

void CDocVarkelViewer::SetModifiedFlag(bool bModified)
{
    // The flag is stored first because SetTitle reads it back through IsModified.
    m_bModified = bModified;
    SetTitle(GetTitle());
}

bool CDocVarkelViewer::OnOpenDocument(const WChar* lpszPathName)
{
    if (!lpszPathName)
        return false;
    // The qualified call bypasses the override above, which would rebuild the title from the old
    // one. The path itself is not stored here; SetPathName does that.
    CDocument::SetModifiedFlag(false);
    SetTitle(WithoutTrailingSeparators(lpszPathName));
    return true;
}

bool CDocVarkelViewer::OnSaveDocument(const WChar*)
{
    // Saving goes through the views.
    ReportAssertion(u"false", u"DocVarkelViewer", 82);
    return false;
}

void CDocVarkelViewer::OnCloseDocument()
{
    // Set before the base call, so that code running during the close already sees IsClosing() as
    // true.
    m_bClosing = true;
    CDocument::OnCloseDocument();
}

bool CDocVarkelViewer::SaveModified()
{
    if (!IsModified())
        return true;
    auto& strings = CAppStringTable::GetInstance();
    WString name = FileNamePart(GetDisplayPath());
    if (name.empty())
        name = GetTitle().empty() ? WString(u"Untitled") : GetTitle();
    if (name.size() > 260)
        name.resize(260);
    WString question = strings.GetString(1020, u"IDS_ASK_TO_SAVE");
    // Just the first "%1" is filled in, and a text without it is shown as it is.
    const size_t at = question.find(u"%1");
    if (at != WString::npos)
        question.replace(at, 2, name);
    const WString prompt = strings.GetString(1021, u"IDS_MESSAGEBOX_HEADER_ASK_TO_SAVE") +
                           strings.GetString(1015, u"IDS_MESSAGEBOX_HEADER_SEPARATOR") + question;
    // Cancel stops the close, and so does a Yes whose save fails. Any other answer lets it go on
    // without saving.
    switch (ShowAppMessageBoxWithHeader(AfxGetApp(), prompt, MB_YESNOCANCEL, 0))
    {
    case IDCANCEL:
        return false;
    case IDYES:
        return DoFileSave();
    default:
        return true;
    }
}

bool CDocVarkelViewer::DoSave(const WChar* lpszPathName, bool)
{
    return SaveDocumentThroughViews(*this, lpszPathName);
}

WString CDocVarkelViewer::GetDisplayPath() const
{
    return WithoutTrailingSeparators(m_strPathName);
}

WString CDocVarkelViewer::GetLocalPath() const
{
    // Before SetPathName has run there is no UPath, and the display path serves.
    if (m_pLocalPath)
    {
        const WString onDisc = m_pLocalPath->GetPathOnDisc();
        return WithoutTrailingSeparators(onDisc);
    }
    return GetDisplayPath();
}

void CDocVarkelViewer::GetViewPosition(ViewPosition& position)
{
    position = ViewPosition();
    for (CView* view : GetViews())
    {
        if (!view || !view->GetSafeHwnd())
            continue;
        // The two arrays run in parallel: the answer to codes[i] lands in *fields[i], so their
        // orders must match.
        int64_t* fields[] = {&position.caretOffset, &position.firstVisibleOffset,
                             &position.hexCaretOffset, &position.hexFirstVisibleOffset};
        const UINT codes[] = {kNotifyTextCaret, kNotifyTextFirstVisible, kNotifyHexCaret,
                              kNotifyHexFirstVisible};
        for (int i = 0; i < 4; ++i)
        {
            NMPAYLOAD notify = MakeNotify(nullptr, 0, codes[i]);
            *fields[i] = int64_t(::SendMessage(view->GetSafeHwnd(), notify));
        }
        // One answer is enough: views after the first with a window are not asked.
        break;
    }
}
