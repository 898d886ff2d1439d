// "Console Layout": the console's screen-buffer width and height, each
// counted only while its box is checked (else it comes back as 0, which
// leaves the console's value as it is).
//
//   CConsoleLayoutDlg dialog(view);
//   dialog.m_bWidth = ...; dialog.m_nWidth = ...;
//   if (dialog.DoModal() == IDOK) use(dialog.GetWidth(), dialog.GetHeight());
#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

class CConsoleLayoutDlg : public CDialog
{
    DECLARE_DYNAMIC(CConsoleLayoutDlg)
public:
    // The largest number either box takes.
    static constexpr int kMaxValue = 65636;

    explicit CConsoleLayoutDlg(QWidget* pParent = nullptr);

    bool m_bWidth = false;
    uint32_t m_nWidth = 0;
    bool m_bHeight = false;
    uint32_t m_nHeight = 0;

    // After OK: the value when its box is checked, else 0.
    uint32_t GetWidth() const { return m_bWidth ? m_nWidth : 0; }
    uint32_t GetHeight() const { return m_bHeight ? m_nHeight : 0; }

    QCheckBox* GetWidthCheck() const { return m_pWidthCheck; }
    QCheckBox* GetHeightCheck() const { return m_pHeightCheck; }
    QSpinBox* GetWidthEdit() const { return m_pWidthEdit; }
    QSpinBox* GetHeightEdit() const { return m_pHeightEdit; }
    QPushButton* GetOkButton() const { return m_pOk; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // False, with the user told, for a number outside 0..65,636.
    bool Validate(QSpinBox* edit);

    QGroupBox* m_pGroup = nullptr;
    QCheckBox* m_pWidthCheck = nullptr;
    QSpinBox* m_pWidthEdit = nullptr;
    QCheckBox* m_pHeightCheck = nullptr;
    QSpinBox* m_pHeightEdit = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
