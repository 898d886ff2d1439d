// libFuzzer target for the mail reader: the bytes are an .eml file. Reading
// its header and body and extracting every attachment it lists must go
// through cleanly and within bounds, whatever the boundaries, encodings,
// line lengths and nesting.
#include "email/EmailMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
class MemoryStream : public JInputStream
{
public:
    MemoryStream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Seek(uint64_t position) override
    {
        if (position > m_size)
            return false;
        m_at = size_t(position);
        return true;
    }
    uint64_t GetSize() override { return m_size; }
    int64_t Read(void* buffer, size_t count) override
    {
        const size_t n = std::min(count, m_size - m_at);
        if (n)
            std::memcpy(buffer, m_data + m_at, n);
        m_at += n;
        return int64_t(n);
    }
    bool IsEof() override { return m_at >= m_size; }
    int64_t GetPosition() override { return int64_t(m_at); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(data, size);
    EmailMessage message;
    if (!message.Parse(&stream))
        return 0;
    // Each attachment by its place, and by the name it is shown under.
    std::string content, type, again;
    const std::vector<WString>& names = message.GetAttachmentNames();
    for (size_t i = 0; i < names.size(); ++i)
    {
        const bool read = message.ExtractAttachment(i, content, type);
        if (i < 16 && (message.ExtractAttachment(names[i], again, type) != read || again != content))
            __builtin_trap();
    }
    return 0;
}
