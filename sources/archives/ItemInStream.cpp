/*
 * Makes an archived item readable at any position, so that an archive within an archive can be
 * opened without unpacking it to disk. m_buffer holds one window of the item, which NextBlock
 * moves forward; a read behind the window extracts again from the item's start. Seek just sets the
 * position, except that a seek from the end may first have to read the item through for its size.
 */
#include "sources/archives/ItemInStream.h"

#include "platform/SystemInfo.h"
#include "sources/archives/SevenZipLibrary.h"
#include "sources/archives/StreamSeek.h"

#include <algorithm>
#include <cstring>

CItemInStream* CItemInStream::Create(z7::IInArchive* archive, uint32_t itemIndex,
                                     const WString& password)
{
    auto* stream = new CItemInStream;
    stream->m_pArchive = archive;
    stream->m_nItemIndex = itemIndex;
    stream->m_strPassword = password;
    stream->AddRef();
    return stream;
}

CItemInStream::~CItemInStream()
{
    // The thread writes into m_buffer, so it is joined before the members go.
    m_extraction.Stop();
    WipeString(m_strPassword);
}

z7::HRESULT CItemInStream::QueryInterface(const z7::GUID& iid, void** object)
{
    if (iid == z7::IID_IUnknown || iid == z7::IID_ISequentialInStream || iid == z7::IID_IInStream)
        return ComAnswer(static_cast<z7::IInStream*>(this), object);
    return ComAnswer(nullptr, object);
}

bool CItemInStream::Restart()
{
    // The thread must be stopped before Reserve may replace the memory it writes into. A size
    // found earlier stays known, since the item does not change.
    m_extraction.Stop();
    m_nWindowStart = 0;
    m_nWindowLength = 0;
    m_bEnded = false;
    // A quarter of a data stream's buffer: the handler within reads headers
    // and items in small pieces.
    const uint32_t capacity = GetCachedSystemInfo().dwPageSize * 256;
    if (m_buffer.GetSize() < capacity && !m_buffer.Reserve(capacity))
        return false;
    m_bStarted = m_extraction.Start(m_pArchive, m_nItemIndex, m_strPassword, m_buffer.GetData(),
                                    m_buffer.GetSize());
    return m_bStarted;
}

bool CItemInStream::NextBlock()
{
    if (m_bEnded)
        return false;
    // Blocks of 100, 100 and 40 bytes start at 0, 100 and 200; the empty one after them moves the
    // start to 240, which is the item's size.
    m_nWindowStart += m_nWindowLength;
    m_nWindowLength = m_extraction.TakeBlock();
    if (m_nWindowLength > 0)
        return true;
    m_bEnded = true;
    m_bSizeKnown = true;
    m_nSize = m_nWindowStart;
    return false;
}

z7::HRESULT CItemInStream::Read(void* data, uint32_t size, uint32_t* processedSize)
{
    if (processedSize)
        *processedSize = 0;
    if (size == 0)
        return z7::S_OK;
    // Going back is costly: all data before the position is extracted again. A position ahead is
    // reached by the loop below, which drops blocks.
    if ((!m_bStarted || m_nPosition < m_nWindowStart) && !Restart())
        return z7::E_FAIL;
    while (m_nPosition >= m_nWindowStart + m_nWindowLength)
        if (!NextBlock())
            // At or past the end; a damaged item ends in an error, so that
            // the archive within does not take what came for whole.
            return m_extraction.Failed() ? z7::E_FAIL : z7::S_OK;
    const uint64_t offset = m_nPosition - m_nWindowStart;
    // A read stops at the window's end: at position 230 in a window of 40 bytes from 200, a
    // request for 64 gets 10.
    const uint32_t n = uint32_t(std::min<uint64_t>(size, m_nWindowLength - offset));
    std::memcpy(data, m_buffer.GetData() + offset, n);
    m_nPosition += n;
    if (processedSize)
        *processedSize = n;
    return z7::S_OK;
}

z7::HRESULT CItemInStream::Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition)
{
    // Reading to the end by either way makes the size known, so this pass is not repeated. It
    // leaves m_nPosition alone but moves the window to the end, so a later read before the end
    // restarts the extraction.
    if (seekOrigin == z7::STREAM_SEEK_END && !m_bSizeKnown)
    {
        // The size only shows at the end: read through once.
        if (!m_bStarted && !Restart())
            return z7::E_FAIL;
        while (NextBlock())
        {
        }
    }
    const z7::HRESULT result = SeekTo(offset, seekOrigin, m_nPosition, m_nSize, m_nPosition);
    if (result == z7::S_OK && newPosition)
        *newPosition = m_nPosition;
    return result;
}
