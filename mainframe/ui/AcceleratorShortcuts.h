// An accelerator table installed in a frame as window-wide shortcuts: each
// key becomes a shortcut of the frame's action for its command
// (CFrameWnd::GetCommandAction), which sends WM_COMMAND through the frame's
// routing, like the menu item of the same command. The main window installs
// table 128 when it is created.
//
// Qt's text fields claim many keys for themselves before any shortcut sees
// them (on X11 also the Emacs-style Ctrl+E, Ctrl+F, Ctrl+D, ...). In the
// frame's fields the table's keys go to the frame's commands all the same,
// except the editing keys a field needs (IsTextEditKey): the frame installs
// a CFieldAcceleratorFilter for that.
#pragma once

#include "platform/WinTypes.h"

#include <QObject>

class CFrameWnd;
class QWidget;

// False when the table does not exist. Keys already installed for a
// command stay; the table's keys are added.
bool InstallAccelerators(CFrameWnd* pFrame, UINT nTableId);

// Whether a widget is a text field: a line edit, an editable combo box, a
// spin box or a text edit.
bool IsTextField(const QWidget* pWidget);

// Watches the application's key events: in a text field of the frame's
// window, a key of the table that is no editing key is left to the frame's
// shortcuts; an editing key stays with the field. Installed on the
// application by its constructor, removed by its destructor.
class CFieldAcceleratorFilter : public QObject
{
public:
    CFieldAcceleratorFilter(CFrameWnd* pFrame, UINT nTableId);
    ~CFieldAcceleratorFilter() override;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CFrameWnd* m_pFrame;
    UINT m_nTableId;
};
