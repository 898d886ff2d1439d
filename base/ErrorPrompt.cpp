/*
 * Decides who answers an error box: the calling thread's prompt if set, else the process-wide one,
 * else a built-in prompt that answers without a user. Prompts are held as plain pointers and not
 * owned, so each must outlive its installation and any use of the reference GetErrorPrompt
 * returns. The scoped classes install a prompt and put the previous one back.
 */
#include "base/ErrorPrompt.h"

#include "base/LogManager.h"

#include <atomic>

namespace
{
std::atomic<IErrorPrompt*> g_prompt{nullptr};
thread_local IErrorPrompt* t_prompt = nullptr;

NonInteractiveErrorPrompt& DefaultPrompt()
{
    static NonInteractiveErrorPrompt prompt;
    return prompt;
}
} // namespace

// Masks off icon and other flags, then takes the answer that goes no further: MB_YESNO with an
// error icon gives IDNO.
int GetNonInteractiveAnswer(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

int NonInteractiveErrorPrompt::Ask(const ErrorPromptRequest& request)
{
    // A failed call's box has logged its numbered line already.
    if (request.operation.empty())
        LogLine(request.caption + u": " + request.text, LOG_ERROR);
    return GetNonInteractiveAnswer(request.type);
}

void ScriptedErrorPrompt::AddAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.push_back(answer);
}

int ScriptedErrorPrompt::Ask(const ErrorPromptRequest& request)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Recorded before the answers are checked, so requests that get the default answer are listed
    // too.
    m_requests.push_back(request);
    if (m_answers.empty())
        return GetNonInteractiveAnswer(request.type);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::vector<ErrorPromptRequest> ScriptedErrorPrompt::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

size_t ScriptedErrorPrompt::GetRequestCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests.size();
}

size_t ScriptedErrorPrompt::GetAnswersLeft() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_answers.size();
}

// Null brings back the built-in prompt. The release store pairs with the acquire load in
// GetErrorPrompt, so other threads see a fully built prompt.
void SetErrorPrompt(IErrorPrompt* prompt)
{
    g_prompt.store(prompt, std::memory_order_release);
}

IErrorPrompt& GetErrorPrompt()
{
    if (t_prompt)
        return *t_prompt;
    IErrorPrompt* prompt = g_prompt.load(std::memory_order_acquire);
    return prompt ? *prompt : DefaultPrompt();
}

ScopedErrorPrompt::ScopedErrorPrompt(IErrorPrompt* prompt)
    : m_previous(g_prompt.exchange(prompt, std::memory_order_acq_rel))
{
}

// Nested scopes must end in reverse order, or an older prompt is put back too early.
ScopedErrorPrompt::~ScopedErrorPrompt()
{
    g_prompt.store(m_previous, std::memory_order_release);
}

ScopedThreadErrorPrompt::ScopedThreadErrorPrompt(IErrorPrompt* prompt) : m_previous(t_prompt)
{
    t_prompt = prompt;
}

// Must run on the thread that made the object, since t_prompt is separate for each thread.
ScopedThreadErrorPrompt::~ScopedThreadErrorPrompt()
{
    t_prompt = m_previous;
}
