// "Change Attributes" (dialog 211): the nine attribute boxes and the three
// times of a panel's rows, optionally for a whole folder tree. The boxes
// show the rows' combined state (a box the rows disagree on starts
// partly checked); on Linux only Read only, Modified and Accessed can be
// changed, the other boxes and Created show the rows' state. OK writes
// through ChangeAttributes.h and the rows show what the disk then says.
#pragma once

#include "filemanager/lists/SelectionBlocks.h"
#include "filemanager/operations/ChangeAttributes.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <vector>

class CDataDisplay4Shell;
class QCheckBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

class CChangeAttributesDlg : public CDialog
{
public:
    CChangeAttributesDlg(CDataDisplay4Shell& model, const SelectedBlocks& blocks,
                         QWidget* pParent = nullptr);
    ~CChangeAttributesDlg() override;

    // The box of an attribute bit (FILE_ATTRIBUTE_READONLY, ...).
    QCheckBox* GetAttributeBox(DWORD bit) const;
    // 0 Modified, 1 Created, 2 Accessed.
    QCheckBox* GetTimeBox(int group) const { return m_timeBoxes[size_t(group)]; }
    QDateEdit* GetDate(int group) const { return m_dates[size_t(group)]; }
    QTimeEdit* GetTime(int group) const { return m_times[size_t(group)]; }
    QCheckBox* GetSubfoldersBox() const { return m_pSubfolders; }
    QPushButton* GetSetCurrent() const { return m_pSetCurrent; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTimeBox(int group);
    void OnSetCurrent();
    uint64_t TimeOf(int group) const;

    CDataDisplay4Shell& m_model;
    SelectedBlocks m_vecSelectedBlocks;
    std::vector<AttributeRow> m_rows;
    // -1 none, 0 Modified, 1 Created, 2 Accessed.
    int m_nTimeGroup = -1;
    std::array<QCheckBox*, 9> m_boxes{};
    std::array<QCheckBox*, 3> m_timeBoxes{};
    std::array<QDateEdit*, 3> m_dates{};
    std::array<QTimeEdit*, 3> m_times{};
    QCheckBox* m_pSubfolders = nullptr;
    QPushButton* m_pSetCurrent = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
