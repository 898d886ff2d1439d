// One archived item read as blocks without unpacking it to disk: an
// extraction thread runs the library's extraction of that one item into a
// memory stream (CMemoryStream), which hands the data over, one block at a
// time, to the reading thread.
//
// The hand-over is one monitor (mutex and condition variable) with four
// states: want-kill (the reader stops the extraction), is-dead (the
// extraction returned), have-work (the reader waits for a block) and
// have-buffer (a block was handed over). The extraction thread sleeps in
// the memory stream's write until the reader asks for the next block, so
// memory stays bounded by the one buffer whatever the item's size. The
// library's writes (a few KiB each) fill the reader's buffer; the block is
// handed over when the buffer is full or the item ends, so a large item
// costs one hand-over per buffer, not one per write. The first block is
// filled as soon as the thread runs (the reader has not had the buffer back
// yet), so a small item reaches the reader with one wake-up. A block that
// was handed over is always delivered before the end is reported, and a
// stop ends the extraction at its next write.
//
// The thread uses the library's archive handler, which the caller keeps
// open until Stop (or the destructor) has joined the thread.
#pragma once

#include "base/Types.h"
#include "sources/archives/ComPtr.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// The name every extraction thread carries.
constexpr const char* kExtractionThreadName = "archive-extract";

// What the extraction thread, its memory stream and the reader share.
struct ExtractThreadBlock
{
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bWantKill = false;
    bool m_bIsDead = false;
    bool m_bHaveWork = false;
    bool m_bHaveBuffer = false;
    // The memory stream waits with data for the next block.
    bool m_bWriterWaiting = false;
    // A block is being filled.
    bool m_bFilling = false;
    // The item's first block may be filled before the reader asks for it.
    bool m_bFirstBlock = false;

    z7::IInArchive* m_pArchive = nullptr;
    uint32_t m_nItemIndex = 0;
    uint32_t m_nBufferCapacity = 0;
    BYTE* m_pBuffer = nullptr;
    // The bytes in the buffer: those being filled, then those handed over.
    uint32_t m_nHandedOver = 0;

    // How the extraction ended (set with is-dead).
    z7::HRESULT m_nResult = z7::S_OK;
    uint64_t m_nErrors = 0;

    // Hands the block being filled over (under the lock).
    void HandOverLocked()
    {
        m_bFilling = false;
        m_bHaveWork = false;
        m_bHaveBuffer = true;
        m_changed.notify_all();
    }
};

// The library's output stream of the extraction: fills the reader's buffer
// with the library's writes and hands it over when it is full (what does
// not fit the library writes again, into the next block).
class CMemoryStream final : public z7::ISequentialOutStream, private ComRefCount
{
public:
    explicit CMemoryStream(ExtractThreadBlock* block) : m_pBlock(block) {}

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT Write(const void* data, uint32_t size, uint32_t* processedSize) override;

private:
    ExtractThreadBlock* m_pBlock;
    uint64_t m_nWritten = 0;
};

// The library's extraction callback for one item: a memory stream for a file
// item, nothing for folders and for the other ask modes, the password prompt.
class CDS7zExtractCallback final : public z7::IArchiveExtractCallback,
                                   public z7::ICryptoGetTextPassword,
                                   private ComRefCount
{
public:
    // password: the one that opened the archive (empty when none was needed).
    CDS7zExtractCallback(ExtractThreadBlock* block, const WString& password);
    ~CDS7zExtractCallback() override;

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT SetTotal(uint64_t total) override;
    z7::HRESULT SetCompleted(const uint64_t* completeValue) override;
    z7::HRESULT GetStream(uint32_t index, z7::ISequentialOutStream** outStream,
                          int32_t askExtractMode) override;
    z7::HRESULT PrepareOperation(int32_t askExtractMode) override;
    z7::HRESULT SetOperationResult(int32_t opRes) override;
    z7::HRESULT CryptoGetTextPassword(z7::BSTR* password) override;

    uint64_t GetErrorCount() const { return m_nErrors; }

private:
    // The archive handler is the caller's, kept open until this thread ends.
    z7::IInArchive* m_pArchive;
    bool m_bExtractMode = false;
    ComPtr<z7::ISequentialOutStream> m_outStream;
    ExtractThreadBlock* m_pBlock;
    uint64_t m_nErrors = 0;
    bool m_bPasswordIsDefined = false;
    WString m_strPassword;
};

class ItemExtraction
{
public:
    ItemExtraction() = default;
    ~ItemExtraction();
    ItemExtraction(const ItemExtraction&) = delete;
    ItemExtraction& operator=(const ItemExtraction&) = delete;

    // Starts the thread (at normal priority) on the item; blocks go into
    // buffer. False when there is no handler or no buffer.
    bool Start(z7::IInArchive* archive, uint32_t itemIndex, const WString& password, BYTE* buffer,
               uint32_t capacity);
    // Asks for the next block and waits for it: its size, or 0 at the end.
    uint32_t TakeBlock();
    // Whether another block will come: waits until the thread either writes
    // again or ends.
    bool MoreComing();
    // The thread ended (finished, failed or stopped).
    bool Finished();
    // It ended with an error: a failed extraction, a damaged item, a wrong or
    // missing password.
    bool Failed();
    // Stops a running extraction at its next write and joins the thread.
    void Stop();

private:
    void Run(WString password);

    ExtractThreadBlock m_block;
    std::thread m_thread;
};
