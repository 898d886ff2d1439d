// "Change Column Settings": a column's name, its type (how it sorts:
// "String", "Int64", "UInt64", "Double") and its alignment ("Left",
// "Right", "Center"), texts by the dialog's keys.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

class CChangeColumnSettings : public CDialog
{
    DECLARE_DYNAMIC(CChangeColumnSettings)
public:
    explicit CChangeColumnSettings(QWidget* pParent = nullptr);

    WString m_strName;
    int m_nType = 0;
    int m_nAlignment = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_pName = nullptr;
    QComboBox* m_pType = nullptr;
    QComboBox* m_pAlignment = nullptr;
    QLabel* m_pLabels[3] = {};
};
