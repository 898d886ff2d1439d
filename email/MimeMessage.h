// A stored message loaded from a file into plain fields: what the composer
// reads an .eml file through. The file stays open while the object lives,
// so that attachments can be extracted from GetMessage() by name.
//
//   MimeMessage mime;
//   mime.Load(path);
//   for (const WString& name : mime.m_vecAttachmentNames)
//       mime.GetMessage()->ExtractAttachment(name, bytes, type);
#pragma once

#include "email/EmailMessage.h"

#include <memory>
#include <string>
#include <vector>

// What a load copies out of the message.
struct MimeMessageFields
{
    WString m_strMessageId;
    std::vector<WString> m_vecTo;
    std::vector<WString> m_vecCc;
    std::vector<WString> m_vecBcc;
    WString m_strFrom;
    WString m_strSubject;
    int64_t m_nDate = 0;
    int m_nPriority = 0;
    WString m_strBodyText;
    // The plain alternative of an HTML body (empty when there is none).
    WString m_strAlternativeText;
    std::string m_strBodyContentType;
    std::string m_strCharset;
    std::string m_strTransferEncoding;
    std::vector<WString> m_vecAttachmentNames;
};

class MimeMessage : public MimeMessageFields
{
public:
    MimeMessage();
    ~MimeMessage();

    // Drops the previous message, then reads the file; a file that cannot be
    // opened or read leaves every field empty (priority 0).
    void Load(const WString& path);

    // Null before a successful load.
    EmailMessage* GetMessage() const { return m_pMessage.get(); }

private:

    std::unique_ptr<JFileInputStream> m_pFile;
    std::unique_ptr<EmailMessage> m_pMessage;
};
