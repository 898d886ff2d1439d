/*
 * Asks Qt to flag the main window and keeps the progress state in one variable for the whole
 * process.
 */
#include "app/ui/Taskbar.h"

#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QWidget>

namespace
{
int g_progressState = TBPF_NOPROGRESS;
} // namespace

void FlashMainWindow()
{
    CWnd* main = AfxGetMainWnd();
    // A missing main window, or one without a widget, ends the call quietly.
    QWidget* widget = main ? main->GetWidget() : nullptr;
    QWidget* window = widget ? widget->window() : nullptr;
    if (!window || window->isActiveWindow())
        return;
    // Until the window comes to the front.
    QApplication::alert(window, 0);
}

void SetTaskbarProgressState(int state)
{
    g_progressState = state;
}

int GetTaskbarProgressState()
{
    return g_progressState;
}
