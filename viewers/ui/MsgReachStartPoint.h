// The notice that a find in a document came round to where it began, with
// its "Always show this message" box. The caller sets the flag, runs the
// dialog and reads the flag after OK.
//
//   CMsgReachStartPoint dlg(parent);
//   dlg.m_bAlwaysShow = show;
//   if (dlg.DoModal() == IDOK) show = dlg.m_bAlwaysShow;
#pragma once

#include "platform/ui/Dialog.h"

class QCheckBox;

class CMsgReachStartPoint : public CDialog
{
    DECLARE_DYNAMIC(CMsgReachStartPoint)
public:
    explicit CMsgReachStartPoint(QWidget* pParent = nullptr);

    bool m_bAlwaysShow = true;
    QCheckBox* GetCheck() const { return m_pCheck; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QCheckBox* m_pCheck = nullptr;
};
