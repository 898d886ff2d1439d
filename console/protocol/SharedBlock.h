// One console-sharing block: a named mapping holding `count` records, its
// mutex and its request event, and for the blocks that answer, a response
// event. The program creates the blocks of a console; the console side
// opens them by name. Both sides keep the same class; the owner of a
// SharedBlock owns its objects and its view.
//
//   SharedBlock block;
//   block.Create(kConsoleBlocks[kBlockPasteInfo], MakeConsoleInstance(consolePid));
//   SharedBlock::Lock lock(block);
//   block.Record<ConsolePasteInfo>()->pText = offset;
//   block.SignalRequest();
#pragma once

#include "console/protocol/ConsoleBlocks.h"
#include "platform/NamedFifo.h"
#include "platform/ProcessMutex.h"
#include "platform/SharedMemory.h"

#include <cstdint>
#include <string>

class SharedBlock;
// Who hears of a lock taken over from a holder that died (a log line):
// each program that uses blocks sets its own; none by default.
using BlockRecoveryReporter = void (*)(const SharedBlock& block);
void SetBlockRecoveryReporter(BlockRecoveryReporter reporter);
void ReportBlockRecovered(const SharedBlock& block);

class SharedBlock
{
public:
    using LockResult = ProcessMutex::LockResult;

    SharedBlock() = default;
    ~SharedBlock() { Close(); }
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // Makes the mapping (zeros), then the mutex and the events. When any
    // of them cannot be made (a name that exists already, whoever made
    // it) the block makes nothing: what it had made is removed again.
    bool Create(const WString& name, uint32_t recordSize, uint32_t count, bool request,
                bool response);
    bool Create(const ConsoleBlockLayout& block, const WString& instance);
    bool Create(const ConsoleBlockLayout& block, DWORD processId);
    // Opens what the creator made, refusing objects that are not the
    // user's own or not of the table's size. Without the mapping nothing
    // else is opened; a missing sync object stays closed.
    bool Open(const WString& name, uint32_t recordSize, uint32_t count, bool request,
              bool response);
    bool Open(const ConsoleBlockLayout& block, const WString& instance);
    bool Open(const ConsoleBlockLayout& block, DWORD processId);
    // Closes the events and the mutex, then the view.
    void Close();
    // Removes the names of the mapping and its sync objects; what is open
    // stays usable.
    void Unlink() const { UnlinkNames(m_name); }
    static void UnlinkNames(const WString& name);

    bool HasView() const { return m_memory.IsOpen(); }
    void* View() const { return m_memory.Data(); }
    template <class Record> Record* RecordAt() const { return static_cast<Record*>(View()); }
    const WString& Name() const { return m_name; }
    uint32_t Count() const { return m_count; }
    size_t Size() const { return m_memory.Size(); }
    SharedMemory& Memory() { return m_memory; }

    // Waits without a time limit for the block's mutex. Recovered: its
    // previous holder died holding it, and the block may be half-written.
    // A block without a mutex is not waited on (Failed).
    LockResult LockBlock() { return m_mutex.Lock(); }
    void UnlockBlock() { m_mutex.Unlock(); }

    // A missing event is not signalled.
    bool SignalRequest() { return m_request.Set(); }
    bool SignalResponse() { return m_response.Set(); }
    NamedEvent& RequestEvent() { return m_request; }
    NamedEvent& ResponseEvent() { return m_response; }
    bool HasMutex() const { return m_mutex.IsOpen(); }

    // Holds the block's mutex for a scope; a lock taken over from a
    // holder that died is reported.
    class Lock
    {
    public:
        explicit Lock(SharedBlock& block) : m_block(block), m_result(block.LockBlock())
        {
            if (m_result == LockResult::Recovered)
                ReportBlockRecovered(block);
        }
        ~Lock()
        {
            if (m_result != LockResult::Failed)
                m_block.UnlockBlock();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        bool Locked() const { return m_result != LockResult::Failed; }
        bool Recovered() const { return m_result == LockResult::Recovered; }

    private:
        SharedBlock& m_block;
        LockResult m_result;
    };

private:
    WString m_name;
    uint32_t m_count = 0;
    SharedMemory m_memory;
    ProcessMutex m_mutex;
    NamedEvent m_request;
    NamedEvent m_response;
};
