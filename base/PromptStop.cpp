/*
 * Keeps one stop check per thread; nested scopes each put back the check they found when they end.
 */
#include "base/PromptStop.h"

#include <utility>

namespace
{
thread_local PromptStopCheck t_check;
} // namespace

PromptStopCheck GetPromptStop()
{
    return t_check;
}

ScopedPromptStop::ScopedPromptStop(PromptStopCheck check) : m_previous(std::move(t_check))
{
    t_check = std::move(check);
}

ScopedPromptStop::~ScopedPromptStop()
{
    t_check = std::move(m_previous);
}
