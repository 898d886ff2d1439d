// What the two input combo boxes share: the edit keys they take before the
// window's shortcuts, the context menu of edit commands and quick fills
// (menu 397), the quick-fill texts, dropped files and filling a combo from a
// history list.
#pragma once

#include "platform/WinTypes.h"

#include <QPointer>

#include <functional>
#include <vector>

class QComboBox;
class QEvent;
class QLineEdit;
class QMenu;
class QMimeData;
class QPoint;
class QWidget;

// The text a quick-fill command puts into the edit (33751 the mount points
// of the fixed drives joined with ';', 33752..33754 the extension lists);
// false for another command.
bool GetQuickFillText(UINT nID, WString& text);

// Ctrl+Insert copies, Ctrl+Z undoes, Shift+Insert pastes, Shift+Delete cuts,
// on the edit and nothing else: true when the event was such a key (a
// shortcut override is accepted, so the key reaches the edit before the
// window's shortcuts; the key press is done and consumed).
bool HandleEditShortcut(QLineEdit* pEdit, QEvent* pEvent);

// Inserts the strings as items 0, 1, 2... in list order.
void FillComboBoxFromList(QComboBox* pCombo, const std::vector<WString>& list);

// Opens the popup of menu 397 at that index at the point, closing the one
// that menu held before; its commands are handed to onCommand while the
// owner lives. A missing popup is reported as "pMenu" from source and
// leaves menu null.
void OpenComboEditMenu(QPointer<QMenu>& menu, size_t nIndex, QWidget* pOwner,
                       std::function<void(UINT)> onCommand, const WChar* source,
                       const QPoint& globalPos);
// Runs a command of menu 397 on the edit (a quick fill replaces the whole
// text, undoably); false for an id that is none of them.
bool RunComboEditCommand(QLineEdit* pEdit, UINT nID);

