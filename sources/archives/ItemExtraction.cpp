/*
 * Connects the library, which pushes an item's data out, with a reader that pulls blocks. Start
 * launches Run, whose Extract call gets a CMemoryStream from the callback and writes the item into
 * it. Write and TakeBlock take turns on the one buffer: it is the writer's while m_bFilling is
 * set, and the reader's from the hand-over until its next TakeBlock. Run marks the end as its last
 * step, after which Failed can judge the result.
 */
#include "sources/archives/ItemExtraction.h"

#include "base/PromptStop.h"
#include "platform/ThreadName.h"
#include "sources/archives/PasswordManager.h"
#include "sources/archives/PropValue.h"
#include "sources/archives/SevenZipLibrary.h"

#include <algorithm>
#include <cstring>

z7::HRESULT CMemoryStream::QueryInterface(const z7::GUID& iid, void** object)
{
    if (iid == z7::IID_IUnknown || iid == z7::IID_ISequentialOutStream)
        return ComAnswer(static_cast<z7::ISequentialOutStream*>(this), object);
    return ComAnswer(nullptr, object);
}

// Takes only what still fits and reports that count. With a capacity of 1000 and 900 bytes filled,
// a write of 300 takes 100 and hands the block over; the library offers the other 200 again, and
// that call waits for the reader's next request.
z7::HRESULT CMemoryStream::Write(const void* data, uint32_t size, uint32_t* processedSize)
{
    if (processedSize)
        *processedSize = 0;
    // Nothing to hand over.
    if (size == 0)
        return z7::S_OK;
    ExtractThreadBlock& b = *m_pBlock;
    std::unique_lock lock(b.m_lock);
    // Only the write that begins a block comes in here. From the second block on it must wait,
    // since the reader may still be using the bytes of the block before.
    if (!b.m_bFilling && !b.m_bWantKill)
    {
        if (b.m_bFirstBlock)
            b.m_bFirstBlock = false;
        else
        {
            // Tells MoreComing that another block is certain: a write with data is already at
            // hand.
            b.m_bWriterWaiting = true;
            b.m_changed.notify_all();
            // A stop also wakes the writer, so that every later write fails
            // at once instead of waiting for work that never comes.
            b.m_changed.wait(lock, [&] { return b.m_bHaveWork || b.m_bWantKill; });
            b.m_bWriterWaiting = false;
        }
        b.m_bFilling = true;
        b.m_nHandedOver = 0;
    }
    if (b.m_bWantKill)
    {
        // The error makes the library give up the extraction, so that Run returns and the join in
        // Stop can end.
        b.HandOverLocked();
        return z7::E_FAIL;
    }
    // There is room for at least one byte here, because a full block is handed over at once and
    // the next write begins a new one.
    const uint32_t n = std::min(size, b.m_nBufferCapacity - b.m_nHandedOver);
    std::memcpy(b.m_pBuffer + b.m_nHandedOver, data, n);
    b.m_nHandedOver += n;
    m_nWritten += n;
    if (processedSize)
        *processedSize = n;
    if (b.m_nHandedOver == b.m_nBufferCapacity)
        b.HandOverLocked();
    return z7::S_OK;
}

CDS7zExtractCallback::CDS7zExtractCallback(ExtractThreadBlock* block, const WString& password)
    : m_pArchive(block->m_pArchive), m_pBlock(block)
{
    if (!password.empty())
    {
        m_bPasswordIsDefined = true;
        m_strPassword = password;
    }
}

CDS7zExtractCallback::~CDS7zExtractCallback()
{
    WipeString(m_strPassword);
}

z7::HRESULT CDS7zExtractCallback::QueryInterface(const z7::GUID& iid, void** object)
{
    if (iid == z7::IID_IUnknown || iid == z7::IID_IProgress ||
        iid == z7::IID_IArchiveExtractCallback)
        return ComAnswer(static_cast<z7::IArchiveExtractCallback*>(this), object);
    if (iid == z7::IID_ICryptoGetTextPassword)
        return ComAnswer(static_cast<z7::ICryptoGetTextPassword*>(this), object);
    return ComAnswer(nullptr, object);
}

z7::HRESULT CDS7zExtractCallback::SetTotal(uint64_t)
{
    return z7::S_OK;
}

z7::HRESULT CDS7zExtractCallback::SetCompleted(const uint64_t*)
{
    // A stop is noticed here as well as in Write, so it also ends an extraction that decodes
    // without writing to our stream, as when a solid archive's earlier items are passed over.
    std::lock_guard lock(m_pBlock->m_lock);
    return m_pBlock->m_bWantKill ? z7::E_ABORT : z7::S_OK;
}

z7::HRESULT CDS7zExtractCallback::GetStream(uint32_t index, z7::ISequentialOutStream** outStream,
                                            int32_t askExtractMode)
{
    if (!outStream)
        return z7::E_INVALIDARG;
    *outStream = nullptr;
    m_outStream.Reset();
    // Success with a null stream lets the library go on without output for this item.
    if (askExtractMode != z7::NAskMode::kExtract)
        return z7::S_OK;
    PropValue isDir;
    if (m_pArchive->GetProperty(index, z7::kpidIsDir, isDir.Out()) == z7::S_OK && isDir.IsTrue())
        return z7::S_OK;
    // Two references exist from here on: the member's, dropped in SetOperationResult, and the
    // library's own, which it releases itself.
    m_outStream = ComPtr<z7::ISequentialOutStream>(new CMemoryStream(m_pBlock));
    *outStream = m_outStream.Get();
    (*outStream)->AddRef();
    return z7::S_OK;
}

z7::HRESULT CDS7zExtractCallback::PrepareOperation(int32_t askExtractMode)
{
    m_bExtractMode = askExtractMode == z7::NAskMode::kExtract;
    return z7::S_OK;
}

z7::HRESULT CDS7zExtractCallback::SetOperationResult(int32_t opRes)
{
    // A damaged item can be reported here while Extract itself still returns S_OK, so Failed needs
    // this count too.
    if (opRes != z7::NOperationResult::kOK)
        ++m_nErrors;
    m_outStream.Reset();
    return z7::S_OK;
}

z7::HRESULT CDS7zExtractCallback::CryptoGetTextPassword(z7::BSTR* password)
{
    return AnswerArchivePassword(m_bPasswordIsDefined, m_strPassword, password);
}

ItemExtraction::~ItemExtraction()
{
    Stop();
}

bool ItemExtraction::Start(z7::IInArchive* archive, uint32_t itemIndex, const WString& password,
                           BYTE* buffer, uint32_t capacity)
{
    // An earlier thread must be gone before the shared block is reset, or it would go on with the
    // new item's state.
    Stop();
    if (!archive || !buffer || capacity == 0)
        return false;
    {
        std::lock_guard lock(m_block.m_lock);
        m_block.m_bWantKill = m_block.m_bIsDead = false;
        m_block.m_bHaveWork = m_block.m_bHaveBuffer = m_block.m_bWriterWaiting = false;
        m_block.m_bFilling = false;
        m_block.m_bFirstBlock = true;
        m_block.m_pArchive = archive;
        m_block.m_nItemIndex = itemIndex;
        m_block.m_nBufferCapacity = capacity;
        m_block.m_pBuffer = buffer;
        m_block.m_nHandedOver = 0;
        m_block.m_nResult = z7::S_OK;
        m_block.m_nErrors = 0;
    }
    // A password asked for here is asked on behalf of the starting thread's
    // job.
    m_thread = std::thread(
        [this, password, stop = GetPromptStop()]() mutable
        {
            ScopedPromptStop carried(std::move(stop));
            Run(std::move(password));
        });
    SetThreadName(m_thread, kExtractionThreadName);
    return true;
}

void ItemExtraction::Run(WString password)
{
    ComPtr<CDS7zExtractCallback> callback(new CDS7zExtractCallback(&m_block, password));
    // The callback has its own copy by now, which its destructor wipes.
    WipeString(password);
    const uint32_t index = m_block.m_nItemIndex;
    // One index is passed, and 0 asks for extraction rather than a test.
    const z7::HRESULT result = m_block.m_pArchive->Extract(&index, 1, 0, callback.Get());
    const uint64_t errors = callback->GetErrorCount();
    // Everything the thread holds goes before the end is announced.
    callback.Reset();
    // The last hand-over and the end are set under one lock, so the reader cannot see the end and
    // miss the block. An item of 2.5 capacities gets two hand-overs from Write and the half block
    // here; one of exactly 2 has nothing left to hand over.
    std::lock_guard lock(m_block.m_lock);
    // The block being filled goes over with the end.
    if (m_block.m_bFilling)
        m_block.HandOverLocked();
    m_block.m_nResult = result;
    m_block.m_nErrors = errors;
    m_block.m_bIsDead = true;
    m_block.m_changed.notify_all();
}

uint32_t ItemExtraction::TakeBlock()
{
    if (!m_thread.joinable())
        return 0;
    std::unique_lock lock(m_block.m_lock);
    // A first block that was filled ahead of the request is taken without waiting.
    if (!m_block.m_bHaveBuffer)
    {
        m_block.m_bHaveWork = true;
        m_block.m_changed.notify_all();
        m_block.m_changed.wait(lock, [&] { return m_block.m_bHaveBuffer || m_block.m_bIsDead; });
    }
    // When the thread handed its last block over and ended before this
    // thread woke, both are set: the block comes first.
    const uint32_t n = m_block.m_bHaveBuffer ? m_block.m_nHandedOver : 0;
    // With both flags down the writer sleeps at its next block, which leaves the buffer to the
    // caller until it calls again.
    m_block.m_bHaveBuffer = false;
    m_block.m_bHaveWork = false;
    return n;
}

bool ItemExtraction::MoreComing()
{
    // Without a thread nothing would ever set one of the awaited flags, and the wait below would
    // not end.
    if (!m_thread.joinable())
        return false;
    std::unique_lock lock(m_block.m_lock);
    // A block ready, a writer waiting to fill the next one, or the end.
    m_block.m_changed.wait(
        lock,
        [&] { return m_block.m_bHaveBuffer || m_block.m_bWriterWaiting || m_block.m_bIsDead; });
    // A block still to be taken counts even when the thread has ended; only an end with no block
    // left answers false.
    return m_block.m_bHaveBuffer || !m_block.m_bIsDead;
}

bool ItemExtraction::Finished()
{
    std::lock_guard lock(m_block.m_lock);
    return m_block.m_bIsDead;
}

bool ItemExtraction::Failed()
{
    std::lock_guard lock(m_block.m_lock);
    return m_block.m_bIsDead && (m_block.m_nResult != z7::S_OK || m_block.m_nErrors > 0);
}

void ItemExtraction::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        // The lock is released before the join, because the writer and Run both need it to finish.
        // A thread that has already ended is still joined.
        std::lock_guard lock(m_block.m_lock);
        if (!m_block.m_bIsDead)
        {
            m_block.m_bWantKill = true;
            m_block.m_bHaveWork = true;
            m_block.m_changed.notify_all();
        }
    }
    m_thread.join();
}
