/*
 * Caps the entries one trimming pass may copy into its fixed-size scratch arrays.
 */
#include "filemanager/lists/ItemImageCache.h"

#include "base/LogManager.h"

size_t CItemImageTrimmer::CheckedStop(size_t size)
{
    if (size <= VisibleRange::kValCheck)
        return size;
    ReportAssertion(u"nStop <= m_nValCheck", u"ListCtrl4Base", __LINE__);
    return VisibleRange::kValCheck;
}
