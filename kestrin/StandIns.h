// TEMPORARY: stand-ins for base pieces that are being built elsewhere.
// Removed as soon as the real ones are merged.
#pragma once

#include "base/Types.h"

#include <cstdlib>
#include <cstring>

// A zero-filled heap buffer that keeps its memory until Free is called or a larger request
// replaces it.
struct LockedBuffer
{
    uint32_t m_nSize = 0;
    BYTE* m_pData = nullptr;

    BYTE* Reserve(uint32_t size)
    {
        if (m_nSize >= size)
            return m_pData;
        // Old contents are dropped, not copied. A failed allocation leaves a null pointer and size
        // 0.
        Free();
        m_pData = static_cast<BYTE*>(std::calloc(size, 1));
        m_nSize = m_pData ? size : 0;
        return m_pData;
    }
    BYTE* Grow(uint32_t keep, uint32_t extra)
    {
        uint32_t want = keep + extra;
        if (m_nSize >= want)
            return m_pData;
        BYTE* p = static_cast<BYTE*>(std::calloc(want, 1));
        // On failure the old block is returned, so the caller must check m_nSize to learn whether
        // it grew.
        if (!p)
            return m_pData;
        // With keep 100, extra 50 and 80 bytes held, 150 are allocated and 80 copied.
        if (m_pData)
            std::memcpy(p, m_pData, keep < m_nSize ? keep : m_nSize);
        std::free(m_pData);
        m_pData = p;
        m_nSize = want;
        return p;
    }
    void Free()
    {
        std::free(m_pData);
        m_pData = nullptr;
        m_nSize = 0;
    }
};

#include <set>
#include <string>

class Dictionary2
{
public:
    explicit Dictionary2(uint32_t = 0) {}
    const WChar* AddString(const WChar* text, uint32_t length)
    {
        // Set nodes do not move, so the pointer stays valid as long as the dictionary, and equal
        // strings share one pointer.
        return m_set.insert(std::u16string(text, length)).first->c_str();
    }
    void SetReadOnly(bool) {}
    uint64_t GetDataMemoryUsage() const { return 0; }

private:
    std::set<std::u16string> m_set;
};

#include "platform/Utf8.h"
#include <sys/stat.h>

inline DWORD GetFileAttributesLong(const WString& path)
{
    struct stat st;
    if (::stat(WideToUtf8(path).c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

inline bool IsUrlPath(const WString& path)
{
    auto starts = [&](const char* p) {
        size_t i = 0;
        // Setting bit 0x20 folds ASCII capitals to lower case, and the colon already has that bit.
        for (; p[i]; ++i)
            if (i >= path.size() || (path[i] | 0x20) != p[i])
                return false;
        return true;
    };
    return starts("ftp:") || starts("http:");
}

