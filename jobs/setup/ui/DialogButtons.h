// The OK and Cancel buttons of the set-up dialogs: ids 1 and 2 (their
// object names), OK the default button, each ending the dialog through its
// OnOK or OnCancel.
#pragma once

class CDialog;
class QBoxLayout;
class QPushButton;

void AddOkCancelButtons(CDialog* pDialog, QBoxLayout* pRow, QPushButton*& pOk,
                        QPushButton*& pCancel);
