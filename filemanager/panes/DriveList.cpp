/*
 * Builds the entries of the drive menu and works out which folder a chosen entry opens. ListDrives
 * joins the home folder, "/" and the mounted drives, and finds their labels by the device numbers
 * that ReadVolumeLabels uses as keys. PreselectDrive matches a path to the longest fitting root,
 * and ResolveDriveMenuChoice uses the same match to recognise the other panel's drive. An answer's
 * position is an index into its roots, so these must be in the order the menu showed. The map of
 * last folders is the caller's and is updated in place.
 */
#include "filemanager/panes/DriveList.h"

#include "base/FilePaths.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
std::string UnescapeLabel(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i)
    {
        // An escape is taken only when complete, so "A\x20B" becomes "A B" while a stray backslash
        // is copied as it is. The digit checks also keep stoi from throwing.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::isxdigit(uint8_t(name[i + 2])) && std::isxdigit(uint8_t(name[i + 3])))
        {
            out.push_back(char(std::stoi(name.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        }
        else
            out.push_back(name[i]);
    }
    return out;
}

// Whether `root` is the path or a whole-component prefix of it.
bool RootHolds(const WString& root, const WString& path)
{
    if (root.empty() || path.compare(0, root.size(), root) != 0)
        return false;
    // "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab". The test of the root's own last character is
    // for "/", where the next character of the path already belongs to a name.
    return path.size() == root.size() || root.back() == u'/' || path[root.size()] == u'/';
}
}  // namespace

WString DriveTypeWord(int type)
{
    switch (type)
    {
    case DRIVE_UNKNOWN:
        return u"UNKNOWN";
    case DRIVE_NO_ROOT_DIR:
        return u"invalid";
    case DRIVE_REMOVABLE:
        return u"removable";
    case DRIVE_FIXED:
        return u"fixed";
    case DRIVE_REMOTE:
        return u"remote";
    case DRIVE_CDROM:
        return u"CD-ROM";
    case DRIVE_RAMDISK:
        return u"RAM disk";
    default:
        return WString();
    }
}

std::map<std::pair<uint32_t, uint32_t>, std::string> ReadVolumeLabels(
    const std::string& byLabelFolder)
{
    std::map<std::pair<uint32_t, uint32_t>, std::string> labels;
    DIR* dir = ::opendir(byLabelFolder.c_str());
    // A missing folder is no error: the map stays empty and the drives go without labels.
    if (!dir)
        return labels;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st = {};
        // stat follows the link to the device itself, so st_rdev below is the number of the volume
        // and not of the folder's file system. Links that lead nowhere or to something else are
        // skipped.
        if (::stat((byLabelFolder + "/" + name).c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
            continue;
        labels[{major(st.st_rdev), minor(st.st_rdev)}] = UnescapeLabel(name);
    }
    ::closedir(dir);
    return labels;
}

std::vector<DriveItem> ListDrives(const std::vector<MountEntry>& mounts, const std::string& home,
                                  const std::map<std::pair<uint32_t, uint32_t>, std::string>& labels,
                                  const std::function<int(const MountEntry&)>& typeOf)
{
    std::vector<std::string> roots;
    if (!home.empty() && home[0] == '/' && home != "/")
        roots.push_back(home);
    // "/" is offered even when the mount table does not list it.
    roots.push_back("/");
    std::vector<std::string> others;
    // Checking both lists drops a mount on "/" or on the home folder, which are there already, and
    // a point that was mounted over more than once.
    for (const MountEntry& mount : mounts)
        if (IsDriveMount(mount) && std::find(roots.begin(), roots.end(), mount.mountPoint) == roots.end() &&
            std::find(others.begin(), others.end(), mount.mountPoint) == others.end())
            others.push_back(mount.mountPoint);
    // Only the other mounts are sorted, so home and "/" keep their places in front.
    std::sort(others.begin(), others.end());
    roots.insert(roots.end(), others.begin(), others.end());

    std::vector<DriveItem> drives;
    for (const std::string& root : roots)
    {
        DriveItem item;
        item.root = Utf8ToWide(root);
        // The mount that holds the root (the last one mounted on a point wins).
        const MountEntry* mount = FindMountOfPath(mounts, root);
        item.type = mount ? typeOf(*mount) : DRIVE_FIXED;
        // Labels belong to local block devices, so a remote mount is not looked up. The home
        // folder gets the label of the mount that holds it.
        if (mount && item.type != DRIVE_REMOTE)
        {
            const auto it = labels.find({mount->major, mount->minor});
            if (it != labels.end())
                item.label = Utf8ToWide(it->second);
        }
        item.text = item.root + u" " + DriveTypeWord(item.type);
        if (!item.label.empty())
            item.text += u" [" + item.label + u"]";
        // Line breaks and tabs in a mount point would disturb the menu line. Only the text is
        // changed; the root keeps them, as it is the path to open.
        for (char16_t& c : item.text)
            if (c == u'\n' || c == u'\r' || c == u'\t')
                c = u' ';
        drives.push_back(std::move(item));
    }
    return drives;
}

int PreselectDrive(const std::vector<DriveItem>& drives, const WString& path)
{
    int best = -1;
    // For "/home/u/x", the root "/home/u" beats "/" wherever it stands in the list. Between equal
    // roots the first one stays.
    for (size_t i = 0; i < drives.size(); ++i)
        if (RootHolds(drives[i].root, path) &&
            (best < 0 || drives[i].root.size() > drives[size_t(best)].root.size()))
            best = int(i);
    return best;
}

WString ResolveDriveMenuChoice(const DriveMenuAnswer& answer, const DriveMenuContext& context)
{
    if (answer.chosen <= 0)
        return WString();
    // Ids start at 1 so that 0 can mean dismissed. The position is never negative here, so an
    // index of -2 cannot match it.
    const int position = answer.chosen - 1;
    WString path;
    if (position == answer.networkIndex)
        path = u"net";
    else if (position == answer.ftpIndex)
    {
        if (!context.askFtpAddress)
            return WString();
        const std::optional<WString> address = context.askFtpAddress();
        if (!address)
            return WString();
        path = *address;
        WString lower = path;
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
        // The bare scheme in any letter case counts as no address. The cleared path skips the
        // steps below and comes back empty.
        if (lower == u"ftp://")
            path.clear();
    }
    else if (position >= 0 && position < int(answer.roots.size()))
    {
        path = answer.roots[size_t(position)];
        // The other panel's drive opens the other panel's folder.
        if (!context.otherPanelItemPath.empty())
        {
            std::vector<DriveItem> drives;
            for (const WString& root : answer.roots)
                drives.push_back(DriveItem{root, root, DRIVE_FIXED, WString()});
            // With the roots "/home/u" and "/" and the other panel on "/home/u/p/a.png", choosing
            // the first opens "/home/u/p". Choosing "/" opens "/" itself, because the longer root
            // is the match. PreselectDrive reads only the roots, so the other fields are mere
            // filling.
            if (PreselectDrive(drives, context.otherPanelItemPath) == position)
                path = GetPathFolder(context.otherPanelItemPath);
        }
    }
    else
        return WString();

    if (!path.empty() && context.lastFolders)
    {
        // A path not met before is recorded as its own last folder. A remembered folder replaces
        // the path before the check below, so it is the one that must exist; without a pathExists
        // callback no local path passes.
        const auto it = context.lastFolders->find(path);
        if (it != context.lastFolders->end())
            path = it->second;
        else
            (*context.lastFolders)[path] = path;
    }
    // A server address is no path of this machine: whether it answers is
    // the listing's to find out.
    if (!path.empty() && !IsNetworkPath(path) && !IsFtpPath(path) &&
        !(context.pathExists && context.pathExists(path)))
        return WString();
    return path;
}
