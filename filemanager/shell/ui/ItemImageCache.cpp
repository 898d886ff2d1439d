/*
 * Keeps pictures and icon names by file type, and pictures by mount point, in one process-wide
 * store behind a single mutex. Type calls turn away a key that IsCacheable refuses before they
 * take the lock, while drive calls accept any mount point. Data is copied on its way in and again
 * on its way out, so no caller shares it with the store.
 */
#include "filemanager/shell/ui/ItemImageCache.h"

#include <map>
#include <mutex>

namespace
{
struct Entry
{
    QImage bitmap;
    ItemIcon largeIcon;
    ItemIcon smallIcon;
};

struct Stores
{
    std::mutex lock;
    std::map<WString, Entry> types;
    std::map<std::string, QImage> drives;
};

Stores& GetStores()
{
    // Built on the first call, and only once even when several threads make that call together.
    static Stores stores;
    return stores;
}
} // namespace

bool ItemImageCache::IsCacheable(const WString& key)
{
    // The match is exact, so ".TXT" or "txt" is refused.
    return key == u"." || key == u".txt";
}

bool ItemImageCache::GetBitmap(const WString& key, QImage& bitmap)
{
    if (!IsCacheable(key))
        return false;
    Stores& s = GetStores();
    std::lock_guard<std::mutex> lock(s.lock);
    const auto it = s.types.find(key);
    // SetIcon can create an entry without a picture, so a null one counts as a miss; bitmap is
    // then left untouched.
    if (it == s.types.end() || it->second.bitmap.isNull())
        return false;
    bitmap = CopyBitmap(it->second.bitmap);
    return true;
}

namespace
{
// The names are copied whole, as the pictures are: a shared text's count
// would otherwise be changed from several workers at once, one of them
// inside Qt where the thread checker cannot follow it.
ItemIcon CopyIcon(const ItemIcon& icon)
{
    ItemIcon copy;
    copy.strName = QString(icon.strName.constData(), icon.strName.size());
    copy.strGeneric = QString(icon.strGeneric.constData(), icon.strGeneric.size());
    copy.nIndex = icon.nIndex;
    return copy;
}
} // namespace

bool ItemImageCache::GetIcon(const WString& key, bool large, ItemIcon& icon)
{
    if (!IsCacheable(key))
        return false;
    Stores& s = GetStores();
    std::lock_guard<std::mutex> lock(s.lock);
    const auto it = s.types.find(key);
    if (it == s.types.end())
        return false;
    const ItemIcon& stored = large ? it->second.largeIcon : it->second.smallIcon;
    if (stored.IsEmpty())
        return false;
    icon = CopyIcon(stored);
    return true;
}

// A result of 0 does not tell a refused or unknown key from a stored index of 0.
uint32_t ItemImageCache::GetIconIndex(const WString& key, bool large)
{
    if (!IsCacheable(key))
        return 0;
    Stores& s = GetStores();
    std::lock_guard<std::mutex> lock(s.lock);
    const auto it = s.types.find(key);
    if (it == s.types.end())
        return 0;
    return large ? it->second.largeIcon.nIndex : it->second.smallIcon.nIndex;
}

void ItemImageCache::SetBitmap(const WString& key, const QImage& bitmap)
{
    if (!IsCacheable(key))
        return;
    // Copied before the lock is taken, so other threads do not wait for it.
    QImage copy = CopyBitmap(bitmap);
    Stores& s = GetStores();
    std::lock_guard<std::mutex> lock(s.lock);
    // Creates the entry on first use and otherwise replaces just the picture, so picture and icons
    // can arrive in any order.
    s.types[key].bitmap = std::move(copy);
}

void ItemImageCache::SetIcon(const WString& key, bool large, const ItemIcon& icon)
{
    if (!IsCacheable(key))
        return;
    ItemIcon copy = CopyIcon(icon);
    Stores& s = GetStores();
    std::lock_guard<std::mutex> lock(s.lock);
    Entry& entry = s.types[key];
    (large ? entry.largeIcon : entry.smallIcon) = std::move(copy);
}

bool ItemImageCache::GetDriveBitmap(const std::string& mountPoint, QImage& bitmap)
{
    Stores& s = GetStores();
    std::lock_guard<std::mutex> lock(s.lock);
    const auto it = s.drives.find(mountPoint);
    if (it == s.drives.end() || it->second.isNull())
        return false;
    bitmap = CopyBitmap(it->second);
    return true;
}

void ItemImageCache::SetDriveBitmap(const std::string& mountPoint, const QImage& bitmap)
{
    QImage copy = CopyBitmap(bitmap);
    Stores& s = GetStores();
    std::lock_guard<std::mutex> lock(s.lock);
    s.drives[mountPoint] = std::move(copy);
}

// Pictures and names handed out earlier stay valid, being copies; lookups miss until the stores
// are filled again.
void ItemImageCache::Free()
{
    Stores& s = GetStores();
    std::lock_guard<std::mutex> lock(s.lock);
    s.types.clear();
    s.drives.clear();
}
