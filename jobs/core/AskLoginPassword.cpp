/*
 * Both dialog calls end in Ask, which fills a request from the stored fields, lets the installed
 * prompt edit it, and on confirmation keeps the answer, so a later question starts from the last
 * one given.
 */
#include "jobs/core/AskLoginPassword.h"

#include "kestrin/core/LoginPrompt.h"
#include "platform/SecretText.h"

CAskLoginPassword::~CAskLoginPassword()
{
    WipeSecret(m_strPassword);
}

void CAskLoginPassword::SetPassword(const WString& password)
{
    // Wiped before the assignment, which may move to new memory and leave the old characters
    // behind.
    WipeSecret(m_strPassword);
    m_strPassword = password;
}

bool CAskLoginPassword::ShowDialog()
{
    return Ask(false);
}

bool CAskLoginPassword::ShowDialog2()
{
    return Ask(true);
}

bool CAskLoginPassword::Ask(bool passwordOnly)
{
    const PromptStopCheck stopped = m_stopCheck ? m_stopCheck : GetPromptStop();
    ILoginPrompt* prompt = GetLoginPromptSlot()->Get();
    if (!prompt || IsPromptStopped(stopped))
        return false;
    LoginPromptRequest request;
    request.resource = m_strResource;
    request.user = m_strUser;
    request.password = m_strPassword;
    request.passwordOnly = passwordOnly;
    request.stopped = stopped;
    const bool confirmed = prompt->AskLogin(request);
    if (confirmed)
    {
        if (!passwordOnly)
            m_strUser = request.user;
        SetPassword(request.password);
    }
    // Reached whether or not the user confirmed.
    WipeSecret(request.password);
    return confirmed;
}
