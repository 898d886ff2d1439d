// The "Add external command" dialog: title, program, arguments and start
// folder (macro buttons beside the last three) and the four run switches
// of one ExternalCommand. The caller fills m_command before DoModal and
// reads it after IDOK; on OK the title becomes the program's file title.
#pragma once

#include "app/core/ExternalCommand.h"
#include "app/ui/PaneViewInterfaces.h"
#include "platform/ui/Dialog.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class CDirSelectButton;

// The file dialog filter of the program buttons: the string table's
// executables filter with "All Files" first, since programs here carry no
// extension.
WString ExternalProgramFilter();

// The command, arguments and start-folder rows (label, edit, macro button)
// and the four switches, which the add dialog and the list page share.
// They are made as direct children of the owner from the grid's line on;
// answers the next free line.
int AddExternalCmdRows(QWidget* pOwner, QGridLayout* pGrid, int line);
void TranslateExternalCmdRows(QWidget* pOwner);
void ShowExternalCmdRows(QWidget* pOwner, const ExternalCommand& command);
// Everything but the title.
void ReadExternalCmdRows(const QWidget* pOwner, ExternalCommand& command);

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
