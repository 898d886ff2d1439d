// The options dialog's page of external commands: the editable list of
// titles on top, and below it the program, arguments, start folder and run
// switches of the selected command. The host points the page at its list
// before showing it; every edit writes straight into that list. Removing
// and moving lines moves the commands' contents while each position keeps
// its id.
#pragma once

#include "app/core/ExternalCommand.h"
#include "platform/ui/Wnd.h"

#include <QWidget>

#include <map>
#include <vector>

class CHolderListBox;
class CEditListBoxEx;
class QCheckBox;
class QLineEdit;
class CDirSelectButton;

class CEditExternalCmds : public QWidget, public CWnd
{
    DECLARE_DYNAMIC(CEditExternalCmds)
public:
    explicit CEditExternalCmds(QWidget* pParent = nullptr);
    ~CEditExternalCmds() override;

    // The list the page edits (its own empty one unless set). Set it
    // before the page shows, or call Reload after changing it from outside.
    void SetCommands(std::vector<ExternalCommand>* pCommands);
    std::vector<ExternalCommand>* GetCommands() const { return m_pCommands; }
    void Reload();

    CHolderListBox* GetHolder() const { return m_pHolder; }
    CEditListBoxEx& GetList() const;
    QLineEdit* GetEdit(int id) const;
    QCheckBox* GetCheck(int id) const;
    CDirSelectButton* GetButton(int id) const;

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // Brings the list of commands in line with the lines: their order, new
    // and removed lines, and the titles.
    void Sync();
    void ScheduleSync();
    // Fills and enables the fields for the selected line.
    void ShowSelected();
    void WriteFields();
    int SelectedCommand() const;

    std::vector<ExternalCommand> m_ownCommands;
    std::vector<ExternalCommand>* m_pCommands = &m_ownCommands;
    // Each line's contents by the key the line carries, so that a line keeps
    // them wherever the list moves it.
    std::map<int, ExternalCommand> m_contents;
    int m_nNextKey = 0;
    bool m_bSyncPending = false;
    bool m_bFilling = false;
    CHolderListBox* m_pHolder = nullptr;
};
