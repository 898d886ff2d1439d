// The bytes of one archived file, read without unpacking it to disk.
//
// Open starts an extraction thread on the item the archive's enumerator
// stands on (ItemExtraction); each ReadBlock asks for the next block and
// waits for it, so exactly one block of at most the buffer's capacity (the
// page size x 1024, grown to twice that) comes per call and the thread
// sleeps between blocks. HasMore answers whether another block will come;
// Close stops a running extraction and joins its thread. A copy hook that
// is attached gets the target made on Open (below a folder named after the
// archive) and every block.
//
// The stream is read block by block only: the C-style reads (Read,
// GetChar, Seek, ...) are refused, since an extraction cannot go back.
#pragma once

#include "kestrin/streams/DataStreamI.h"

#include <memory>

class CArchive7z;
class ItemExtraction;

class DataStream7z : public DataStreamI
{
public:
    // archive: the enumerator's (not owned); innerPath: the path inside the
    // archive; sourcePath: the enumerator's path.
    DataStream7z(CArchive7z* archive, const WString& innerPath, const WString& sourcePath);
    ~DataStream7z() override;

    int64_t Tell() override;
    size_t Read(void* buffer, size_t elementSize, size_t count) override;
    int GetChar() override;
    int ReadChar() override;
    size_t Write(const void* buffer, size_t elementSize, size_t count) override;
    int StepBack(int value) override;
    int Seek(int64_t offset, int origin) override;

    bool Open() override;
    bool Close(bool completed) override;
    bool HasMore() override;
    uint32_t ReadBlock(uint64_t& requested, int flag) override;
    void SetBuffer(LockedBuffer* buffer) override;
    bool EndedEarly() override;

private:
    CArchive7z* m_pArchive;
    WString m_strInnerPath;
    WString m_strSourcePath;
    std::unique_ptr<ItemExtraction> m_pExtractThread;
};
