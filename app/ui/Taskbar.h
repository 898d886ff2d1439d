// The main window's taskbar services: a flash that asks for attention when
// a job ends while the program is in the background, and the progress state
// of its button.
//
// No Linux desktop offers one shared interface for a button's progress:
// the state is only kept, for the window to show where it can.
#pragma once

// The states of a button's progress.
enum TaskbarProgressState
{
    TBPF_NOPROGRESS = 0,
    TBPF_INDETERMINATE = 0x1,
    TBPF_NORMAL = 0x2,
    TBPF_ERROR = 0x4,
    TBPF_PAUSED = 0x8,
};

// Asks the desktop to draw attention to the main window unless it is the
// active window.
void FlashMainWindow();
void SetTaskbarProgressState(int state);
int GetTaskbarProgressState();
