/*
 * Rebuilds a command-bar popup in place each time FillPopup runs. The placeholder action marks the
 * spot: items left behind it are deleted, and new ones made from the settings go in at the same
 * position. A customize flag shared by all popups stops the work after the cleanup, leaving the
 * placeholder visible. The derived classes differ just in the kind they pass to the base.
 */
#include "mainframe/frame/ControlPopupCfg.h"

#include "app/core/ProgramOptions.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QAction>
#include <QMenu>

#include <atomic>

IMPLEMENT_DYNAMIC(CControlPopupFill, CObject)
IMPLEMENT_DYNCREATE(CControlProjCfg, CControlPopupFill)
IMPLEMENT_DYNCREATE(CControlHotPathsCfg, CControlPopupFill)
IMPLEMENT_DYNCREATE(CControlDriveSelectCfg, CControlPopupFill)

namespace
{
// One flag for every popup; FillPopup reads it, so a change reaches a menu at its next fill.
std::atomic<bool> s_customize{false};

QString ToQt(const WString& text)
{
    return QString::fromStdU16String(text);
}
} // namespace

void CControlPopupFill::SetCustomizeMode(bool customize)
{
    s_customize = customize;
}

bool CControlPopupFill::IsCustomizeMode()
{
    return s_customize;
}

QAction* CControlPopupFill::FindPlaceholder(QMenu* pMenu, popupitems::Kind kind)
{
    const UINT id = popupitems::PlaceholderId(kind);
    for (QAction* action : pMenu->actions())
        if (GetActionCommandId(action) == id)
            return action;
    return nullptr;
}

void CControlPopupFill::FillPopup(QMenu* pMenu)
{
    if (!pMenu)
        return;
    QAction* placeholder = FindPlaceholder(pMenu, m_kind);
    if (!placeholder)
    {
        placeholder = pMenu->addAction(ToQt(popupitems::PlaceholderText(m_kind)));
        SetActionCommandId(placeholder, popupitems::PlaceholderId(m_kind));
    }
    // This copy of the list keeps its positions while actions are removed from the menu, so at + 1
    // + i stays right throughout the loop. Separators and submenus count as id 0.
    QList<QAction*> actions = pMenu->actions();
    std::vector<UINT> ids;
    ids.reserve(size_t(actions.size()));
    for (QAction* action : actions)
        ids.push_back(action->isSeparator() || action->menu() ? 0 : GetActionCommandId(action));
    const size_t at = size_t(actions.indexOf(placeholder));
    const size_t stale = popupitems::CountStaleItems(m_kind, ids, at);
    for (size_t i = 0; i < stale; ++i)
    {
        QAction* old = actions[qsizetype(at + 1 + i)];
        pMenu->removeAction(old);
        delete old;
    }
    placeholder->setVisible(true);
    if (IsCustomizeMode())
        return;
    placeholder->setVisible(false);

    const auto items = popupitems::ItemsOf(m_kind, CProgramOptions::GetInstance());
    actions = pMenu->actions();
    const qsizetype next = actions.indexOf(placeholder) + 1;
    // Null makes insertAction append. Inserting each item before the same action keeps their
    // order: [P, X] with items C and D becomes [P, C, D, X].
    QAction* before = next < actions.size() ? actions[next] : nullptr;
    for (const auto& item : items)
    {
        auto* action = new QAction(ToQt(item.caption), pMenu);
        SetActionCommandId(action, item.id);
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, action,
                         [id]
                         {
                             if (CWnd* main = AfxGetMainWnd())
                                 main->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
                         });
        pMenu->insertAction(before, action);
    }
}

CControlPopupFill* CControlPopupFill::Clone() const
{
    // The runtime class is that of the actual object, so its default constructor sets the kind
    // again.
    return CreateObjectAs<CControlPopupFill>(GetRuntimeClass());
}

bool CControlPopupFill::AcceptsDropOn(bool popupBar, int* dropEffect) const
{
    const bool accepts = popupitems::AcceptsDropOn(popupBar);
    if (!accepts && dropEffect)
        *dropEffect = 0;
    return accepts;
}
