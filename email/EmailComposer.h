// The composer window's work without the window: its fields as a record,
// the messages built from them or from a loaded .eml file, the fields and
// e-mail settings shown from a message, and the sending procedure over the
// SMTP connection it keeps open between sends.
//
//   CEmailComposer composer(CProgramOptions::GetInstance());
//   composer.m_fields.m_strTo = u"ann@example.org, bob@example.org";
//   composer.m_fields.m_bSendSeparate = true;
//   for (const EmailSendOutcome& o : composer.Send(prompts)) ...
//
// The window (its own library) reads its controls into m_fields, asks the
// user through IEmailSendPrompts and marks its document modified where
// Modified() says so.
#pragma once

#include "email/XvrSMTPConnection.h"
#include "email/XvrSMTPMessage.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CProgramOptions;

// The composer's fields as the user typed them.
struct EmailComposerFields
{
    WString m_strTo;
    WString m_strCc;
    WString m_strBcc;
    WString m_strAttachments; // paths separated by ", "
    WString m_strSubject;
    WString m_strBody;
    bool m_bSendSeparate = false; // one message per recipient
};

// What the sending procedure asks of the user and the window.
class IEmailSendPrompts
{
public:
    // A message box with one OK button.
    virtual void ShowMessageBox(const WString& text) = 0;
    // The configuration dialog, as the composer's "C&onfig." button opens
    // it; true when the user confirmed it.
    virtual bool ShowConfiguration() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // A line on the window's status bar: how the Send ended.
    virtual void ShowStatus(const WString& text) = 0;

protected:
    ~IEmailSendPrompts() = default;
};

// One message of a Send: whether the server took it, and from whom.
struct EmailSendOutcome
{
    int m_nMessage = 0; // in the order built, from 0
    bool m_bSent = false;
    // A connection was tried (false when no server could be found).
    bool m_bTried = false;
    WString m_strServer;
    std::string m_strError;
    // The addresses of its To, Cc and Bcc.
    std::vector<WString> m_recipients;
};

// Keeps, of the three lists together (To, then Cc, then Bcc, numbered from
// 0), only the recipient numbered n; false when there is no such recipient.
bool NarrowRecipients(CXvrSMTPMessage& message, int n);

// The message of an .eml file: recipients, sender, subject, priority,
// charset, body and attachments (their exact bytes).
void LoadFromEmlFile(CXvrSMTPMessage& message, const WString& path);

// A message priority code (0 none, 1 low, 2 normal, 3 high) for the
// X-Priority number of a file: 1-2 high, 3 normal, 4-5 low, else none.
int PriorityFromXPriority(int xPriority);

class CEmailComposer
{
public:
    explicit CEmailComposer(CProgramOptions& options);
    ~CEmailComposer();

    // The outgoing message from the fields and the settings; with
    // `separate`, only for recipient n (null when there is none).
    std::unique_ptr<CXvrSMTPMessage> BuildMessage(bool separate, int n) const;
    // The message of an .eml file, narrowed to recipient n with `separate`
    // (returned even when no recipient is left).
    std::unique_ptr<CXvrSMTPMessage> BuildMessageFromEml(const WString& path, bool separate,
                                                         int n) const;
    // Puts the message into the fields and into the e-mail settings.
    void ShowMessage(const CXvrSMTPMessage& message);

    // Loads an .eml file into the fields; it stays the message to send while
    // the fields are not changed. Its attachments stay with the composer
    // (in memory) after the fields change: a name of them in the
    // attachments field attaches them, whatever files the disk holds.
    // Nothing happens for a path that is not there.
    bool LoadEml(const WString& path);
    // Writes the message of the fields (the loaded one while the fields show
    // it unchanged) as an .eml file; clears Modified. False with the reason
    // in `error`, an old file intact.
    bool SaveEml(const WString& path, std::string* error = nullptr);
    // Whether every file of the attachments field can be attached; when one
    // cannot, a message box names it and says why, and nothing may be built
    // from the fields (a message must not go out without a file it names).
    bool CheckAttachments(IEmailSendPrompts& prompts) const;

    // Any change of the fields: the loaded message is dropped (not its
    // attachments), the document counts as modified.
    void SetModified();
    bool IsModified() const { return m_bModified; }
    bool HasLoadedMessage() const { return m_pTmpMessage != nullptr; }
    const WString& GetLoadedPath() const { return m_strLoadedPath; }

    // Sends the message of the fields (or of the loaded file) to everyone
    // at once or, when the fields ask for it, one message per recipient,
    // each over a connection of its own closed with QUIT once the server has
    // answered. Messages that could not be delivered are named in one box at
    // the end, with the server's last answer; the status line says whether
    // the Send went out.
    std::vector<EmailSendOutcome> Send(IEmailSendPrompts& prompts);

    CXvrSMTPConnection& GetConnection() { return m_connection; }

    EmailComposerFields m_fields;

    // A piece of the attachments field: the loaded attachment it names, or
    // a file's path.
    struct AttachmentPiece
    {
        WString text;
        const CXvrSMTPBodyPart* loaded = nullptr;
    };
    // The field's pieces, split at ',' and ';' and trimmed; a loaded
    // attachment's name is taken whole where it stands between them, so a
    // name that holds ',' or ';' stays one.
    std::vector<AttachmentPiece> SplitAttachments() const;

private:
    std::vector<EmailSendOutcome> SendMessages(IEmailSendPrompts& prompts);

    CProgramOptions& m_options;
    std::unique_ptr<CXvrSMTPMessage> m_pTmpMessage;
    // The attachments of the last message loaded, named as the field shows
    // them.
    std::vector<CXvrSMTPBodyPart> m_loadedAttachments;
    WString m_strLoadedPath;
    bool m_bModified = false;
    CXvrSMTPConnection m_connection;
};
