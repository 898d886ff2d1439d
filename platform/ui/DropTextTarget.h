// CDropTextTarget: lets the user drop text onto an edit box (a line edit or
// an editable combo box), for example a path dragged from a file manager.
// The dropped text replaces the box's text: plain text as it is, local
// files alone as their paths joined with ';'. Addresses that are not local
// files are refused. While dragging, the caret follows the mouse and the
// effect follows the keys (ChooseDropEffect).
//
//   CDropTextTarget* target = RegisterDropTextTarget(edit);
//   ...
//   RevokeDropTextTarget(edit, target);
#pragma once

#include "base/Types.h"

#include <QObject>

class QEvent;
class QMimeData;
class QWidget;

class CDropTextTarget : public QObject
{
public:
    explicit CDropTextTarget(QWidget* edit);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Handles a drag or drop event aimed at the edit box; true when it was
    // one of those (taken or refused).
    bool HandleEvent(QEvent* event);

private:
    QWidget* m_pEdit;
    bool m_bAccepted = false;
};

// The target serves the edit box (and a combo box's edit field) until it is
// revoked or the box goes.
CDropTextTarget* RegisterDropTextTarget(QWidget* edit);
void RevokeDropTextTarget(QWidget* edit, CDropTextTarget* target);

// The local files of a drop joined with ';' (names as their bytes, so names
// that are not UTF-8 survive); false when the drop holds no local file.
bool GetDroppedFilesText(const QMimeData* pData, WString& text);
// What a drop gives an edit box: the files' paths, else plain text; false
// when it gives nothing (only addresses, or no text at all).
bool GetDropText(const QMimeData* pData, WString& text);
