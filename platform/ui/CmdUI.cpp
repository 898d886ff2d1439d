/*
 * Carries command state to Qt objects: each setter calls the CCmdUI version first and then changes
 * the action or label, if there is one. The command id travels in the action's data, where
 * SetActionCommandId stores it and the CActionCmdUI constructor reads it back.
 */
#include "platform/ui/CmdUI.h"

#include <QAction>
#include <QLabel>

UINT GetActionCommandId(const QAction* pAction)
{
    if (!pAction)
        return 0;
    bool ok = false;
    const UINT id = pAction->data().toUInt(&ok);
    // Data that is missing or not a number gives 0, the same answer as a null action.
    return ok ? id : 0;
}

void SetActionCommandId(QAction* pAction, UINT nID)
{
    pAction->setData(QVariant::fromValue(nID));
}

CActionCmdUI::CActionCmdUI(QAction* pAction) : m_pAction(pAction)
{
    m_nID = GetActionCommandId(pAction);
}

void CActionCmdUI::Enable(bool bOn)
{
    CCmdUI::Enable(bOn);
    if (m_pAction)
        m_pAction->setEnabled(bOn);
}

void CActionCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    if (!m_pAction)
        return;
    // A QAction shows a checked state only while it is checkable, so both are set.
    m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
}

void CActionCmdUI::SetRadio(bool bOn)
{
    CCmdUI::SetRadio(bOn);
    if (!m_pAction)
        return;
    m_pAction->setCheckable(true);
    m_pAction->setChecked(bOn);
}

void CActionCmdUI::SetText(const WString& text)
{
    CCmdUI::SetText(text);
    if (m_pAction)
        m_pAction->setText(QString::fromStdU16String(text));
}

CIndicatorCmdUI::CIndicatorCmdUI(UINT nID, QLabel* pLabel) : m_pLabel(pLabel)
{
    m_nID = nID;
}

void CIndicatorCmdUI::Enable(bool bOn)
{
    CCmdUI::Enable(bOn);
    if (m_pLabel)
        m_pLabel->setEnabled(bOn);
}

void CIndicatorCmdUI::SetText(const WString& text)
{
    CCmdUI::SetText(text);
    if (m_pLabel)
        m_pLabel->setText(QString::fromStdU16String(text));
}
