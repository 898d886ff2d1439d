// The modal "Select Text Filter" dialog: the viewer's filter names in a
// combo box whose text starts as the current filter's name; OK leaves the
// combo box's text as the chosen name.
//
//   CSelectTextFilterDlg dialog(view);
//   dialog.m_filterNames = names;
//   dialog.m_strChosen = current;
//   if (dialog.DoModal() == IDOK) use(dialog.m_strChosen);
#pragma once

#include "platform/ui/Dialog.h"

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

class CSelectTextFilterDlg : public CDialog
{
    DECLARE_DYNAMIC(CSelectTextFilterDlg)
public:
    explicit CSelectTextFilterDlg(QWidget* pParent = nullptr);

    std::vector<WString> m_filterNames;
    WString m_strChosen;

    QComboBox* GetCombo() const { return m_pCombo; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QLabel* m_pLabel = nullptr;
    QComboBox* m_pCombo = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
