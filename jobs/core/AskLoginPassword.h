// CAskLoginPassword: the login parameter a search job hands its walks. When
// a network resource wants a login, the walk sets the resource and what it
// knows of the user and asks; the question goes to the installed login
// prompt (kestrin/core/LoginPrompt.h) with the job's stop check, and is
// declined at once when no prompt is installed or the job was stopped.
// What the user typed stays in the object for the rest of the job, in
// memory only, and is wiped when replaced or when the job ends.
#pragma once

#include "base/PromptStop.h"
#include "kestrin/core/ParamsHolder.h"

class CAskLoginPassword : public AskLoginPasswordI
{
public:
    CAskLoginPassword() = default;
    ~CAskLoginPassword() override;
    CAskLoginPassword(const CAskLoginPassword&) = delete;
    CAskLoginPassword& operator=(const CAskLoginPassword&) = delete;

    void SetResourceText(const WString& text) override { m_strResource = text; }
    void SetUserName(const WString& user) override { m_strUser = user; }
    WString GetUserName() const override { return m_strUser; }
    void SetPassword(const WString& password) override;
    WString GetPassword() const override { return m_strPassword; }
    // Asks for the user name and the password.
    bool ShowDialog() override;
    // Asks for the password only; the user name is shown, not edited.
    bool ShowDialog2() override;

    // The job's stop check (the asking thread's when none is set).
    void SetStopCheck(PromptStopCheck check) { m_stopCheck = std::move(check); }

private:
    bool Ask(bool passwordOnly);

    WString m_strUser, m_strPassword, m_strResource;
    PromptStopCheck m_stopCheck;
};
