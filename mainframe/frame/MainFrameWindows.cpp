// The main window's Window menu, the View menu's bar switches and Help's
// Tip of the Day.
#include "mainframe/frame/MainFrame.h"

#include "app/core/AppStringTable.h"
#include "app/ui/WindowList.h"
#include "base/Strings.h"
#include "filemanager/operations/PanelCommandRules.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/QtErrorPrompt.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <QAction>
#include <QDate>

#include <algorithm>

void CMainFrame::OnWindowNew()
{
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (!doc || OpenFilesWindowLike(doc))
        return;
    // A file's window: the same file once more, in a window of its own.
    if (CDocTemplate* kind = doc->GetDocTemplate(); kind && !doc->GetPathName().empty())
        kind->OpenDocumentFile(doc->GetPathName().c_str());
}

void CMainFrame::OnUpdateWindowNew(CCmdUI* pCmdUI)
{
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    bool possible = false;
    if (doc)
    {
        auto* pair = dynamic_cast<CDocSearchResults2In1*>(doc);
        auto* panel = dynamic_cast<CDocSearchResults*>(doc);
        possible = pair || (panel && panel->m_pOwnerDocument) ||
                   (doc->GetDocTemplate() && !doc->GetPathName().empty());
    }
    pCmdUI->Enable(possible);
}

void CMainFrame::OnWindowClose()
{
    if (CMDIChildWnd* child = MDIGetActive(); child && child->m_hWnd)
        child->SendMessage(WM_CLOSE);
}

void CMainFrame::OnWindowCloseAll()
{
    // Each window closes as its tab's button closes it; one whose document
    // is not let go (Cancel on its save question) stays, and so do the
    // windows after it.
    std::vector<QPointer<CMDIChildWnd>> windows;
    for (CMDIChildWnd* child : GetChildFrames())
        windows.emplace_back(child);
    for (const QPointer<CMDIChildWnd>& child : windows)
    {
        if (!child || !child->m_hWnd)
            continue;
        child->SendMessage(WM_CLOSE);
        const std::vector<CMDIChildWnd*> left = GetChildFrames();
        if (child && std::find(left.begin(), left.end(), child.data()) != left.end() &&
            child->m_hWnd)
            break;
    }
}

void CMainFrame::OnWindowArrange(UINT nID)
{
    std::vector<CMDIChildWnd*> order = GetChildFrames();
    if (order.empty())
        return;
    // The active window ends on top, and stays the active one.
    CMDIChildWnd* active = MDIGetActive();
    if (auto it = std::find(order.begin(), order.end(), active); it != order.end())
        std::rotate(it, it + 1, order.end());
    UseWindowView();
    if (nID == ID_WINDOW_CASCADE)
        CascadeMdiWindows(GetMdiArea(), order);
    else
        TileMdiWindows(GetMdiArea(), order, nID == ID_WINDOW_TILE_HORZ);
    if (active)
        MDIActivate(active);
}

void CMainFrame::OnArrangeIcons()
{
    // The minimised windows in a row along the area's bottom edge, wrapping
    // upwards when the row is full.
    QMdiArea* area = GetMdiArea();
    const QRect space = area->viewport()->rect();
    int x = 0;
    int y = space.bottom() + 1;
    int rowHeight = 0;
    for (CMDIChildWnd* child : GetChildFrames())
    {
        QMdiSubWindow* sub = child->GetMdiSubWindow();
        if (!sub || !sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (x > 0 && x + size.width() > space.width())
        {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        sub->move(x, y - size.height());
        x += size.width();
    }
}

void CMainFrame::OnUpdateHasWindow(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

void CMainFrame::OnViewToolbar()
{
    std::vector<QPointer<QToolBar>> shown;
    for (QToolBar* bar : m_vecBars)
        if (!bar->isHidden())
            shown.emplace_back(bar);
    if (!shown.empty())
    {
        for (const QPointer<QToolBar>& bar : shown)
            bar->hide();
        m_vecBarsHiddenByToggle = std::move(shown);
        return;
    }
    bool back = false;
    for (const QPointer<QToolBar>& bar : m_vecBarsHiddenByToggle)
        if (bar)
        {
            bar->show();
            back = true;
        }
    m_vecBarsHiddenByToggle.clear();
    // Bars hidden one by one (or in a saved layout) come back as the main
    // bar at least.
    if (!back)
        if (QToolBar* bar = GetCommandBar(IDR_TOOLBAR_STANDARD))
            bar->show();
}

void CMainFrame::OnUpdateViewToolbar(CCmdUI* pCmdUI)
{
    const bool shown =
        std::any_of(m_vecBars.begin(), m_vecBars.end(), [](QToolBar* bar) { return !bar->isHidden(); });
    pCmdUI->Enable(!m_bFullScreen && !m_vecBars.empty());
    pCmdUI->SetCheck(shown ? 1 : 0);
}

void CMainFrame::OnViewStatusBar()
{
    if (m_wndStatusBar)
        m_wndStatusBar->setVisible(m_wndStatusBar->isHidden());
}

void CMainFrame::OnUpdateViewStatusBar(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bFullScreen && m_wndStatusBar);
    pCmdUI->SetCheck(m_wndStatusBar && !m_wndStatusBar->isHidden() ? 1 : 0);
}

namespace
{
// One tip a key: what a function key does in a file panel, as the key's
// tool tip on the function-key bar says it.
std::vector<WString> FunctionKeyTips()
{
    struct Modifiers
    {
        const char16_t* name;
        uint32_t word; // the function-key bar's: 0x1 Alt, 0x4 Ctrl, 0x10 Shift
    };
    static const Modifiers kRows[] = {
        {u"", 0},          {u"Alt+", 0x1},       {u"Shift+", 0x10},      {u"Ctrl+", 0x4},
        {u"Alt+Shift+", 0x11}, {u"Ctrl+Alt+", 0x5}, {u"Ctrl+Shift+", 0x14}, {u"Ctrl+Alt+Shift+", 0x15},
    };
    std::vector<WString> tips;
    for (const Modifiers& row : kRows)
        for (int item = 0; item < 12; ++item)
        {
            const PanelFKeyLabel label = ChoosePanelFKeyLabel(item, row.word, false, false, false);
            const WString text = CAppStringTable::GetInstance().GetString(label.id, label.key);
            const size_t cut = text.find(u'\n');
            if (cut == WString::npos || cut + 1 >= text.size() || text.starts_with(u"_"))
                continue;
            tips.push_back(WString(row.name) + u"F" + UIntToStr(uint32_t(item + 1)) + u": " +
                           text.substr(cut + 1));
        }
    return tips;
}
} // namespace

void CMainFrame::OnTipOfTheDay()
{
    const std::vector<WString> tips = FunctionKeyTips();
    if (tips.empty())
        return;
    // The day's tip first, then the next one each time.
    static size_t next = size_t(QDate::currentDate().dayOfYear());
    ErrorPromptRequest request;
    request.text = tips[next++ % tips.size()];
    QString caption = GetCommandAction(ID_HELP_TIP_OF_THE_DAY)->text();
    request.caption = caption.remove(u'&').section(u'\t', 0, 0).toStdU16String();
    request.type = MB_OK | MB_ICONINFORMATION;
    request.parent = m_hWnd;
    ShowMessageBox(request);
}
