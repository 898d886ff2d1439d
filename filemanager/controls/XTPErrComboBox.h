// XTPErrComboBox: the history combo of the dialogs (archive, copy, content
// copy, find, table editor, web view). The dialog fills it from its history
// list (FillComboBoxFromList) and sets the fields below after construction.
//
// Ctrl+Insert, Shift+Insert, Shift+Delete and Ctrl+Z act on the edit; a
// right click opens the popup of menu 397 at the context-menu index (its
// quick fills replace the whole text); with key forwarding on, Enter, F3
// and F7 send the forwarded command to the owner window instead.
#pragma once

#include "platform/ui/Wnd.h"

#include <QComboBox>
#include <QPointer>

class QMenu;

class XTPErrComboBox : public QComboBox, public CWnd
{
public:
    explicit XTPErrComboBox(QWidget* pParent = nullptr);
    ~XTPErrComboBox() override;

    BYTE m_bFlag = 0;
    // Enter, F3 and F7 become WM_COMMAND m_nForwardCommand to the owner.
    BYTE m_bForwardKeys = 0;
    int m_nForwardCommand = 1; // IDOK
    // The popup of menu 397 the right button opens: 0, 1 or 2.
    int m_nContextMenu = 0;

    QMenu* GetContextMenu() const { return m_pMenu; }
    void OnContextCommand(UINT nID);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    bool IsForwardedKey(QEvent* pEvent) const;
    void OpenContextMenu(const QPoint& globalPos);

    QPointer<QMenu> m_pMenu;
};
