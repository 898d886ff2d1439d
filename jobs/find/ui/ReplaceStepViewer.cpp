#include "jobs/find/ui/ReplaceStepViewer.h"

#include "app/ui/VarkelDocManager.h"
#include "kestrin/filters/FilterNone.h"
#include "platform/Utf8.h"
#include "viewers/textview/TextReaders.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QTimer>

#include <algorithm>

namespace
{
CViewVarkelViewer* ViewOf(CDocument* doc)
{
    if (!doc)
        return nullptr;
    for (CView* view : doc->GetViews())
        if (auto* viewer = dynamic_cast<CViewVarkelViewer*>(view))
            return viewer;
    return nullptr;
}

// The view shows the file's own bytes as text (not a filter's text of
// them, nor the hex editor).
bool ShowsFileAsText(CViewVarkelViewer* view, const WString& path)
{
    TextView* text = view ? view->GetTextView() : nullptr;
    return text && view->GetMode() == kViewerModeText && text->GetDocument().GetFileName() == path;
}
} // namespace

bool CReplaceStepViewer::OpenFile(const std::string& path, WString& reason)
{
    m_pView.clear();
    m_path = Utf8ToWide(path);
    CVarkelDocManager* docs = GetVarkelDocManager();
    CViewVarkelViewer* view = docs ? ViewOf(docs->OpenInEditor(m_path, ViewPosition())) : nullptr;
    if (!view)
    {
        reason = u"it could not be opened in the editor";
        return false;
    }
    // Replacing in a filter's text and saving that would put the text in
    // place of the file: the file is shown as its own bytes.
    if (!ShowsFileAsText(view, m_path))
        view->LoadFile(true, FilterBits::Name(), ViewPosition());
    if (!ShowsFileAsText(view, m_path))
    {
        reason = u"it cannot be shown as text in the editor";
        return false;
    }
    TextView* text = view->GetTextView();
    if (text->GetEditMode() == 0)
        text->SendMessage(WM_USER + 25, 1);
    m_pView = view;
    m_shown.erase(std::remove_if(m_shown.begin(), m_shown.end(),
                                [](const QPointer<CViewVarkelViewer>& v) { return v.isNull(); }),
                 m_shown.end());
    if (std::none_of(m_shown.begin(), m_shown.end(),
                     [view](const QPointer<CViewVarkelViewer>& v) { return v.data() == view; }))
        m_shown.emplace_back(view);
    return true;
}

TextView* CReplaceStepViewer::Text() const
{
    CViewVarkelViewer* view = m_pView.data();
    return ShowsFileAsText(view, m_path) ? view->GetTextView() : nullptr;
}

bool CReplaceStepViewer::GetText(WString& text)
{
    text.clear();
    TextView* view = Text();
    if (!view)
        return false;
    TextDocument& doc = view->GetDocument();
    text.reserve(size_t(doc.CharCount()));
    TextReader reader = doc.MakeReader(0);
    WString chunk(kTextReaderChunk, u'\0');
    while (const size_t n = reader.Read(chunk.data(), chunk.size()))
        text.append(chunk, 0, n);
    return true;
}

void CReplaceStepViewer::GetSelection(uint64_t& start, uint64_t& end)
{
    start = end = 0;
    if (TextView* view = Text())
    {
        start = std::min(view->GetSelectionAnchor(), view->GetSelectionEnd());
        end = std::max(view->GetSelectionAnchor(), view->GetSelectionEnd());
        // A caret without a selection stands where the user put it.
        if (start == end)
            start = end = view->GetCaretOffset();
    }
}

void CReplaceStepViewer::Select(uint64_t start, uint64_t end)
{
    TextView* view = Text();
    if (!view)
        return;
    view->SelectRange(start, end);
    // The find pane the steps are driven from is slid out over the editor:
    // the selected match is shown beside it, as a find in the editor shows
    // its own. An editor just opened is laid out once the events are
    // handled.
    m_pView->KeepMatchClearOfOverlay();
    QTimer::singleShot(0, m_pView.data(),
                       [editor = m_pView]
                       {
                           if (editor)
                               editor->KeepMatchClearOfOverlay();
                       });
}

bool CReplaceStepViewer::ReplaceRange(uint64_t start, uint64_t end, const WString& text)
{
    TextView* view = Text();
    if (!view || !view->ReplaceRange(start, end, text))
        return false;
    m_pView->UpdateModifiedState();
    return true;
}

bool CReplaceStepViewer::IsModified()
{
    TextView* view = Text();
    return view && view->GetDocument().IsModified();
}

bool CReplaceStepViewer::Save()
{
    CViewVarkelViewer* view = m_pView.data();
    return Text() && view->SaveDocument(view->GetFilePath()) != 0;
}

bool CReplaceStepViewer::IsSessionWindow(HWND window) const
{
    if (!window)
        return false;
    return std::any_of(m_shown.begin(), m_shown.end(),
                       [window](const QPointer<CViewVarkelViewer>& view)
                       { return view && view->m_hWnd == window; });
}
