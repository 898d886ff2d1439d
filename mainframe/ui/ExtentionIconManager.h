// The cache of small file icons that lists, trees and property grids show.
//
// Icons live in the image manager, a registry of index -> QIcon in which
// every icon the desktop named so far has one index; lists keep the index
// per row and draw the manager's icon. A text is described by the desktop
// through the icon lookup: ".ext" by its MIME type (matched by extension),
// a folder as "folder", a file by its name's MIME type; the name is then
// taken from the icon theme (the installed "Adwaita" when the desktop names
// none), else from the style's standard icons.
//
// Extensions are cached, failures (-1) too. Paths are not: a file's own
// lookup runs each time, and only its extension's falls back to the cache.
//
// One instance per process, used on the GUI thread.
#pragma once

#include "platform/WinTypes.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// The icons by index; an index stays valid for the life of the manager.
class IconImageManager
{
public:
    // The index of the named icon, registered on first ask; -1 when neither
    // the theme nor the style has an icon for it.
    int GetIndexForName(const QString& iconName);
    // The icon of an index; a null icon for an index not given out.
    QIcon GetIcon(int nIndex) const;
    int GetCount() const { return int(m_icons.size()); }

private:
    std::vector<QIcon> m_icons;
    std::unordered_map<QString, int> m_byName;
};

class ExtentionIconManager
{
public:
    static ExtentionIconManager& GetInstance();
    ExtentionIconManager();
    virtual ~ExtentionIconManager();
    ExtentionIconManager(const ExtentionIconManager&) = delete;
    ExtentionIconManager& operator=(const ExtentionIconManager&) = delete;

    // The image manager, shared with the caller (lists attach it).
    std::shared_ptr<IconImageManager> GetImageManager();

    // The index of the icon for a path or for "." + extension, or -1: empty
    // text, the IP-range form, a path that is not an existing folder or file
    // (as NormalizeFolderPath accepts them), or no icon.
    int GetSystemIconIndex(const WString& text, UINT flags);
    // The cached index of an extension (case and leading or trailing '\'
    // and '/' do not matter); looked up once, a failure cached as -1.
    int GetIconIndexForExtension(const WString& extension);

    // What names a text's icon: the icon name, or empty for none. Replaced
    // by tests to count and steer lookups; null restores the desktop's.
    using IconLookup = std::function<QString(const WString& text, UINT flags)>;
    void SetIconLookup(IconLookup lookup);
    // Forgets the cached extensions (and the images, for a fresh start).
    void ResetCache();

    // The desktop's lookup (the default). With SHGFI_USEFILEATTRIBUTES the
    // text is a file name that need not exist; without, "." and ".." are
    // folders. A file is named by the MIME type of its name's suffix from
    // the first dot ("tar.gz" of "a.tar.gz"), each suffix matched once; a
    // name without a dot is matched whole every time.
    QString LookupDesktopIconName(const WString& text, UINT flags);

private:
    // The same with the item's attributes when they are known already.
    QString LookupDesktopIconName(const WString& text, UINT flags, DWORD attributes);
    QString LookupSuffixIconName(const WString& suffix);

    std::unordered_map<WString, int> m_extensions;
    std::unordered_map<WString, QString> m_suffixIcons;
    std::shared_ptr<IconImageManager> m_pImageManager;
    IconLookup m_lookup;
};

// SHGetFileInfo flags the callers pass.
constexpr UINT SHGFI_SMALLICON = 0x1;
constexpr UINT SHGFI_OPENICON = 0x2;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x10;
constexpr UINT SHGFI_ICON = 0x100;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

// The icon index for a path: its own icon; failing that, "."'s for a folder
// and its extension's cached one for anything else; -1 when none.
int GetFileIconIndex(const WString& path);
