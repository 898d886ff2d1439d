// The "Add external command" dialog: title, program, arguments and start
// folder (macro buttons beside the last three) and the four run switches
// of one ExternalCommand. The caller fills m_command before DoModal and
// reads it after IDOK; on OK the title becomes the program's file title.
#pragma once

#include "app/core/ExternalCommand.h"
#include "app/ui/PaneViewInterfaces.h"
#include "platform/ui/Dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CDirSelectButton;

// The file dialog filter of the program buttons: the string table's
// executables filter with "All Files" first, since programs here carry no
// extension.
WString ExternalProgramFilter();

class CAddExternalCmdDlg : public CDialog, public IExternalCommandDialog
{
    DECLARE_DYNCREATE(CAddExternalCmdDlg)
public:
    explicit CAddExternalCmdDlg(QWidget* pParent = nullptr);

    ExternalCommand m_command;
    ExternalCommand& GetEditedCommand() override { return m_command; }

    QLineEdit* GetEdit(int id) const;
    QCheckBox* GetCheck(int id) const;
    CDirSelectButton* GetButton(int id) const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
