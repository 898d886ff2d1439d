// The prompts start-up installs for core code: CReadPasswordDlg in the
// archive-password slot, CLoginPrompt in the login slot. Each asks its
// dialog in turn over the main window (mainframe/ui/UserPrompts.h), from
// whichever thread needs the answer.
#pragma once

#include "kestrin/core/LoginPrompt.h"
#include "sources/archives/PasswordManager.h"

// The typed password, or an empty one when the user cancels, the asking
// job stops, or there is nobody to ask.
class CReadPasswordDlg : public IReadPassword
{
public:
    WString ReadPassword() override;
};

class CLoginPrompt : public ILoginPrompt
{
public:
    bool AskLogin(LoginPromptRequest& request) override;
};

// Installs both (and makes the calling thread the GUI thread). Call on the
// GUI thread while no job runs.
void InstallCredentialPrompts();
