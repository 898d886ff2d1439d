// A main window that records every command that reaches it, for the tests
// of the menus and keys.
#pragma once

#include "platform/ui/FrameWnd.h"

#include <vector>

class CRecordingFrame : public CFrameWnd
{
public:
    std::vector<UINT> m_commands;

protected:
    void OnAnyCommand(UINT nID) { m_commands.push_back(nID); }
    DECLARE_MESSAGE_MAP()
};
