// "Setup image dimension": the file manager asks here for the size of its
// thumbnails. The caller sets m_strDimension before DoModal and reads it,
// trimmed, after OK; it applies only values it accepts.
//
//   CSetImageDimDlg dialog(this);
//   dialog.m_strDimension = u"96";
//   if (dialog.DoModal() == IDOK) ... dialog.m_strDimension ...
#pragma once

#include "platform/ui/Dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CSetImageDimDlg : public CDialog
{
    DECLARE_DYNAMIC(CSetImageDimDlg)
public:
    explicit CSetImageDimDlg(QWidget* pParent = nullptr);

    WString m_strDimension;

    QLineEdit* GetEdit() const { return m_pEdit; }
    QPushButton* GetOkButton() const { return m_pOk; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
