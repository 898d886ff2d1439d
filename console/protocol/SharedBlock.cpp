/*
 * Creates, opens and removes a named shared mapping together with its mutex and optional events.
 * The layout overloads turn a process id into an instance and an instance into a name, then end in
 * the five-argument Create or Open, which first close whatever the object held. A lock taken over
 * from a dead holder goes from SharedBlock::Lock through ReportBlockRecovered to the one reporter
 * set for the process.
 */
#include "console/protocol/SharedBlock.h"

#include "platform/Utf8.h"

#include <atomic>

namespace
{
std::atomic<BlockRecoveryReporter> g_recoveryReporter{nullptr};

// The mapping uses the plain name and each sync object the same name plus its suffix, so Create,
// Open and UnlinkNames must build them alike.
std::string Native(const WString& name, const WChar* suffix = u"")
{
    return WideToUtf8(name + suffix);
}
} // namespace

bool SharedBlock::Create(const WString& name, uint32_t recordSize, uint32_t count, bool request,
                         bool response)
{
    Close();
    m_name = name;
    m_count = count;
    const size_t size = size_t(recordSize) * count;
    // A large block gets its pages as its users write them (TextArena
    // reserves them), so an idle console does not hold them.
    const bool large = size > (size_t(1) << 20);
    if (!m_memory.Create(Native(name), size, !large, large ? 4096 : 0))
        return false;
    bool made = m_mutex.Create(Native(name, kMutexSuffix));
    // An event that is not wanted counts as made, and after the first failure nothing more is
    // tried. The response event comes last, so the cleanup below never has one to remove.
    made = made && (!request || m_request.Create(Native(name, kRequestSuffix)));
    made = made && (!response || m_response.Create(Native(name, kResponseSuffix)));
    if (!made)
    {
        // Remove only the names this call made: one that existed before
        // belongs to somebody else.
        const bool mutexMade = m_mutex.IsOpen();
        const bool requestMade = m_request.IsOpen();
        // The two flags are read before this call, since IsOpen tells nothing useful after it.
        Close();
        SharedMemory::Unlink(Native(name));
        if (mutexMade)
            ProcessMutex::Unlink(Native(name, kMutexSuffix));
        if (requestMade)
            NamedEvent::Unlink(Native(name, kRequestSuffix));
        return false;
    }
    return true;
}

bool SharedBlock::Create(const ConsoleBlockLayout& block, const WString& instance)
{
    return Create(ConsoleObjectName(block.prefix, instance), block.recordSize, block.count,
                  block.hasRequest, block.hasResponse);
}

bool SharedBlock::Create(const ConsoleBlockLayout& block, DWORD processId)
{
    return Create(block, FormatProcessId(processId));
}

bool SharedBlock::Open(const WString& name, uint32_t recordSize, uint32_t count, bool request,
                       bool response)
{
    Close();
    m_name = name;
    m_count = count;
    if (!m_memory.Open(Native(name), size_t(recordSize) * count))
        return false;
    // True from here on means only that the mapping is open; HasMutex or Lock::Locked tells
    // whether the mutex is there too.
    m_mutex.Open(Native(name, kMutexSuffix));
    if (request)
        m_request.Open(Native(name, kRequestSuffix));
    if (response)
        m_response.Open(Native(name, kResponseSuffix));
    return true;
}

bool SharedBlock::Open(const ConsoleBlockLayout& block, const WString& instance)
{
    return Open(ConsoleObjectName(block.prefix, instance), block.recordSize, block.count,
                block.hasRequest, block.hasResponse);
}

bool SharedBlock::Open(const ConsoleBlockLayout& block, DWORD processId)
{
    return Open(block, FormatProcessId(processId));
}

void SharedBlock::Close()
{
    m_mutex.Close();
    m_request.Close();
    m_response.Close();
    m_memory.Close();
}

void SharedBlock::UnlinkNames(const WString& name)
{
    if (name.empty())
        return;
    SharedMemory::Unlink(Native(name));
    ProcessMutex::Unlink(Native(name, kMutexSuffix));
    NamedEvent::Unlink(Native(name, kRequestSuffix));
    NamedEvent::Unlink(Native(name, kResponseSuffix));
}

void SetBlockRecoveryReporter(BlockRecoveryReporter reporter)
{
    g_recoveryReporter = reporter;
}

void ReportBlockRecovered(const SharedBlock& block)
{
    // One load into a local, so a reporter cleared between the test and the call cannot lead to a
    // call through null. Lock's constructor calls this with the mutex held, so other users of the
    // block wait for the reporter too.
    if (const BlockRecoveryReporter reporter = g_recoveryReporter)
        reporter(block);
}
