/*
 * Swaps the process-wide prompt atomically, then deletes the old one.
 */
#include "kestrin/core/LoginPrompt.h"

LoginPromptSlot::~LoginPromptSlot()
{
    delete m_pPrompt.exchange(nullptr);
}

void LoginPromptSlot::Install(ILoginPrompt* prompt)
{
    delete m_pPrompt.exchange(prompt);
}

LoginPromptSlot* GetLoginPromptSlot()
{
    // Built once, on first call.
    static LoginPromptSlot slot;
    return &slot;
}
