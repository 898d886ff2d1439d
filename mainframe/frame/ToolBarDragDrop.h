// CToolBarDragDrop: the quick-launch bar. Files dropped on it from the
// desktop become one new external command, placed where the drop landed
// among the commands' buttons; the main window then rebuilds its bars
// (notification 1144) and the new button shows. Text dropped on it (no
// files) becomes the bar's title, as it does for the program's edit boxes.
#pragma once

#include "platform/ui/Wnd.h"

#include <QToolBar>

#include <vector>

class CToolBarDragDrop : public QToolBar, public CWnd
{
    DECLARE_DYNCREATE(CToolBarDragDrop)
public:
    explicit CToolBarDragDrop(QWidget* pParent = nullptr);
    ~CToolBarDragDrop() override;

    // Adds the command of the dropped local paths at the place x (the
    // bar's coordinates) names and tells the main window. False, with
    // nothing changed, when no path can be taken.
    bool OnDropFiles(const std::vector<WString>& paths, int x, bool bCtrl);
    // The bar's title becomes the dropped text.
    void OnDropText(const WString& text);

protected:
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
};
