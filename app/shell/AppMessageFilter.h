// Keys the application takes before any window sees them:
// - Escape in a dialog (or a message box) answers Cancel when the dialog
//   has a Cancel button, else No when it has a No button, else Cancel, so
//   a Yes/No question can be dismissed with Escape as No;
// - while the drives menu is open, the Alt keys are swallowed, so that
//   pressing Alt does not close the menu and move into the menu bar.
//
// Installed on the QApplication by the application object at start-up.
#pragma once

#include "platform/ui/DrivesMenuTracking.h"

#include <QObject>

class QWidget;

// The button id Escape answers: IDCANCEL, IDNO or IDCANCEL.
int GetEscapeAnswer(bool hasCancel, bool hasNo);

class CAppMessageFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    // Answers Escape for the dialog the widget lies in (itself or one of its
    // ten nearest ancestors); false when it lies in none.
    static bool AnswerEscape(QWidget* pWidget);
};
