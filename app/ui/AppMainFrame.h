// What the application asks of its main window during start-up, whatever
// class the window is: the hold-activation flag (while it is set the window
// ignores ActivateFrame, so it stays hidden while the start opens documents)
// and the in-tray flag of a hidden start. The main window's class
// implements it; a window that does not is simply not asked.
#pragma once

class IVarkelMainFrame
{
public:
    virtual void SetStartingUp(bool bStartingUp) = 0;
    virtual bool IsStartingUp() const = 0;
    virtual void SetInTray(bool bInTray) = 0;
    virtual bool IsInTray() const = 0;

protected:
    ~IVarkelMainFrame() = default;
};
