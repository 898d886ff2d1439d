// The OK and Cancel row that small dialogs end with.
#pragma once

class CDialog;
class QBoxLayout;
class QPushButton;

struct OkCancelButtons
{
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// Adds to the layout a right-aligned row of OK (object name "1" unless
// given, the default button) and Cancel ("2", never a default); they run
// the dialog's OnOK and OnCancel. Answers the two buttons.
OkCancelButtons AddOkCancelRow(CDialog* dialog, QBoxLayout* layout, const char* okName = "1",
                               const char* cancelName = "2");
