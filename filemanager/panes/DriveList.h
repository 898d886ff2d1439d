// The drive menu without a window: the drives a panel offers (the mount
// points of real file systems, and the home folder) with their type words
// and labels, the one the menu preselects for a path, and what the panel
// opens for the item chosen.
#pragma once

#include "platform/MountTable.h"
#include "platform/WinTypes.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct DriveItem
{
    WString root;   // the mount point (or the home folder), as it is
    WString text;   // root, type word and " [label]" when there is one
    int type = DRIVE_UNKNOWN;
    WString label;
};

// "UNKNOWN", "invalid", "removable", "fixed", "remote", "CD-ROM",
// "RAM disk"; empty for any other type.
WString DriveTypeWord(int type);

// Volume labels by device number (major, minor), from the links of a
// by-label folder ("/dev/disk/by-label"; its names escape bytes as \xHH).
std::map<std::pair<uint32_t, uint32_t>, std::string> ReadVolumeLabels(
    const std::string& byLabelFolder);

// The drives in menu order: home (when it is a folder other than "/"), "/",
// then the other drive mounts sorted, each mount point once. Types come from
// typeOf (the mount table's rules by default); no remote mount is touched.
std::vector<DriveItem> ListDrives(
    const std::vector<MountEntry>& mounts, const std::string& home,
    const std::map<std::pair<uint32_t, uint32_t>, std::string>& labels,
    const std::function<int(const MountEntry&)>& typeOf = GetMountDriveType);

// The item whose root is the longest whole-component prefix of the path
// (case-sensitive); -1 for none.
int PreselectDrive(const std::vector<DriveItem>& drives, const WString& path);

// The menu as it was answered: the id chosen (1-based item position, 0 when
// it was dismissed), the drives' roots, and the positions of the network and
// FTP items (-2 when the menu had none).
struct DriveMenuAnswer
{
    int chosen = 0;
    std::vector<WString> roots;
    int networkIndex = -2;
    int ftpIndex = -2;
};

// What the panel that gets the folder knows.
struct DriveMenuContext
{
    // The focused item of the focused panel, when that is not the panel
    // that gets the folder (empty otherwise).
    WString otherPanelItemPath;
    // The last folder per drive of the focused panel.
    std::map<WString, WString>* lastFolders = nullptr;
    std::function<bool(const WString&)> pathExists;
    // Asks for an FTP address; none on Cancel.
    std::function<std::optional<WString>()> askFtpAddress;
};

// The folder to open for the answer; empty to open nothing.
WString ResolveDriveMenuChoice(const DriveMenuAnswer& answer, const DriveMenuContext& context);
