/*
 * Turns menu trees into Qt menus with one recursive walk, leaving it to a factory to supply the
 * action of each command. Popup menus use the caller's factory; a frame's menu bar uses one that
 * hands out the frame's shared actions and remembers which ids it has placed.
 */
#include "mainframe/ui/MenuBuilder.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace
{
QString ToQString(const WString& text)
{
    return QString::fromStdU16String(text);
}
} // namespace

void FillMenu(QMenu* pMenu, const MenuTree& tree, const MenuActionFactory& makeAction)
{
    for (const MenuItem& item : tree)
    {
        switch (item.kind)
        {
        case MenuItem::Separator:
            pMenu->addSeparator();
            break;
        case MenuItem::Popup:
        {
            QMenu* sub = pMenu->addMenu(ToQString(item.text));
            FillMenu(sub, item.items, makeAction);
            break;
        }
        case MenuItem::Command:
            // A factory may return null to leave a command out of the menu.
            if (QAction* action = makeAction(item.nID, item.text, pMenu))
                pMenu->addAction(action);
            break;
        }
    }
}

QMenu* CreatePopupMenu(UINT nMenuId, size_t nPopup, QWidget* pParent,
                       const MenuActionFactory& makeAction)
{
    const std::shared_ptr<const MenuTree> tree = FindMenuResource(nMenuId);
    // nPopup counts all top-level items, so an index that falls on a separator or a command gives
    // null.
    if (!tree || nPopup >= tree->size() || (*tree)[nPopup].kind != MenuItem::Popup)
        return nullptr;
    auto* menu = new QMenu(pParent);
    FillMenu(menu, (*tree)[nPopup].items, makeAction);
    return menu;
}

QMenuBar* BuildFrameMenuBar(CFrameWnd* pFrame, UINT nMenuId)
{
    const std::shared_ptr<const MenuTree> tree = FindMenuResource(nMenuId);
    if (!pFrame || !tree)
        return nullptr;
    return BuildFrameMenuBarFromTree(pFrame, *tree);
}

QMenuBar* BuildFrameMenuBarFromTree(CFrameWnd* pFrame, const MenuTree& tree)
{
    if (!pFrame)
        return nullptr;
    auto* bar = new QMenuBar(pFrame);
    // Captured by reference, so the factory may be used only while this function runs.
    std::set<UINT> placed;
    const MenuActionFactory makeAction = [pFrame, &placed](UINT nID, const WString& text,
                                                           QMenu* pMenu) -> QAction*
    {
        QAction* shared = pFrame->GetCommandAction(nID);
        // The first place of an id names the shared action. If an id comes first as "Copy" and
        // later as "Copy file", the shared action reads "Copy" and the second place gets its own
        // item.
        if (placed.insert(nID).second)
        {
            shared->setText(ToQString(text));
            return shared;
        }
        if (shared->text() == ToQString(text))
            return shared;
        // The same command under another text in another place.
        auto* item = new QAction(ToQString(text), pMenu);
        SetActionCommandId(item, nID);
        // Forwards to the shared action, whose trigger does nothing while it is disabled.
        QObject::connect(item, &QAction::triggered, shared, &QAction::trigger);
        return item;
    };
    for (const MenuItem& top : tree)
    {
        // Commands and separators at the top level are skipped; the bar holds popups only.
        if (top.kind != MenuItem::Popup)
            continue;
        QMenu* menu = bar->addMenu(ToQString(top.text));
        FillMenu(menu, top.items, makeAction);
    }
    pFrame->setMenuBar(bar);
    pFrame->HookMenuUpdates(bar);
    return bar;
}
