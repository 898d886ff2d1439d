// The panel's create-archive (F10) and content-copy (Ctrl+F5) commands
// without a window: what the dialogs are given, the checks of their
// answers, and the jobs they start. The dialogs come in through the seams
// below (the windows install them at start-up); without them the commands
// do nothing.
//
// Everything runs on the user-interface thread.
#pragma once

#include "filemanager/operations/ArchiveJob.h"
#include "filemanager/operations/ContentCopyJob.h"
#include "filemanager/operations/PanelCommands.h"

#include <functional>

struct ArchiveCommandSeams
{
    // The archive dialog over the proposed name: false for Cancel.
    std::function<bool(const WString& name, ArchiveOptions& answer)> askArchive;
    // The content-copy dialog: the request holds the From name, the folders
    // are those of names given without one; false for Cancel.
    std::function<bool(const WString& fromFolder, const WString& toFolder,
                       ContentCopyRequest& request)>
        askContentCopy;
};

void SetArchiveCommandSeams(const ArchiveCommandSeams& seams);
ArchiveCommandSeams GetArchiveCommandSeams();

PanelCommandResult RunCreateArchiveCommand(const PanelCommandContext& context);
PanelCommandResult RunContentCopyCommand(const PanelCommandContext& context);
