// The drives menu: the drives with their type words and labels (then, when
// asked for, "0: network" and "1: FTP"), opened at the window's centre with
// the drive of the current path highlighted. While it is open the
// process-wide drives-menu flag is set, so that Alt does not close it.
#pragma once

#include "filemanager/panes/DriveList.h"

#include <functional>
#include <vector>

class QMenu;
class QWidget;

struct DrivesMenuOptions
{
    // -1: the item is offered and its position comes back here; any other
    // value leaves it out.
    int networkIndex = -2;
    int ftpIndex = -2;
    bool noPreselect = false;
    // The drives; null: the mount table and home of this machine.
    std::function<std::vector<DriveItem>()> listDrives;
    // Runs the menu and answers the action chosen (null: dismissed); null:
    // QMenu::exec at the window's centre.
    std::function<class QAction*(QMenu& menu)> run;
};

// The drives of this machine: its drive mounts and home, with labels.
std::vector<DriveItem> ListMachineDrives();

// Answers the chosen id (1-based item position, 0 when dismissed); roots
// gets the drives' roots, marker the preselected position while the menu
// is open (-1 otherwise).
int TrackDrivesMenu(QWidget* window, int& marker, const WString& currentPath,
                    std::vector<WString>& roots, DrivesMenuOptions& options);
