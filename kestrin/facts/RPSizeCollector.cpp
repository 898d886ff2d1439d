/*
 * Sorts each resource not recorded before by its attribute word into folder, stream item or file,
 * and adds to the matching totals.
 */
#include "kestrin/facts/RPSizeCollector.h"

#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/streams/DataStreamI.h"

bool RPSizeCollector::ResourceDone(uint32_t, uint32_t, bool recordedBefore)
{
    if (recordedBefore)
        return false;
    WIN32_FIND_DATAW data;
    if (!m_pStream || m_pStream->FetchFindData(data) != 0)
        return false;
    const uint32_t attributes = MakeAttributeWord(data.dwFileAttributes);
    // Tested first, so a folder is never counted as a stream item.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        ++m_nFolders;
        return false;
    }
    if (attributes & cAttrStreamItem)
    {
        ++m_nStreams;
        return false;
    }
    m_nTotalBytes += FindDataSize(data);
    ++m_nFiles;
    return true;
}
