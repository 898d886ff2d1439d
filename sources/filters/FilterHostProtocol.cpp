/*
 * Packs and unpacks message bodies exchanged by the program and its filter host. EncodeRequest and
 * DecodeRequest mirror each other field by field, and decoding checks lengths and known values
 * before it accepts a body.
 */
#include "sources/filters/FilterHostProtocol.h"

#include "base/ByteStream.h"

namespace filterhost
{
namespace
{
// Longer names are no names of ours.
constexpr uint32_t kMaxText = 1u << 16;

void WriteText(MemoryOutStream& out, WStringView text)
{
    out.WriteUInt32(uint32_t(text.size()));
    out.WriteUtf16(text.data(), text.size());
}

bool ReadText(MemoryInStream& in, WString& text)
{
    uint32_t length = 0;
    // The length counts 16-bit units, so 5 needs 10 unread bytes. It is checked before the resize,
    // so a false length cannot ask for a huge block.
    if (!in.ReadUInt32(length) || length > kMaxText || uint64_t(length) * 2 > in.GetRemaining())
        return false;
    text.resize(length);
    return in.ReadUtf16(text.data(), length);
}
} // namespace

bool IsDocumentFileName(std::string_view name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails just as ".." does.
    return !name.empty() && name.size() <= 255 && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

std::string EncodeRequest(const Request& r)
{
    MemoryOutStream out;
    // Order and widths must match DecodeRequest: 20 fixed bytes, then four texts, each behind a
    // 4-byte count, so four empty texts make 36 bytes.
    out.WriteUInt8(uint8_t(r.operation));
    out.WriteUInt8(uint8_t(r.source));
    out.WriteUInt8(r.processNames ? 1 : 0);
    out.WriteUInt8(r.hasFolder ? 1 : 0);
    out.WriteUInt32(r.cpuSeconds);
    out.WriteUInt32(r.room);
    out.WriteUInt64(r.size);
    WriteText(out, r.filter);
    WriteText(out, r.defaultCharset);
    WriteText(out, r.fullName);
    WriteText(out, r.name);
    const auto& data = out.GetData();
    return std::string(data.begin(), data.end());
}

bool DecodeRequest(std::string_view body, Request& r)
{
    MemoryInStream in(body.data(), body.size());
    uint8_t operation = 0, source = 0, names = 0, folder = 0;
    // Bytes left over are refused too. Numbers and texts go straight into r, so after false it may
    // be half filled and must not be used.
    if (!in.ReadUInt8(operation) || !in.ReadUInt8(source) || !in.ReadUInt8(names) ||
        !in.ReadUInt8(folder) || !in.ReadUInt32(r.cpuSeconds) || !in.ReadUInt32(r.room) ||
        !in.ReadUInt64(r.size) || !ReadText(in, r.filter) || !ReadText(in, r.defaultCharset) ||
        !ReadText(in, r.fullName) || !ReadText(in, r.name) || in.GetRemaining() != 0)
        return false;
    if (operation != uint8_t(Operation::Process) && operation != uint8_t(Operation::ReadText))
        return false;
    if (source != uint8_t(Source::Descriptor) && source != uint8_t(Source::Bytes))
        return false;
    r.operation = Operation(operation);
    r.source = Source(source);
    r.processNames = names != 0;
    r.hasFolder = folder != 0;
    return true;
}

std::string EncodeText(WStringView text)
{
    std::string out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        StoreLE16(out.data() + 2 * i, uint16_t(text[i]));
    return out;
}

bool DecodeText(std::string_view body, WString& text)
{
    // An odd length cannot be UTF-16 and leaves text as it was; an empty body is valid and empties
    // it.
    if (body.size() % 2 != 0)
        return false;
    text.resize(body.size() / 2);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = WChar(LoadLE16(body.data() + 2 * i));
    return true;
}
} // namespace filterhost
