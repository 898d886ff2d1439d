// СXTComboBoxExError (the name begins with the Cyrillic capital U+0421, as
// it always has): the search box and the path box of the main window's
// command bars, and a combo of the text viewer.
//
// Enter sends the text to the main window (the path box: the folder list
// normalised, notification 1127 with it and then 1126 with 1; the search
// box: the text trimmed, notification 1141), and Enter, Esc and Tab give
// the main window the focus; the key then goes on as usual. Ctrl+Insert,
// Shift+Insert, Shift+Delete and Ctrl+Z act on the edit before the window's
// shortcuts. A right click opens popup "path mode" of menu 397. Files
// dropped on it become their paths joined with ';', dropped text the text.
//
// The history list is the caller's (FillComboBoxFromList).
#pragma once

#include "platform/ui/Wnd.h"

#include <QComboBox>
#include <QPointer>

class QMenu;

class СXTComboBoxExError : public QComboBox, public CWnd
{
public:
    explicit СXTComboBoxExError(QWidget* pParent = nullptr);
    ~СXTComboBoxExError() override;

    // Puts the combo into its parent and registers it as a drop target (a
    // second registration is reported as "m_pDropTarget == 0").
    bool Create(CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;

    // 0: the search box, 1: the path box.
    BYTE m_nPathMode = 0;
    BYTE m_bFlag = 1;

    // The context menu while it is open, else null.
    QMenu* GetContextMenu() const { return m_pMenu; }
    // A command of the context menu.
    void OnContextCommand(UINT nID);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnEnter();
    void FocusMainWindow();
    void OpenContextMenu(const QPoint& globalPos);
    bool OnDrop(QEvent* pEvent);

    bool m_bDropTarget = false;
    QPointer<QMenu> m_pMenu;
};
