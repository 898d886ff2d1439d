/*
 * Asks the user for an archive password or a login when core code needs one. Each prompt passes
 * AskUserInTurn a lambda that creates, runs and deletes the dialog. The lambda writes through
 * references to the caller's variables, so the answer is ready when that call returns.
 */
#include "mainframe/ui/CredentialPrompts.h"

#include "mainframe/ui/InputPasswordDlg.h"
#include "mainframe/ui/LoginDlg.h"
#include "mainframe/ui/UserPrompts.h"
#include "platform/SecretText.h"
#include "platform/ui/GuiThread.h"

WString CReadPasswordDlg::ReadPassword()
{
    const PromptStopCheck stopped = GetPromptStop();
    WString password;
    AskUserInTurn(stopped,
                  [&]
                  {
                      // The pointer turns null if the dialog is destroyed while it runs, for
                      // example with its parent. Hence the second test after IDOK, and the delete
                      // that then does nothing.
                      QPointer<CDialog> dialog = new CInputPasswordDlg(GetPromptParent());
                      if (RunPromptDialog(dialog, stopped) == IDOK && dialog)
                          password = static_cast<CInputPasswordDlg*>(dialog.data())->TakePassword();
                      delete dialog.data();
                  });
    return password;
}

bool CLoginPrompt::AskLogin(LoginPromptRequest& request)
{
    bool confirmed = false;
    AskUserInTurn(request.stopped,
                  [&]
                  {
                      auto* login = new CLoginDlg(GetPromptParent());
                      QPointer<CDialog> dialog = login;
                      login->SetResource(request.resource);
                      login->SetUser(request.user);
                      login->SetPassword(request.password);
                      login->SetPasswordOnly(request.passwordOnly);
                      if (RunPromptDialog(dialog, request.stopped) == IDOK && dialog)
                      {
                          // In password-only mode the caller's user name stays as it was given.
                          if (!request.passwordOnly)
                              request.user = login->GetUser();
                          // The old password is wiped before the assignment, which could otherwise
                          // release its memory with the text still in it.
                          WipeSecret(request.password);
                          request.password = login->TakePassword();
                          confirmed = true;
                      }
                      delete dialog.data();
                  });
    // When this is false, the request's user and password are unchanged.
    return confirmed;
}

void InstallCredentialPrompts()
{
    EnsureGuiMessageQueue();
    GetPasswordPromptSlot()->Install(new CReadPasswordDlg);
    GetLoginPromptSlot()->Install(new CLoginPrompt);
}
