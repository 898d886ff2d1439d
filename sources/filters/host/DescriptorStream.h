// The stream of a document that the filter host was handed as an open
// descriptor: positioned reads of the file, up to the size the program's
// stream knew when it opened the file. A file that shrinks meanwhile ends
// early; one that grows is read to that size only.
#pragma once

#include "kestrin/streams/DataStreamI.h"

#include <vector>

class DescriptorStream : public DataStreamI
{
public:
    // The descriptor is borrowed.
    DescriptorStream(int fd, uint64_t size);

    int64_t Tell() override { return int64_t(m_nOffset); }
    size_t Read(void* buffer, size_t elementSize, size_t count) override;
    int GetChar() override { return ReadChar(); }
    int ReadChar() override;
    int StepBack(int value) override;
    bool IsEOF() override { return m_nOffset >= m_nSize; }
    int Seek(int64_t offset, int origin) override;
    bool Open() override;
    bool Close(bool) override { return true; }
    bool HasMore() override { return m_nOffset < m_nSize; }
    uint32_t ReadBlock(uint64_t& requested, int flag) override;
    LockedBuffer* GetBuffer() override { return nullptr; }
    BYTE* GetBufferData() override { return m_block.data(); }
    int GetLocalFile() override { return m_fd; }

private:
    int m_fd;
    uint64_t m_nOffset = 0;
    std::vector<BYTE> m_block;
};
