// EnumProcessStoper: a job's stop request, the flag that enumerators,
// spiders, filters and processors poll between items.
//
// The request is set once and for all. A job is paused cooperatively: while
// the pause mark is set, the job's next poll waits there, and a stop request
// ends the wait (a paused job can always be stopped). A stopper can borrow
// the request of another (AttachCopy): a job run inside another job's thread
// then stops, and pauses, with its caller, and destroying the borrower leaves
// the caller's request alone.
#pragma once

#include "base/OperationProgress.h"

#include <memory>

class EnumProcessStoper : public IStopEnum
{
public:
    EnumProcessStoper();
    ~EnumProcessStoper() override;
    EnumProcessStoper(const EnumProcessStoper&) = delete;
    EnumProcessStoper& operator=(const EnumProcessStoper&) = delete;

    // Waits while paused; true once a stop was requested.
    bool IsStopRequested() override;
    void RequestStop() override;

    // Takes the other stopper's request; its own is dropped.
    void AttachCopy(EnumProcessStoper& copy);

    // The pause mark; IsStopRequested waits while it is set.
    void SetPaused(bool paused);
    bool IsPaused() const;
    // The request, without waiting (for threads that do not run the job).
    bool IsStopSignalled() const;
    bool IsBorrowed() const { return m_bBorrowed; }

private:
    struct Event;

    std::shared_ptr<Event> m_hEventWantKill;
    bool m_bBorrowed = false;
};
