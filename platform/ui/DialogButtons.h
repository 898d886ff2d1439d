// The OK and Cancel row that small dialogs end with.
#pragma once

class CDialog;
class QBoxLayout;

// Adds to the layout a right-aligned row of OK (object name "1", the
// default button) and Cancel ("2", never a default); they run the dialog's
// OnOK and OnCancel.
void AddOkCancelRow(CDialog* dialog, QBoxLayout* layout);
