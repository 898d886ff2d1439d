// Puts the create-archive and content-copy dialogs behind the panel
// commands' seams, and makes the file operations' message box safe to call
// from a job's worker (it is shown on the GUI thread while the worker
// waits). Call once on the GUI thread at start-up, after the message box is
// installed.
#pragma once

void InstallArchiveOperationWindows();
