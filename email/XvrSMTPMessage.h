// An outgoing mail message: recipients, sender, subject, a plain and an
// HTML body, attached files, delivery and read notifications, written in
// Internet form (CR LF lines, encoded words, quoted-printable or base64 in
// the message's charset).
//
//   CXvrSMTPMessage message;
//   message.m_To = CXvrSMTPAddress::ParseMultiple(u"ann@example.org");
//   message.m_From = CXvrSMTPAddress(u"Bob", u"bob@example.org");
//   message.m_sSubject = u"Figures";
//   message.AddTextBody(u"See the attachment.", "multipart/mixed");
//   message.AddMultipleAttachments(u"/home/bob/figures.csv");
//   message.SaveToDisk(u"/home/bob/figures.eml");
//
// Bcc recipients are written only into a saved file (so that loading it
// gives them back), never into what is sent: the connection names them
// only in the envelope.
#pragma once

#include "email/XvrSMTPAddress.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An attached file: its bytes, the name the receiver sees and its type.
class CXvrSMTPBodyPart
{
public:
    // Reads the file, a regular file of at most maxBytes; the title becomes
    // its name without the folder. False (nothing kept, the reason in `why`)
    // when it is no such file or cannot be read.
    bool SetFilename(const WString& path, uint64_t maxBytes = UINT64_MAX,
                     std::string* why = nullptr);
    // A name without a file behind it (an attachment taken from another
    // message); the title is its last part.
    void SetName(const WString& name);
    // The bytes themselves (an attachment taken from another message).
    void SetRawBody(std::string bytes);

    const WString& GetFilename() const { return m_sFilename; }
    const WString& GetTitle() const { return m_sTitle; }
    void SetTitle(const WString& title);
    const std::string& GetContentType() const { return m_sContentType; }
    void SetContentType(const std::string& type);
    const std::string& GetBytes() const;

private:
    WString m_sFilename;
    WString m_sTitle;
    std::string m_sContentType = "application/octet-stream";
    // Shared by the copies of a part: a loaded attachment goes into every
    // message built from it without its bytes being copied.
    std::shared_ptr<const std::string> m_pBytes;
};

// A file of an attachment list that cannot be attached, and why.
struct AttachmentError
{
    WString path;
    std::string reason;

    // "cannot read the attachment PATH: REASON"
    std::string Describe() const;
};

class CXvrSMTPMessage
{
public:
    // What the attached files of one message may hold in all: a message is
    // built in memory, base64 makes it a third larger, so more is refused
    // before anything is read.
    static constexpr uint64_t kMaxAttachmentBytes = uint64_t(256) << 20;
    // Why attachments past kMaxAttachmentBytes are refused.
    static std::string DescribeTooLarge();

    enum Priority
    {
        NoPriority = 0,
        LowPriority = 1,
        NormalPriority = 2,
        HighPriority = 3,
    };
    enum DSNReturnType
    {
        ReturnHeadersOnly = 0,
        ReturnFullMessage = 1,
    };
    // Delivery status notification kinds (added together).
    static constexpr uint32_t DSN_SUCCESS = 1;
    static constexpr uint32_t DSN_FAILURE = 2;
    static constexpr uint32_t DSN_DELAY = 4;

    std::vector<CXvrSMTPAddress> m_To;
    std::vector<CXvrSMTPAddress> m_CC;
    std::vector<CXvrSMTPAddress> m_BCC;
    CXvrSMTPAddress m_From;
    WString m_sSubject;
    // Written as "X-Mailer" when not empty.
    WString m_sXMailer = u"Varkel";
    // The charset of the texts; one no converter serves, or one that lacks
    // a character of them, is replaced by UTF-8.
    std::string m_sCharset = "iso-8859-1";
    bool m_bMime = false;
    int m_Priority = NoPriority;
    // Notifications asked for: kinds (DSN_*) and what comes back; only when
    // m_bDSNSpecified.
    bool m_bDSNSpecified = false;
    uint32_t m_dwDSN = 0;
    DSNReturnType m_DSNReturnType = ReturnHeadersOnly;
    // Read notifications ("Disposition-Notification-To").
    std::vector<CXvrSMTPAddress> m_DispositionNotificationTo;

    void AddTextBody(const WString& text, const std::string& rootMimeType);
    void AddHTMLBody(const WString& html, const WString& contentBase,
                     const std::string& rootMimeType);
    const WString& GetTextBody() const { return m_sTextBody; }
    const WString& GetHTMLBody() const { return m_sHTMLBody; }
    bool HasHTMLBody() const { return m_bHasHTML; }
    // A plain text that is not empty: beside an HTML body, its alternative.
    bool HasTextBody() const { return m_bHasText && !m_sTextBody.empty(); }
    const std::string& GetRootMimeType() const { return m_sRootMimeType; }

    // Attaches each file of a list split at "," and ";" (pieces trimmed,
    // empty ones skipped) and makes the message MIME. A piece that is no
    // readable regular file, or one past kMaxAttachmentBytes in all, is
    // remembered (GetAttachmentErrors): such a message is never sent or saved.
    bool AddMultipleAttachments(const WString& files);
    // The pieces of an attachment list, as AddMultipleAttachments takes them.
    static std::vector<WString> SplitAttachmentList(const WString& files);
    // Whether every piece of the list could be attached, without reading the
    // files; false with the first piece that could not.
    // `attached` bytes are in the message already.
    static bool CheckAttachmentList(const WString& files, AttachmentError& error,
                                    uint64_t attached = 0);
    void AddBodyPart(CXvrSMTPBodyPart part);
    // Adds an attachment taken from another message, as
    // AddMultipleAttachments adds a file: one past kMaxAttachmentBytes in
    // all is remembered as an error instead.
    bool AddAttachment(CXvrSMTPBodyPart part);
    // The bodies and every attachment go.
    void RemoveAllBodyParts();
    const std::vector<CXvrSMTPBodyPart>& GetBodyParts() const { return m_parts; }
    const std::vector<AttachmentError>& GetAttachmentErrors() const
    {
        return m_vecAttachmentErrors;
    }

    // The whole message, CR LF lines; with `forSending`, no Bcc field. An
    // attached message or multipart goes unencoded, in 8 bits only with
    // `eightBit` (else, where it needs them, as plain bytes in base64).
    std::string GenerateMessage(bool forSending, bool eightBit = true) const;
    // The charset the texts are written in: m_sCharset when it holds every
    // one of them, else UTF-8.
    std::string GetEffectiveCharset() const;
    // Writes the message as an .eml file (Bcc kept) through a temporary file
    // renamed over the old one; false with the reason in `error`, the old
    // file intact. A message with an attachment that could not be read is
    // not written.
    bool SaveToDisk(const WString& path, std::string* error = nullptr) const;

private:
    std::string MakeBoundary(const std::string& content) const;

    WString m_sTextBody;
    WString m_sHTMLBody;
    bool m_bHasText = false;
    bool m_bHasHTML = false;
    std::string m_sRootMimeType = "text/plain";
    std::vector<CXvrSMTPBodyPart> m_parts;
    std::vector<AttachmentError> m_vecAttachmentErrors;
};
