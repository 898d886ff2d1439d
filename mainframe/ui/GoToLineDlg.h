// The "Go To Line" prompt of the viewers and the table editor: the caller
// sets the current line and the number of lines, runs DoModal and reads
// m_nLine after IDOK (always within 1 .. number of lines, or 1).
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

#include <cstdint>

class QLabel;
class QLineEdit;

// The line a typed text names: blanks around it are ignored; a text that
// is not a decimal number gives 0; a number past 2^64 - 1 counts as the
// largest. The result is then capped at `lines` and raised from 0 to 1.
uint64_t ParseGoToLine(const WString& text, uint64_t lines);

class CGoToLineDlg : public CDialog
{
    DECLARE_DYNAMIC(CGoToLineDlg)
public:
    explicit CGoToLineDlg(QWidget* pParent = nullptr);

    uint64_t m_nLine = 1;
    uint64_t m_nLines = 1;

    QLineEdit* GetEdit() const { return m_pEdit; }
    QLabel* GetLabel() const { return m_pLabel; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pEdit = nullptr;
};
