// CProjectSettingsDlg: the three lists of a search project (index files,
// folders, classificator files), each an editable list with a browse
// button, and Load, Save and Save As of project files. Only the folder
// list is shown; a list not shown is handed back as it was handed in.
// Nothing reaches the project until the caller takes the lists after OK.
#pragma once

#include "app/core/ProjectSettingsLists.h"
#include "app/ui/SetupDialogs.h"
#include "platform/ui/Dialog.h"

class CHolderListBox;
class QPushButton;
class QTabWidget;

class CProjectSettingsDlg : public CDialog, public IProjectSettingsDialog
{
    DECLARE_DYNCREATE(CProjectSettingsDlg)
public:
    explicit CProjectSettingsDlg(QWidget* pParent = nullptr);
    ~CProjectSettingsDlg() override;

    void SetIndexFiles(const std::vector<WString>& list) override;
    void SetFolders(const std::vector<WString>& list) override;
    void SetClassificatorFiles(const std::vector<WString>& list) override;
    // Also captions the dialog "Project Settings - <file name>".
    void SetProjectPath(const WString& path) override;
    WString GetProjectPath() const override { return m_strProjectPath; }
    const std::vector<WString>& GetIndexFiles() const override
    {
        return m_lists[kProjectIndexFiles];
    }
    const std::vector<WString>& GetFolders() const override { return m_lists[kProjectFolders]; }
    const std::vector<WString>& GetClassificatorFiles() const override
    {
        return m_lists[kProjectClassificatorFiles];
    }

    // The holder of a list (null when the list is not shown), the tab
    // control (1004) and the buttons.
    CHolderListBox* GetHolder(ProjectListKind kind) const { return m_holders[kind]; }
    QTabWidget* GetTabs() const { return m_pTabs; }
    QPushButton* GetButton(UINT nID) const;

    void OnLoad();
    void OnSave();
    void OnSaveAs();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void showEvent(QShowEvent* pEvent) override;

private:
    // The lists as they would be handed back now; false, after a message,
    // when an entry cannot be stored.
    bool ReadBackLists(ProjectLists& lists);
    bool WriteTo(const WString& path);

    ProjectLists m_lists;
    std::array<bool, kProjectListCount> m_bShow = {false, true, false};
    std::array<CHolderListBox*, kProjectListCount> m_holders = {};
    QTabWidget* m_pTabs = nullptr;
    QWidget* m_pArea = nullptr;
    WString m_strProjectPath;
};
