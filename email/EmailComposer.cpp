/*
 * Turns the compose form into an outgoing message and a saved .eml file back into the form.
 * BuildMessage reads the typed fields and the program options, and ShowMessage writes both from a
 * message, so the options hold half of the form's state. After LoadEml the parsed message is kept
 * and SaveEml writes it out again; once SetModified drops it, saving builds from the fields
 * instead. Copies of the loaded attachments outlive that step, so SplitAttachments can still match
 * their names in the edited field.
 */
#include "email/EmailComposer.h"

#include "app/core/ProgramOptions.h"
#include "base/AnsiCodePage.h"
#include "base/Strings.h"
#include "email/MimeMessage.h"
#include "email/MimeText.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"

namespace
{
// The ", " between entries makes the result a list that BuildMessage can hand to ParseMultiple
// again. An empty list gives an empty string.
WString JoinAddresses(const std::vector<CXvrSMTPAddress>& list)
{
    WString out;
    for (const CXvrSMTPAddress& a : list)
        out += (out.empty() ? u"" : u", ") + a.GetRegularFormat();
    return out;
}

// Only text is folded, so lower must already be in lower case. The whole string has to match:
// "Text/HTML" equals "text/html", but a type with parameters behind it does not.
bool EqualsNoCase(const std::string& text, const char* lower)
{
    if (text.size() != std::strlen(lower))
        return false;
    // The cast to uint8_t keeps bytes above 127 from reaching tolower as negative values, which it
    // does not accept.
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(uint8_t(text[i])) != lower[i])
            return false;
    return true;
}
} // namespace

// Keeps the one recipient with index n, counted from 0 through To, then CC, then BCC, and empties
// the rest. With two in To and three in CC, n = 3 skips To (3 - 2 = 1) and keeps the second CC
// entry. Returns false when n lies past the last recipient; all lists are empty then. n must not
// be negative.
bool NarrowRecipients(CXvrSMTPMessage& message, int n)
{
    int i = n;
    for (auto* list : {&message.m_To, &message.m_CC, &message.m_BCC})
    {
        // -1 marks that the recipient was found in an earlier list, so the lists after it are only
        // emptied.
        if (i == -1)
            list->clear();
        else if (i < int(list->size()))
        {
            // A copy is needed because assign must not be given a reference to an element of the
            // vector it overwrites.
            CXvrSMTPAddress kept = (*list)[size_t(i)];
            list->assign(1, kept);
            i = -1;
        }
        else
        {
            i -= int(list->size());
            list->clear();
        }
    }
    return i == -1;
}

// Folds the five steps into three levels; a value outside 1 to 5, such as 0, becomes NoPriority.
int PriorityFromXPriority(int xPriority)
{
    if (xPriority == 1 || xPriority == 2)
        return CXvrSMTPMessage::HighPriority;
    if (xPriority == 3)
        return CXvrSMTPMessage::NormalPriority;
    if (xPriority == 4 || xPriority == 5)
        return CXvrSMTPMessage::LowPriority;
    return CXvrSMTPMessage::NoPriority;
}

// Expects a fresh message: recipients are appended to the lists already there, while the body
// parts are replaced.
void LoadFromEmlFile(CXvrSMTPMessage& message, const WString& path)
{
    MimeMessage mime;
    mime.Load(path);
    auto add = [](const std::vector<WString>& from, std::vector<CXvrSMTPAddress>& to)
    {
        for (const WString& entry : from)
        {
            // Entries that parse to an empty address are dropped, so they take no index in
            // NarrowRecipients.
            CXvrSMTPAddress address = CXvrSMTPAddress::Parse(entry);
            if (!address.IsEmpty())
                to.push_back(std::move(address));
        }
    };
    add(mime.m_vecTo, message.m_To);
    add(mime.m_vecCc, message.m_CC);
    add(mime.m_vecBcc, message.m_BCC);
    message.m_From = CXvrSMTPAddress::Parse(mime.m_strFrom);
    message.m_sSubject = mime.m_strSubject;
    message.m_Priority = PriorityFromXPriority(mime.m_nPriority);
    message.RemoveAllBodyParts();
    message.m_sCharset = mime.m_strCharset;
    // The reader ends the last body line with a line end: the one the file
    // needs before the next boundary or at its end, which the writer adds
    // again. Kept, every load and save would add an empty line.
    for (WString* text : {&mime.m_strBodyText, &mime.m_strAlternativeText})
        if (text->ends_with(u"\r\n"))
            text->resize(text->size() - 2);
    if (EqualsNoCase(mime.m_strBodyContentType, "text/plain"))
        message.AddTextBody(mime.m_strBodyText, "text/plain");
    else if (EqualsNoCase(mime.m_strBodyContentType, "text/html"))
    {
        // An HTML body keeps the plain text it came with: both go out
        // again as alternatives.
        if (!mime.m_strAlternativeText.empty())
            message.AddTextBody(mime.m_strAlternativeText, "text/plain");
        // Two alternative bodies need a MIME structure, so the flag is set whatever the message
        // held before.
        message.m_bMime = true;
        message.AddHTMLBody(mime.m_strBodyText, u"", "text/html");
    }
    else
        message.AddTextBody(mime.m_strBodyText, mime.m_strBodyContentType);
    // Each attachment by its place: two of one name are two files. The
    // field shows the name that tells them apart, the receiver gets the
    // name the file gave.
    const std::vector<WString>& names = mime.m_vecAttachmentNames;
    // The index i addresses the names, the extracted bytes and GetAttachments() alike. A blank
    // name is therefore skipped with continue; removing it from the list would shift the later
    // ones.
    for (size_t i = 0; i < names.size(); ++i)
    {
        WString name = names[i];
        TrimBlanks(name);
        if (name.empty())
            continue;
        std::string bytes, type;
        mime.GetMessage()->ExtractAttachment(i, bytes, type);
        CXvrSMTPBodyPart part;
        part.SetName(name);
        WString title = mime.GetMessage()->GetAttachments()[i].m_strName;
        TrimBlanks(title);
        part.SetTitle(title.empty() ? name : title);
        // The bytes themselves: a binary attachment must not pass through a
        // text conversion on its way into the new message.
        part.SetRawBody(std::move(bytes));
        // The writer names the part by its title: a name the type carried
        // would make it two.
        if (!type.empty())
            part.SetContentType(WithoutParam(type, "name"));
        message.AddBodyPart(std::move(part));
    }
}

CEmailComposer::CEmailComposer(CProgramOptions& options) : m_options(options) {}

CEmailComposer::~CEmailComposer() = default;

// With separate set, the message goes to recipient n alone, and nullptr tells the caller that n is
// past the last one. Without it, n is ignored.
std::unique_ptr<CXvrSMTPMessage> CEmailComposer::BuildMessage(bool separate, int n) const
{
    auto message = std::make_unique<CXvrSMTPMessage>();
    message->m_bMime = m_options.m_bEmailsConfigMime != 0;
    message->m_sCharset = WideToUtf8(m_options.m_strEmailsConfigEncodingCharset);
    message->m_Priority = int(m_options.m_nEmailsConfigPriority);
    message->m_To = CXvrSMTPAddress::ParseMultiple(m_fields.m_strTo);
    if (!m_fields.m_strCc.empty())
        message->m_CC = CXvrSMTPAddress::ParseMultiple(m_fields.m_strCc);
    if (!m_fields.m_strBcc.empty())
        message->m_BCC = CXvrSMTPAddress::ParseMultiple(m_fields.m_strBcc);
    // Done before the body and attachments are added, so an index past the end costs no work on
    // them.
    if (separate && !NarrowRecipients(*message, n))
        return nullptr;
    if (!m_fields.m_strSubject.empty())
        message->m_sSubject = m_fields.m_strSubject;
    if (!m_fields.m_strBody.empty())
    {
        if (m_options.m_bEmailsConfigHtml)
            message->AddHTMLBody(m_fields.m_strBody, u"", "multipart/mixed");
        else
            message->AddTextBody(m_fields.m_strBody, "multipart/mixed");
    }
    // A piece matched to a loaded attachment is added from memory; other text goes to
    // AddMultipleAttachments as typed.
    for (const AttachmentPiece& piece : SplitAttachments())
        if (piece.loaded)
            message->AddAttachment(*piece.loaded);
        else
            message->AddMultipleAttachments(piece.text);
    message->m_From = m_options.m_strEmailsConfigName.empty()
                          ? CXvrSMTPAddress(m_options.m_strEmailsConfigAddress)
                          : CXvrSMTPAddress(m_options.m_strEmailsConfigName,
                                            m_options.m_strEmailsConfigAddress);
    message->m_sXMailer.clear();
    if (m_options.m_bEmailsConfigDsn)
    {
        message->m_bDSNSpecified = true;
        message->m_DSNReturnType = m_options.m_bEmailsConfigDsnHeaders
                                       ? CXvrSMTPMessage::ReturnHeadersOnly
                                       : CXvrSMTPMessage::ReturnFullMessage;
        // The ticked conditions are combined as bits, which ShowMessage tests one by one; with
        // none ticked the value is 0.
        message->m_dwDSN = (m_options.m_bEmailsConfigDsnSuccess ? CXvrSMTPMessage::DSN_SUCCESS : 0) |
                           (m_options.m_bEmailsConfigDsnFailure ? CXvrSMTPMessage::DSN_FAILURE : 0) |
                           (m_options.m_bEmailsConfigDsnDelay ? CXvrSMTPMessage::DSN_DELAY : 0);
    }
    if (m_options.m_bEmailsConfigMdn)
        message->m_DispositionNotificationTo.push_back(
            CXvrSMTPAddress(m_options.m_strEmailsConfigAddress));
    return message;
}

// Cuts the attachments field at commas and semicolons, except where a loaded attachment's name
// itself contains one. The pieces point into m_loadedAttachments, so they are valid only until
// that vector changes.
std::vector<CEmailComposer::AttachmentPiece> CEmailComposer::SplitAttachments() const
{
    const WString& field = m_fields.m_strAttachments;
    auto separator = [](WChar c) { return c == u',' || c == u';'; };
    auto blank = [](WChar c) { return c == u' ' || c == u'\t'; };
    std::vector<AttachmentPiece> pieces;
    size_t at = 0;
    while (at < field.size())
    {
        if (separator(field[at]) || blank(field[at]))
        {
            ++at;
            continue;
        }
        AttachmentPiece piece;
        size_t end = 0;
        // The longest loaded name that ends at a separator or at the field's end wins. For "a,
        // b.txt, c.txt" with "a" and "a, b.txt" loaded, both fit at position 0; the 8-character
        // name is taken, and the scan goes on at the comma behind it.
        for (const CXvrSMTPBodyPart& part : m_loadedAttachments)
        {
            const WString& name = part.GetFilename();
            if (name.empty() || field.compare(at, name.size(), name) != 0)
                continue;
            size_t after = at + name.size();
            while (after < field.size() && blank(field[after]))
                ++after;
            if ((after == field.size() || separator(field[after])) &&
                (!piece.loaded || name.size() > piece.text.size()))
            {
                piece.loaded = &part;
                piece.text = name;
                end = after;
            }
        }
        if (!piece.loaded)
        {
            // No loaded name fits here, so the piece runs to the next separator and loses its
            // trailing blanks.
            end = at;
            while (end < field.size() && !separator(field[end]))
                ++end;
            piece.text = field.substr(at, end - at);
            TrimBlanks(piece.text);
        }
        pieces.push_back(std::move(piece));
        // end is always beyond at, since the piece starts on a character that is neither blank nor
        // separator; this is what ends the loop.
        at = end;
    }
    return pieces;
}

// Unlike BuildMessage, an index past the last recipient gives a message with empty recipient
// lists, not nullptr.
std::unique_ptr<CXvrSMTPMessage> CEmailComposer::BuildMessageFromEml(const WString& path,
                                                                     bool separate, int n) const
{
    auto message = std::make_unique<CXvrSMTPMessage>();
    LoadFromEmlFile(*message, path);
    if (separate)
        NarrowRecipients(*message, n);
    return message;
}

// Overwrites the form fields and the matching options, including the sender's name and address.
void CEmailComposer::ShowMessage(const CXvrSMTPMessage& message)
{
    m_options.m_bEmailsConfigMime = message.m_bMime ? 1 : 0;
    m_options.m_strEmailsConfigEncodingCharset = AnsiToWide(message.m_sCharset);
    m_options.m_nEmailsConfigPriority = uint32_t(message.m_Priority);
    m_fields.m_strTo = JoinAddresses(message.m_To);
    m_fields.m_strCc = JoinAddresses(message.m_CC);
    m_fields.m_strBcc = JoinAddresses(message.m_BCC);
    m_fields.m_strSubject = message.m_sSubject;
    // Of two alternatives the plain text is shown: the HTML source is no
    // text to read or edit.
    if (message.HasHTMLBody() && !message.HasTextBody())
    {
        m_options.m_bEmailsConfigHtml = 1;
        m_fields.m_strBody = message.GetHTMLBody();
    }
    else
    {
        m_options.m_bEmailsConfigHtml = 0;
        m_fields.m_strBody = message.GetTextBody();
    }
    // Only parts with a file name are listed, the same test LoadEml uses for its copies, so each
    // name shown has its bytes in m_loadedAttachments.
    WString attachments;
    for (const CXvrSMTPBodyPart& part : message.GetBodyParts())
        if (!part.GetFilename().empty())
            attachments += (attachments.empty() ? u"" : u", ") + part.GetFilename();
    m_fields.m_strAttachments = attachments;
    m_options.m_strEmailsConfigName = message.m_From.m_sFriendlyName;
    m_options.m_strEmailsConfigAddress = message.m_From.m_sEmailAddress;
    if (message.m_bDSNSpecified)
    {
        m_options.m_bEmailsConfigDsnHeaders =
            message.m_DSNReturnType == CXvrSMTPMessage::ReturnHeadersOnly ? 1 : 0;
        m_options.m_bEmailsConfigDsnSuccess = (message.m_dwDSN & CXvrSMTPMessage::DSN_SUCCESS) ? 1 : 0;
        m_options.m_bEmailsConfigDsnFailure = (message.m_dwDSN & CXvrSMTPMessage::DSN_FAILURE) ? 1 : 0;
        m_options.m_bEmailsConfigDsnDelay = (message.m_dwDSN & CXvrSMTPMessage::DSN_DELAY) ? 1 : 0;
    }
    else
        m_options.m_bEmailsConfigDsn = 0;
    m_options.m_bEmailsConfigMdn = message.m_DispositionNotificationTo.empty() ? 0 : 1;
}

// Returns false for an empty path or one whose status cannot be read, before the form or the
// loaded state is touched.
bool CEmailComposer::LoadEml(const WString& path)
{
    FileStatus status;
    if (path.empty() || !GetFileStatus(WideToUtf8(path), status, true))
        return false;
    std::unique_ptr<CXvrSMTPMessage> message = BuildMessageFromEml(path, false, -1);
    ShowMessage(*message);
    // The parts are copied while message still owns them; the move into m_pTmpMessage below leaves
    // it null. Being copies, they stay usable after SetModified frees the loaded message.
    m_loadedAttachments.clear();
    for (const CXvrSMTPBodyPart& part : message->GetBodyParts())
        if (!part.GetFilename().empty())
            m_loadedAttachments.push_back(part);
    m_pTmpMessage = std::move(message);
    m_strLoadedPath = path;
    return true;
}

bool CEmailComposer::SaveEml(const WString& path, std::string* error)
{
    // A loaded message shown unchanged is written as it is: its fields name
    // attachments that live in the loaded file, not on the disk.
    const std::unique_ptr<CXvrSMTPMessage> built = m_pTmpMessage ? nullptr : BuildMessage(false, -1);
    // A borrowed pointer: the message belongs either to m_pTmpMessage or to built, which lives
    // until the function returns.
    const CXvrSMTPMessage* message = m_pTmpMessage ? m_pTmpMessage.get() : built.get();
    if (!message || !message->SaveToDisk(path, error))
        return false;
    // Reached only after a successful write, so a failed save leaves the form marked as modified.
    m_bModified = false;
    return true;
}

// Has to be called on every edit of the form: while m_pTmpMessage is set, SaveEml writes the
// loaded message and ignores the fields. m_loadedAttachments is left alone because the field may
// still name its entries.
void CEmailComposer::SetModified()
{
    m_pTmpMessage.reset();
    m_strLoadedPath.clear();
    m_bModified = true;
}
