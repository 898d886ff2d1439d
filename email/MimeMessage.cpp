/*
 * Loads a mail file by parsing it into local objects, copying the results into plain fields, and
 * keeping stream and parser only once both steps succeed.
 */
#include "email/MimeMessage.h"

MimeMessage::MimeMessage() = default;

MimeMessage::~MimeMessage()
{
    // The message reads through the file: it goes first.
    m_pMessage.reset();
    m_pFile.reset();
}

void MimeMessage::Load(const WString& path)
{
    m_pMessage.reset();
    m_pFile.reset();
    // Assigning through the base resets the copied fields alone; the two pointers belong to the
    // derived class and need their own resets.
    static_cast<MimeMessageFields&>(*this) = MimeMessageFields();
    auto file = std::make_unique<JFileInputStream>();
    if (!file->Open(path))
        return;
    auto message = std::make_unique<EmailMessage>();
    // On failure the locals go in reverse order, message before file.
    if (!message->Parse(file.get()))
        return;
    m_strMessageId = message->GetMessageId();
    m_vecTo = message->GetTo();
    m_vecCc = message->GetCc();
    m_vecBcc = message->GetBcc();
    m_strFrom = message->GetFrom();
    m_strSubject = message->GetSubject();
    m_nDate = message->GetDate();
    m_nPriority = message->GetPriority();
    m_strBodyText = message->GetBodyText();
    m_strAlternativeText = message->GetAlternativeText();
    m_strBodyContentType = message->GetBodyContentType();
    m_strCharset = message->GetCharset();
    m_strTransferEncoding = message->GetTransferEncoding();
    m_vecAttachmentNames = message->GetAttachmentNames();
    // Moving the pointer leaves the stream at the address Parse was given.
    m_pFile = std::move(file);
    m_pMessage = std::move(message);
}
