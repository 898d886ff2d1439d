/*
 * Loads and saves sets of document classes. Position i in the three vectors describes one class,
 * while the map holds an id per name that need not equal that position. Class files go through
 * ReadClassFile, which hands over a counter to be stored beside its name and kind; a table goes
 * through Load, which builds names, then ids, then counters. The set owns the counters as raw
 * pointers, and Reset is where they are deleted.
 */
#include "kestrin/classify/ClassesInfo.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "kestrin/classify/BinaryFile.h"
#include "kestrin/counting/ResourceIdxInfoI.h"

namespace
{
// Far above any real class (every triple of an alphabet counted), far below
// what would hurt to hold in memory.
constexpr uint64_t kMaxClassFileSize = uint64_t(1) << 30;
constexpr uint32_t kMaxNameLength = 65535;

bool ValidKind(uint8_t kind)
{
    return kind >= 1 && kind <= 5;
}

// A stream that cannot tell how much remains passes this test, so the reads that follow must still
// be checked.
bool Fits(const ByteInStream& in, uint64_t bytes)
{
    const uint64_t remaining = in.GetRemaining();
    return remaining == ByteInStream::kUnknownRemaining || bytes <= remaining;
}

bool ReadName(ByteInStream& in, WString& name)
{
    uint32_t length = 0;
    if (!in.ReadUInt32(length))
        return false;
    if (length > kMaxNameLength)
    {
        ReportAssertion(u"nTmp < 65536", u"ClassesInfo", __LINE__);
        return false;
    }
    // Tested before the resize, so a length past the stream's end allocates nothing. Names are
    // counted in UTF-16 units: 10 units need 20 bytes.
    if (!Fits(in, uint64_t(length) * 2))
        return false;
    name.resize(length);
    return in.ReadUtf16(name.data(), length);
}

bool WriteName(ByteOutStream& out, const WString& name)
{
    return out.WriteUInt32(uint32_t(name.size())) && out.WriteUtf16(name.data(), name.size());
}
} // namespace

// The caller owns the result, which is null when no counter exists for the kind.
ResourceIdxInfoI* CreateEmptyClassCounter(uint8_t kind)
{
    ResourceIdxInfoI* counter = CreateResourceIdxInfo(kind);
    if (!counter)
        return nullptr;
    counter->Init(0);
    counter->Clear();
    return counter;
}

ClassesInfo::~ClassesInfo()
{
    // Qualified because a virtual call in a destructor does not reach a derived override.
    ClassesInfo::Clear();
}

void ClassesInfo::CheckSizes() const
{
    if (m_vecClass.size() != m_vecClassInfo.size())
        ReportAssertion(u"m_vecClass.size() == m_vecClassInfo.size()", u"ClassesInfo", __LINE__);
    if (m_vecClass.size() != m_vecClassType.size())
        ReportAssertion(u"m_vecClass.size() == m_vecClassType.size()", u"ClassesInfo", __LINE__);
}

void ClassesInfo::Clear()
{
    CheckSizes();
    Reset();
}

void ClassesInfo::Reset()
{
    m_mapClass.clear();
    m_vecClass.clear();
    m_vecClassType.clear();
    for (ResourceIdxInfoI* counter : m_vecClassInfo)
        delete counter;
    m_vecClassInfo.clear();
}

// The caller owns the returned counter. The kind is stored before it is checked, so it has a
// meaning only when the result is not null.
ResourceIdxInfoI* ClassesInfo::ReadClassFile(const WString& path, uint8_t& kind, bool& notOpened)
{
    notOpened = false;
    std::vector<uint8_t> bytes;
    const BinaryFileRead read = ReadBinaryFile(path, bytes, kMaxClassFileSize);
    if (read == BinaryFileRead::NotOpened)
    {
        notOpened = true;
        return nullptr;
    }
    ResourceIdxInfoI* counter = nullptr;
    // An empty file has no kind byte; it skips this block, which keeps bytes[0] and size() - 1
    // valid, and is reported as damaged below.
    if (read == BinaryFileRead::Ok && !bytes.empty())
    {
        kind = bytes[0];
        if (ValidKind(kind))
        {
            counter = CreateEmptyClassCounter(kind);
            if (!counter)
                ReportAssertion(u"0 != pTmp", u"ClassesInfo", __LINE__);
        }
        // The counter's data starts after the kind byte. A file of one byte gives an empty stream,
        // and the counter's Load decides whether that is enough.
        MemoryInStream in(bytes.data() + 1, bytes.size() - 1);
        if (counter && !counter->Load(in))
        {
            delete counter;
            counter = nullptr;
        }
    }
    if (!counter)
        LogLine(u"The class file is damaged and was skipped: " + path, LOG_ERROR);
    return counter;
}

void ClassesInfo::LoadClassFiles(const std::vector<WString>& paths)
{
    Clear();
    for (size_t i = 0; i < paths.size(); ++i)
    {
        uint8_t kind = 0;
        bool notOpened = false;
        ResourceIdxInfoI* counter = ReadClassFile(paths[i], kind, notOpened);
        if (!counter)
            continue;
        // The id is the position in the list, not in the vectors: if the second of three files is
        // skipped, the third has id 2 but vector position 1.
        m_mapClass[paths[i]] = uint32_t(i);
        m_vecClass.push_back(paths[i]);
        m_vecClassType.push_back(kind);
        m_vecClassInfo.push_back(counter);
    }
    CheckSizes();
}

bool ClassesInfo::AddClassFile(const WString& path)
{
    uint8_t kind = 0;
    bool notOpened = false;
    ResourceIdxInfoI* counter = ReadClassFile(path, kind, notOpened);
    if (!counter)
        return false;
    const WString name = ExtractFileTitle(path);
    // A second file with the same title adds another class and moves the map's entry to it; Save
    // then writes just the later one.
    m_mapClass[name] = uint32_t(m_vecClass.size());
    m_vecClass.push_back(name);
    m_vecClassType.push_back(kind);
    m_vecClassInfo.push_back(counter);
    CheckSizes();
    return true;
}

bool ClassesInfo::Save(ByteOutStream& out)
{
    CheckSizes();
    if (m_mapClass.size() != m_vecClass.size())
        ReportAssertion(u"nSize == m_vecClass.size()", u"ClassesInfo", __LINE__);
    // One class per name: the one the map means, the last of that name. The
    // ids written are positions in what is written, so each names a class
    // of the table (the map's own ids may point past the set after a list
    // with an unreadable file).
    std::map<WString, size_t> last;
    // Later positions overwrite earlier ones. Names A, B, A give A = 2 and B = 1, so positions 1
    // and 2 are kept, with the new ids B = 0 and A = 1.
    for (size_t i = 0; i < m_vecClass.size(); ++i)
        last[m_vecClass[i]] = i;
    std::vector<size_t> kept;
    std::map<WString, uint32_t> ids;
    for (size_t i = 0; i < m_vecClass.size(); ++i)
    {
        if (last[m_vecClass[i]] != i)
            continue;
        ids[m_vecClass[i]] = uint32_t(kept.size());
        kept.push_back(i);
    }
    // This one count serves all three sections, which works because kept and ids have one entry
    // per distinct name.
    bool ok = out.WriteUInt32(uint32_t(kept.size()));
    for (size_t k = 0; ok && k < kept.size(); ++k)
        ok = WriteName(out, m_vecClass[kept[k]]) && out.WriteUInt8(m_vecClassType[kept[k]]);
    for (auto it = ids.begin(); ok && it != ids.end(); ++it)
        ok = WriteName(out, it->first) && out.WriteUInt32(it->second);
    // A class without a counter makes the save fail. What was already written stays in the stream,
    // so a false result means its content is not a usable table.
    for (size_t k = 0; ok && k < kept.size(); ++k)
        ok = m_vecClassInfo[kept[k]] && m_vecClassInfo[kept[k]]->Save(out);
    return ok;
}

bool ClassesInfo::Load(ByteInStream& in)
{
    Clear();
    auto refuse = [this]
    {
        Reset();
        return false;
    };
    // The count is held against the stream's size before anything is built. With empty names a
    // class takes 4 + 1 bytes in the first section and 4 + 4 in the second, hence 13, and the
    // 64-bit product cannot wrap.
    uint32_t count = 0;
    if (!in.ReadUInt32(count))
        return refuse();
    // Each class takes at least its two name headers, kind and id (the
    // 4-gram kind's counter keeps nothing).
    if (!Fits(in, uint64_t(count) * 13))
        return refuse();
    for (uint32_t i = 0; i < count; ++i)
    {
        WString name;
        uint8_t kind = 0;
        if (!ReadName(in, name) || !in.ReadUInt8(kind) || !ValidKind(kind))
            return refuse();
        m_vecClass.push_back(std::move(name));
        m_vecClassType.push_back(kind);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        WString name;
        uint32_t id = 0;
        if (!ReadName(in, name) || !in.ReadUInt32(id))
            return refuse();
        // A table written with an id past its classes (a set loaded from a
        // list with an unreadable file) still names its class: the id
        // becomes the class's position.
        if (id >= count || m_vecClass[id] != name)
        {
            // Here cUIMax means not found, and the first class of that name wins. With classes A
            // and B, an entry for B with id 5 gets id 1.
            uint32_t found = cUIMax;
            for (uint32_t k = 0; k < count && found == cUIMax; ++k)
                if (m_vecClass[k] == name)
                    found = k;
            // A name that matches no class is refused only if its id is out of range too; an id
            // within range is kept as read.
            if (found == cUIMax && id >= count)
                return refuse();
            if (found != cUIMax)
                id = found;
        }
        m_mapClass[name] = id;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        ResourceIdxInfoI* counter = CreateEmptyClassCounter(m_vecClassType[i]);
        if (!counter)
            return refuse();
        // Stored at once, so that a later refusal deletes it through Reset.
        m_vecClassInfo.push_back(counter);
    }
    // Nothing separates the serialized forms, so each Load must begin exactly where the one before
    // it stopped.
    for (uint32_t i = 0; i < count; ++i)
        if (!m_vecClassInfo[i]->Load(in))
            return refuse();
    CheckSizes();
    return true;
}
