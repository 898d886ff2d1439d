// A question with an "Always show this message" box: OK/Cancel, or Yes/No
// when m_bYesNo is set. The first button takes the box's state into
// m_bAlwaysShow and ends with IDOK; the second ends with IDCANCEL and
// leaves the flag as it was.
//
//   CMsgWithCheckBoxDlg dlg(parent);
//   dlg.m_strText = question;
//   dlg.m_bYesNo = true;
//   dlg.m_bAlwaysShow = ask;
//   const bool yes = dlg.DoModal() == IDOK;
//   ask = dlg.m_bAlwaysShow;
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

class CMsgWithCheckBoxDlg : public CDialog
{
    DECLARE_DYNAMIC(CMsgWithCheckBoxDlg)
public:
    explicit CMsgWithCheckBoxDlg(QWidget* pParent = nullptr);

    WString m_strCaption = u"Varkel";
    WString m_strText;
    bool m_bYesNo = false;
    bool m_bAlwaysShow = true;

    QLabel* GetPicture() const { return m_pPicture; }
    QLabel* GetText() const { return m_pText; }
    QCheckBox* GetCheck() const { return m_pCheck; }
    QPushButton* GetButton(int id) const { return id == IDOK ? m_pFirst : m_pSecond; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QLabel* m_pPicture = nullptr;
    QLabel* m_pText = nullptr;
    QCheckBox* m_pCheck = nullptr;
    QPushButton* m_pFirst = nullptr;
    QPushButton* m_pSecond = nullptr;
};
