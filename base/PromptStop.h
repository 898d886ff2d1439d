// Whether the work a question to the user is asked for has been called off.
//
// A worker that may ask the user something (an archive's password, a
// server's login) installs its job's stop check on its thread; a thread it
// starts to do part of the work carries the check on. The prompt that asks
// reads the check of the asking thread: a stopped job is never asked, and
// a question open when the job stops is closed as if the user cancelled it,
// so the user-interface thread, which may be waiting for the job to end,
// never waits for a question to the very job it waits for.
//
//   ScopedPromptStop stop([&job] { return job.IsStopSignalled(); });
//   ...
//   std::thread part([check = GetPromptStop()] { ScopedPromptStop carried(check); ... });
#pragma once

#include <functional>

// True once the work was called off. It must answer at once (it is polled
// on the user-interface thread) and stay callable while the asking thread
// waits for its answer.
using PromptStopCheck = std::function<bool()>;

// The calling thread's check; empty (never stopped) when none is installed.
PromptStopCheck GetPromptStop();

// Whether the check says stop; an empty check never does.
inline bool IsPromptStopped(const PromptStopCheck& check)
{
    return check && check();
}

// Installs a check on the calling thread for the lifetime of the object.
class ScopedPromptStop
{
public:
    explicit ScopedPromptStop(PromptStopCheck check);
    ~ScopedPromptStop();
    ScopedPromptStop(const ScopedPromptStop&) = delete;
    ScopedPromptStop& operator=(const ScopedPromptStop&) = delete;

private:
    PromptStopCheck m_previous;
};
