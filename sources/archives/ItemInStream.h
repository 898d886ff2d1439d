// The one item of a compressor (the tar inside a .tar.gz) as a seekable
// input stream for the handler of the archive within, without unpacking it
// to disk.
//
// The item is extracted on an ItemExtraction thread and read forward block
// by block; a read ahead of the current block skips forward, a read behind
// it starts the extraction again from the beginning. The end (what a seek
// from the end needs) is found by reading through once when the size is not
// known. The caller keeps the compressor's handler open while the stream
// lives.
#pragma once

#include "base/LockedBuffer.h"
#include "sources/archives/ComPtr.h"
#include "sources/archives/ItemExtraction.h"

class CItemInStream final : public z7::IInStream, private ComRefCount
{
public:
    // A new stream with one reference the caller owns.
    static CItemInStream* Create(z7::IInArchive* archive, uint32_t itemIndex,
                                 const WString& password);

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT Read(void* data, uint32_t size, uint32_t* processedSize) override;
    z7::HRESULT Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition) override;

private:
    CItemInStream() = default;
    ~CItemInStream() override;

    bool Restart();
    // Moves the window on by one block; false at the end of the item.
    bool NextBlock();

    z7::IInArchive* m_pArchive = nullptr;
    uint32_t m_nItemIndex = 0;
    WString m_strPassword;
    ItemExtraction m_extraction;
    LockedBuffer m_buffer;
    // The bytes of the item that the buffer holds: [start, start + length).
    uint64_t m_nWindowStart = 0;
    uint32_t m_nWindowLength = 0;
    bool m_bStarted = false;
    bool m_bEnded = false;
    uint64_t m_nPosition = 0;
    bool m_bSizeKnown = false;
    uint64_t m_nSize = 0;
};
