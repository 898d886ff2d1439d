// The login prompt: how a walk asks the user for the user name and password
// of a network resource (an FTP server, an SMB share) that wants a login.
//
// Core code never shows a window. Start-up installs the one prompt (the user
// interface's login dialog; tests install a scripted one) in the slot; a
// job's login parameter asks it, and declines when the slot is empty, so a
// headless job never waits. The prompt is called on whichever thread opens
// the resource.
//
// The password typed goes back in the request and nowhere else: never
// logged or shown; whoever takes it wipes the request's copy.
#pragma once

#include "base/PromptStop.h"
#include "platform/WinTypes.h"

#include <atomic>

struct LoginPromptRequest
{
    // The resource being opened, as the caption shows it (a password it
    // holds is shown redacted).
    WString resource;
    // In: what the fields show; out, after OK: what the user typed.
    WString user;
    WString password;
    // Only the password is asked: the user name cannot be changed.
    bool passwordOnly = false;
    // Polled while the question is open: true closes it as a cancel.
    PromptStopCheck stopped;
};

class ILoginPrompt
{
public:
    virtual ~ILoginPrompt() = default;
    // True when the user confirmed; user and password then hold the typed
    // values. False for a cancel, a stopped job, or nobody to ask.
    virtual bool AskLogin(LoginPromptRequest& request) = 0;
};

// The process-wide cell that holds the installed prompt (empty until set).
class LoginPromptSlot
{
public:
    ~LoginPromptSlot();
    // Installs the prompt, which the slot then owns, deleting the one held
    // before; null empties the slot. Done while no job runs.
    void Install(ILoginPrompt* prompt);
    ILoginPrompt* Get() const { return m_pPrompt.load(); }

private:
    std::atomic<ILoginPrompt*> m_pPrompt{nullptr};
};

LoginPromptSlot* GetLoginPromptSlot();
