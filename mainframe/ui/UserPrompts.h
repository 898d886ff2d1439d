// Questions to the user asked from any thread: an archive's password, a
// server's login. Each is asked on the GUI thread, modal over the main
// window, and the asking thread waits for the answer.
//
// Questions are asked one at a time: a thread whose question comes while
// another is open waits for its turn, so dialogs never stack. A question
// whose job stops (its PromptStopCheck turns true) is never opened, or is
// closed as a cancel; so is one whose main window goes away. Without a GUI
// thread nothing is asked and the question is declined at once.
//
//   bool confirmed = false;
//   AskUserInTurn(stopped, [&] {
//       QPointer<CLoginDlg> dialog = new CLoginDlg(GetPromptParent());
//       confirmed = RunPromptDialog(dialog, stopped) == IDOK && dialog;
//       delete dialog;
//   });
#pragma once

#include "base/PromptStop.h"
#include "platform/WinTypes.h"

#include <QPointer>

#include <functional>

class CDialog;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Runs ask on the GUI thread when it is this question's turn; true when it
// ran. False, without running it, when there is no GUI thread, when the
// check says stop before the turn comes, or when the GUI thread itself asks
// while a question is open (it cannot wait for it).
bool AskUserInTurn(const PromptStopCheck& stopped, const std::function<void()>& ask);

// The window questions are shown over: the main window, or null. GUI thread.
QWidget* GetPromptParent();

// Runs the dialog modally; IDOK or IDCANCEL (or what EndDialog was given).
// It is closed as a cancel when the check says stop or its parent is
// destroyed; the dialog itself may then be gone, which the pointer shows.
int RunPromptDialog(const QPointer<CDialog>& dialog, const PromptStopCheck& stopped);

// How many questions are open now. GUI thread.
int GetOpenPromptCount();

// Gives the widget the string table's text under the key; its current text
// is the default.
void TranslatePromptText(QWidget* widget, const WChar* key);

// OK (object name "1", the default button) and Cancel ("2") at the end of
// the row, each ending the dialog through its OnOK or OnCancel.
void AddPromptButtons(CDialog* dialog, QBoxLayout* row, QPushButton*& ok, QPushButton*& cancel);

// Gives back a password edit's text and leaves nothing of it in the edit:
// the edit is cleared and the buffer they shared is overwritten.
WString TakeEditText(QLineEdit* edit);
