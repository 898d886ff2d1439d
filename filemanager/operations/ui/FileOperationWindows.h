// Puts the file operations' windows behind their seams: the destination
// dialog for F5/F6, the jobs' progress windows, and the overwrite prompt,
// asked on the GUI thread while the job's worker waits. Call once on the
// GUI thread at start-up.
#pragma once

void InstallFileOperationWindows();
