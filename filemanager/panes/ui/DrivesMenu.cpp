/*
 * Shows a popup menu of drives, optionally followed by network and FTP items, and answers the
 * chosen item's number counted from 1, or 0 for none. Drives come first and match roots index for
 * index; the extra items follow, and their positions are written back into the options so the
 * caller can tell which one a number means.
 */
#include "filemanager/panes/ui/DrivesMenu.h"

#include "base/FilePaths.h"
#include "filemanager/panes/ui/PaneText.h"
#include "platform/Utf8.h"
#include "platform/ui/DrivesMenuTracking.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <cstdlib>

std::vector<DriveItem> ListMachineDrives()
{
    // HOME may be unset and the mount table pointer may be null; empty values take their place.
    const char* home = std::getenv("HOME");
    const std::shared_ptr<const std::vector<MountEntry>> mounts = GetCurrentMountTable();
    return ListDrives(mounts ? *mounts : std::vector<MountEntry>(), home ? home : "",
                      ReadVolumeLabels("/dev/disk/by-label"));
}

int TrackDrivesMenu(QWidget* window, int& marker, const WString& currentPath,
                    std::vector<WString>& roots, DrivesMenuOptions& options)
{
    const std::vector<DriveItem> drives = options.listDrives ? options.listDrives() : ListMachineDrives();
    QMenu menu(window);
    menu.setObjectName(QStringLiteral("VrkDrivesMenu"));
    roots.clear();
    std::vector<QAction*> actions;
    for (const DriveItem& drive : drives)
    {
        roots.push_back(drive.root);
        QAction* action = menu.addAction(PaneQString(drive.text));
        // Numbered from 1, since 0 means that nothing was chosen.
        action->setData(int(actions.size()) + 1);
        actions.push_back(action);
    }
    int preselected = PreselectDrive(drives, currentPath);
    if (options.networkIndex == -1 || options.ftpIndex == -1)
        menu.addSeparator();
    // The network and FTP items: offered on -1, their position written back;
    // each is the default when no drive is and the path is of its kind.
    const auto addExtra = [&](int& index, const QString& text, bool pathIsOfIt) {
        if (index != -1)
            return;
        // The position counts from 0, the answer from 1: after three drives network gets index 3
        // and answers 4, FTP gets index 4 and answers 5.
        index = int(actions.size());
        if (preselected < 0 && pathIsOfIt)
            preselected = index;
        QAction* action = menu.addAction(text);
        action->setData(int(actions.size()) + 1);
        actions.push_back(action);
    };
    addExtra(options.networkIndex, QStringLiteral("0: network"), IsNetworkPath(currentPath));
    addExtra(options.ftpIndex, QStringLiteral("1: FTP"), IsFtpPath(currentPath));
    if (preselected >= 0)
    {
        // With noPreselect the item is still marked as the default, but it is not highlighted.
        menu.setDefaultAction(actions[size_t(preselected)]);
        if (!options.noPreselect)
            menu.setActiveAction(actions[size_t(preselected)]);
    }
    // The menu runs its own event loop, so other code can read the marker while it is open. It
    // goes back to -1 afterwards.
    marker = preselected;
    SetTrackingDrivesMenu(true);
    QAction* chosen = nullptr;
    if (options.run)
        chosen = options.run(menu);
    else
    {
        // Centres the menu on the window. When an action is passed, exec places that item at the
        // point instead of the menu's corner.
        const QPoint centre = window ? window->mapToGlobal(window->rect().center()) : QPoint();
        const QSize size = menu.sizeHint();
        chosen = menu.exec(centre - QPoint(size.width() / 2, size.height() / 2),
                           preselected >= 0 && !options.noPreselect ? actions[size_t(preselected)]
                                                                    : nullptr);
    }
    SetTrackingDrivesMenu(false);
    marker = -1;
    // The menu owns its actions, so the number is read before the menu goes out of scope.
    return chosen ? chosen->data().toInt() : 0;
}
