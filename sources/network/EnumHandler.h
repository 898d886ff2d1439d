// The shared state of one network scan: what its workers report into, how
// many of them run on threads of their own, and the wait for all of them.
//
// The job code fills a handler, creates the first workers on it (one per
// domain, one for an address range, or one per server), starts them, and
// calls WaitAllDone: it returns once every worker that got a thread of its
// own, including all those spawned by other workers, has finished. The
// handler owns every worker made on it and destroys them with itself, after
// their threads have ended.
//
// At most m_nThreadLimit workers run on threads of their own at once (0: no
// limit; jobs set 50); a worker started beyond the limit runs at once on the
// thread that starts it. The all-done event is set whenever no worker thread
// runs and reset when the first one starts; both happen in one step with the
// count, so a worker that ends while the job starts another cannot leave the
// event set behind a running thread.
//
// The processor and the tree may be null: the scan still walks, and records
// nothing. Several workers report and walk shares at once, but the processor
// gets them one at a time: each report's three calls, and each share walk
// whole, are made under one lock (ProcessorLock), so the job's processors,
// which keep the state of the resource they are given, never see two
// resources interleaved. Listings and echoes still run side by side.
#pragma once

#include "base/Types.h"
#include "platform/Threads.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CEnumWorker;
class IResourceProcessor;
class Index2FileBase;
class WalkRunner;

// Whether a host answers at a dotted IPv4 address.
using EchoProbe = std::function<bool(const WString& address)>;

class CEnumHandler
{
public:
    CEnumHandler();
    ~CEnumHandler();
    CEnumHandler(const CEnumHandler&) = delete;
    CEnumHandler& operator=(const CEnumHandler&) = delete;

    // Called by every worker's constructor.
    void AddWorker(CEnumWorker* worker);
    // The job code's wait: without a time-out, for the all-done event.
    void WaitAllDone();

    // Count changes of the workers' threads, with the event changes they
    // bring.
    void ThreadStarting();
    void ThreadEnded();

    // Reports one found item: a record (name, parent) in the tree and the
    // item's find data, with only the attributes set, to the processor, as
    // a resource begun anew.
    // The record's index, -1 when nothing was recorded.
    int32_t Report(const WString& name, int32_t parent, DWORD attributes);
    // Held by a share walk around everything it hands the processor.
    std::mutex& ProcessorLock() { return m_reportLock; }

    std::vector<CEnumWorker*> m_vecWorkers;
    std::mutex m_workersLock;
    std::atomic<int32_t> m_nThreadCount{0};
    uint32_t m_nThreadLimit = 0;
    // Auto-reset, created set.
    ThreadEvent m_allDone{ThreadEvent::Reset::Auto, true};

    IResourceProcessor* m_pProcessor = nullptr;
    Index2FileBase* m_pIndex2File = nullptr;
    // The job's walk runner: the share walks run through it (one at a
    // time, under ProcessorLock) and the workers poll its stop. Without one
    // shares are reported but not walked.
    WalkRunner* m_pRunner = nullptr;

    // How address workers probe a host: EchoHost.
    EchoProbe m_echoProbe;

private:
    std::mutex m_reportLock;
};
