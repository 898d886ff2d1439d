// The hand-over between an extraction thread and its reader, driven by a
// stand-in handler that writes its blocks and returns at once: the race
// between the last block and the end of the thread is run many times.
#include "sources/archives/ItemExtraction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace item_extraction_test
{
namespace
{
// A handler whose one item is the given blocks, written in order; nothing
// else of it is ever asked for.
class BlockWriter final : public z7::IInArchive, private ComRefCount
{
public:
    explicit BlockWriter(std::vector<std::string> blocks) : m_blocks(std::move(blocks)) {}

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override
    {
        return ComAnswer(iid == z7::IID_IUnknown || iid == z7::IID_IInArchive ? this : nullptr,
                         object);
    }
    VARKEL_COM_REFCOUNT
    z7::HRESULT Open(z7::IInStream*, const uint64_t*, z7::IArchiveOpenCallback*) override
    {
        return z7::E_NOTIMPL;
    }
    z7::HRESULT Close() override { return z7::S_OK; }
    z7::HRESULT GetNumberOfItems(uint32_t* n) override
    {
        *n = 1;
        return z7::S_OK;
    }
    z7::HRESULT GetProperty(uint32_t, z7::PROPID, z7::PROPVARIANT* value) override
    {
        value->vt = z7::VT_EMPTY;
        return z7::S_OK;
    }
    z7::HRESULT Extract(const uint32_t* indices, uint32_t count, int32_t,
                        z7::IArchiveExtractCallback* callback) override
    {
        if (count != 1 || indices[0] != 0)
            return z7::E_INVALIDARG;
        ComPtr<z7::ISequentialOutStream> out;
        if (callback->GetStream(0, out.Out(), z7::NAskMode::kExtract) != z7::S_OK || !out)
            return z7::E_FAIL;
        callback->PrepareOperation(z7::NAskMode::kExtract);
        for (const std::string& block : m_blocks)
        {
            size_t done = 0;
            while (done < block.size())
            {
                uint32_t written = 0;
                if (out->Write(block.data() + done, uint32_t(block.size() - done), &written) !=
                        z7::S_OK ||
                    written == 0)
                {
                    ++m_nStopped;
                    return z7::E_ABORT;
                }
                done += written;
            }
        }
        out.Reset();
        return callback->SetOperationResult(z7::NOperationResult::kOK);
    }
    z7::HRESULT GetArchiveProperty(z7::PROPID, z7::PROPVARIANT* value) override
    {
        value->vt = z7::VT_EMPTY;
        return z7::S_OK;
    }
    z7::HRESULT GetNumberOfProperties(uint32_t* n) override
    {
        *n = 0;
        return z7::S_OK;
    }
    z7::HRESULT GetPropertyInfo(uint32_t, z7::BSTR*, z7::PROPID*, z7::VARTYPE*) override
    {
        return z7::E_NOTIMPL;
    }
    z7::HRESULT GetNumberOfArchiveProperties(uint32_t* n) override
    {
        *n = 0;
        return z7::S_OK;
    }
    z7::HRESULT GetArchivePropertyInfo(uint32_t, z7::BSTR*, z7::PROPID*, z7::VARTYPE*) override
    {
        return z7::E_NOTIMPL;
    }

    std::atomic<int> m_nStopped{0};

private:
    std::vector<std::string> m_blocks;
};

std::string ReadAll(ItemExtraction& extraction, std::vector<BYTE>& buffer)
{
    std::string data;
    while (extraction.MoreComing())
    {
        const uint32_t n = extraction.TakeBlock();
        EXPECT_GT(n, 0u) << "a block was promised";
        data.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    // Once the end is reported nothing more comes.
    EXPECT_EQ(extraction.TakeBlock(), 0u);
    return data;
}
} // namespace

// The thread writes its last block and ends at once: the block still comes
// before the end, every time.
TEST(ItemExtraction, ConcurrentLastBlockComesBeforeTheEnd)
{
    ComPtr<BlockWriter> writer(new BlockWriter({"first block ", "the last block"}));
    std::vector<BYTE> buffer(64);
    for (int round = 0; round < 1000; ++round)
    {
        ItemExtraction extraction;
        ASSERT_TRUE(
            extraction.Start(writer.Get(), 0, WString(), buffer.data(), uint32_t(buffer.size())));
        // Read without asking first whether more comes: the race between
        // the hand-over and the end of the thread is the reader's.
        std::string data;
        for (uint32_t n; (n = extraction.TakeBlock()) > 0;)
            data.append(reinterpret_cast<const char*>(buffer.data()), n);
        ASSERT_EQ(data, "first block the last block") << "round " << round;
        EXPECT_TRUE(extraction.Finished());
        EXPECT_FALSE(extraction.Failed());
    }
}

// Writes fill the buffer, a write larger than what is left goes on in the
// next block, and an empty write hands nothing over (it would read as the
// end).
TEST(ItemExtraction, BlocksAreCutToTheBuffer)
{
    ComPtr<BlockWriter> writer(new BlockWriter({"", "0123456789", "", "abc"}));
    std::vector<BYTE> buffer(4);
    ItemExtraction extraction;
    ASSERT_TRUE(
        extraction.Start(writer.Get(), 0, WString(), buffer.data(), uint32_t(buffer.size())));
    EXPECT_EQ(ReadAll(extraction, buffer), "0123456789abc");
}

// A stop while the thread waits with more data ends the extraction at its
// next write, and the thread is joined.
TEST(ItemExtraction, StopEndsTheExtractionAtItsNextWrite)
{
    ComPtr<BlockWriter> writer(new BlockWriter(std::vector<std::string>(1000, "block")));
    std::vector<BYTE> buffer(16);
    ItemExtraction extraction;
    ASSERT_TRUE(
        extraction.Start(writer.Get(), 0, WString(), buffer.data(), uint32_t(buffer.size())));
    // Three writes and a byte of the fourth fill the first block.
    EXPECT_EQ(extraction.TakeBlock(), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 16), "blockblockblockb");
    EXPECT_TRUE(extraction.MoreComing());
    extraction.Stop();
    EXPECT_TRUE(extraction.Finished());
    EXPECT_TRUE(extraction.Failed());
    EXPECT_EQ(writer->m_nStopped.load(), 1);
    EXPECT_EQ(extraction.TakeBlock(), 0u);
    EXPECT_FALSE(extraction.MoreComing());
}
} // namespace item_extraction_test
