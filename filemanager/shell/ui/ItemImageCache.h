// The pictures that do not change between items, made once per process and
// handed out as copies: the type pictures of "." and ".txt" and the small
// pictures of drive roots (keyed by mount point). Every extracting thread
// shares them; one process-wide lock guards every lookup and store.
#pragma once

#include "base/Types.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"

#include <QImage>
#include <string>

class ItemImageCache
{
public:
    // Exactly "." and ".txt": any other key bypasses the cache.
    static bool IsCacheable(const WString& key);

    // Copies of the stored slot; false when it is empty.
    static bool GetBitmap(const WString& key, QImage& bitmap);
    static bool GetIcon(const WString& key, bool large, ItemIcon& icon);
    // The stored index of the icon (0 when none).
    static uint32_t GetIconIndex(const WString& key, bool large);
    // Stores copies; the entry is made on the first store.
    static void SetBitmap(const WString& key, const QImage& bitmap);
    static void SetIcon(const WString& key, bool large, const ItemIcon& icon);

    // The drive-root pictures, by mount point.
    static bool GetDriveBitmap(const std::string& mountPoint, QImage& bitmap);
    static void SetDriveBitmap(const std::string& mountPoint, const QImage& bitmap);

    static void Free();
};
