// The update state of a command applied to what the user sees: a QAction
// (menu item, tool-bar button) or a status-bar indicator. A command's
// action carries its id in QAction::data().
#pragma once

#include "platform/CmdTarget.h"

#include <QPointer>

class QAction;
class QLabel;

UINT GetActionCommandId(const QAction* pAction);
void SetActionCommandId(QAction* pAction, UINT nID);

class CActionCmdUI : public CCmdUI
{
public:
    explicit CActionCmdUI(QAction* pAction);
    void Enable(bool bOn = true) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(bool bOn = true) override;
    void SetText(const WString& text) override;

private:
    QPointer<QAction> m_pAction;
};

class CIndicatorCmdUI : public CCmdUI
{
public:
    CIndicatorCmdUI(UINT nID, QLabel* pLabel);
    void Enable(bool bOn = true) override;
    void SetText(const WString& text) override;

private:
    QPointer<QLabel> m_pLabel;
};
