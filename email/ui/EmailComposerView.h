// What a window that mails rows hands to an open e-mail composer: the
// recipients, the subject and the body. The composer's view takes them as
// WM_COMMAND 111, 112 and 113 with the text (const WChar*, copied) in lParam,
// or through this interface:
//
//   CDocument* doc = GetVarkelDocManager()->OpenEmailWindow(u"");
//   if (auto* composer = dynamic_cast<IEmailComposerView*>(activeView)) {
//       composer->SetRecipients(u"ann@example.org,bob@example.org");
//       composer->SetSubject(subject);
//       composer->SetBody(body);
//   }
#pragma once

#include "platform/WinTypes.h"

// The commands, sent to the composer's view.
constexpr UINT kEmailRecipientsCommand = 111;
constexpr UINT kEmailSubjectCommand = 112;
constexpr UINT kEmailBodyCommand = 113;

class IEmailComposerView
{
public:
    // The To field; each recipient then gets a message of their own.
    virtual void SetRecipients(const WString& recipients) = 0;
    virtual void SetSubject(const WString& subject) = 0;
    virtual void SetBody(const WString& body) = 0;

protected:
    ~IEmailComposerView() = default;
};
