// Named work buffers of page-locked memory for the document filters.
//
// The filters ask for the buffer "IFILTER" and reserve it to 4 MiB as the
// output buffer of a whole extraction. Each thread gets its own buffer of a
// name, so two extractions running at the same time never share one; a
// thread's buffers are freed when the thread ends (the main thread's at
// exit). The holder's lock covers only the lookup and the insertion.
#pragma once

#include "base/LockedBuffer.h"
#include "base/Types.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class MemBuffHolder
{
public:
    // The process-wide holder, built on first use.
    static MemBuffHolder& GetInstance();

    virtual ~MemBuffHolder();
    MemBuffHolder(const MemBuffHolder&) = delete;
    MemBuffHolder& operator=(const MemBuffHolder&) = delete;

    // The calling thread's buffer of that name, created empty when first
    // asked for; it stays valid until the thread ends.
    LockedBuffer& GetBuffer(const WString& name);

    // Buffers held, all threads together.
    size_t GetBufferCount();

private:
    MemBuffHolder() = default;
    friend struct ThreadBuffersRelease;
    void ReleaseThread(std::thread::id thread);

    std::mutex m_cs;
    std::map<std::pair<std::thread::id, WString>, std::unique_ptr<LockedBuffer>> m_buffers;
};

// The name of the filters' shared output buffer and the size they reserve.
inline constexpr char16_t kFilterBufferName[] = u"IFILTER";
constexpr uint32_t kFilterBufferSize = 0x400000;
