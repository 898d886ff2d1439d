// The project, hot-path and drive popups of the command bars. Each popup
// holds a placeholder item; whenever the popup opens, the placeholder hides
// itself and puts fresh command items behind it, built from the settings
// (mainframe/commands/ControlPopupItems.h). In customize mode only the
// placeholder shows. The items send their commands to the main window.
#pragma once

#include "mainframe/commands/ControlPopupItems.h"
#include "platform/RuntimeClass.h"

class QAction;
class QMenu;

class CControlPopupFill : public CObject
{
    DECLARE_DYNAMIC(CControlPopupFill)
public:
    explicit CControlPopupFill(popupitems::Kind kind) : m_kind(kind) {}

    // Lays the popup out: the placeholder (added on first use) followed by
    // this opening's items; the last opening's items are removed first.
    void FillPopup(QMenu* pMenu);
    // A copy of this control: a new control of the same class.
    CControlPopupFill* Clone() const;
    // Customize mode: may the placeholder be dropped onto that bar? For any
    // other bar than a popup the drop effect becomes none (0).
    bool AcceptsDropOn(bool popupBar, int* dropEffect) const;

    popupitems::Kind GetKind() const { return m_kind; }
    // The placeholder's action in the menu, or null.
    static QAction* FindPlaceholder(QMenu* pMenu, popupitems::Kind kind);

    // Set while the command bars are customized.
    static void SetCustomizeMode(bool customize);
    static bool IsCustomizeMode();

private:
    popupitems::Kind m_kind;
};

class CControlProjCfg : public CControlPopupFill
{
    DECLARE_DYNCREATE(CControlProjCfg)
public:
    CControlProjCfg() : CControlPopupFill(popupitems::Kind::Project) {}
};

class CControlHotPathsCfg : public CControlPopupFill
{
    DECLARE_DYNCREATE(CControlHotPathsCfg)
public:
    CControlHotPathsCfg() : CControlPopupFill(popupitems::Kind::HotPaths) {}
};

class CControlDriveSelectCfg : public CControlPopupFill
{
    DECLARE_DYNCREATE(CControlDriveSelectCfg)
public:
    CControlDriveSelectCfg() : CControlPopupFill(popupitems::Kind::Drives) {}
};
