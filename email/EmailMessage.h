// The mail reader: a stored message (an .eml file: RFC 822 header fields,
// then a plain, HTML or MIME multipart body) read in one pass into its
// header fields, one body text in UTF-16 and the names of its attachments.
//
// Attachments are not kept: the reader remembers where each one starts and
// reads and decodes it again when asked for it by name, so the source
// stream must stay open while the message is used.
//
//   JFileInputStream file;
//   EmailMessage message;
//   if (file.Open(path) && message.Parse(&file))
//       for (const WString& name : message.GetAttachmentNames())
//           message.ExtractAttachment(name, bytes, type);
//
// Hostile input is bounded: every line has a fixed capacity (a longer one is
// cut and its rest skipped), multiparts nest at most 64 deep (a deeper one
// reads as an opaque part), and positions are 64-bit.
#pragma once

#include "base/CodePages.h"
#include "email/JInputStream.h"
#include "email/MailHeader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class PartKind
{
    Text,
    Multipart,
    Other
};

struct AttachmentRecord
{
    WString m_strName;
    uint64_t m_nPosition = 0; // the line that starts the attachment
};

class EmailMessage : public MailHeader
{
public:
    // Line capacities, each counting the line end and a terminating zero.
    static constexpr size_t kHeaderLine = 32767;
    static constexpr size_t kBodyLine = 65536;
    static constexpr size_t kUuLine = 4096;
    static constexpr size_t kMaxNesting = 64;

    EmailMessage();
    ~EmailMessage() override;

    // Reads the message from the stream (which stays the caller's): the
    // header fields, then the body. False when the message has no second
    // line, when a multipart body ends right after its first line or right
    // after a boundary line.
    bool Parse(JInputStream* stream);

    // The decoded bytes of the attachment of that name (exact case, as
    // GetAttachmentNames gives it) and its part's Content-Type value (empty
    // for a uuencoded file); false for a name not listed or a position at
    // the end of the stream.
    bool ExtractAttachment(const WString& name, std::string& content, std::string& contentType);
    // The same for the attachment at that place in the list.
    bool ExtractAttachment(size_t index, std::string& content, std::string& contentType);

    const WString& GetBodyText() const { return m_strBodyText; }
    // The plain text of a body whose HTML part came after it as its
    // alternative (empty otherwise).
    const WString& GetAlternativeText() const { return m_strAlternativeText; }
    const std::string& GetBodyContentType() const { return m_strBodyContentType; }
    const std::string& GetCharset() const { return m_strBodyCharset; }
    const std::string& GetTransferEncoding() const { return m_strBodyTransferEncoding; }
    // The records as the file names them (two may share a name).
    const std::vector<AttachmentRecord>& GetAttachments() const { return m_vecAttachments; }
    // The attachments' names in file order, each one different: a name met
    // before is shown with its count, "dup.txt", "dup (2).txt".
    const std::vector<WString>& GetAttachmentNames() const { return m_vecShownNames; }
    PartKind GetKind() const { return m_nKind; }

    void Reset() override;

private:
    struct Scan;
    // What body a part's type would make it: none, plain text, HTML, an
    // enclosed message.
    enum class BodyCandidate
    {
        None,
        Plain,
        Html,
        Message,
    };
    // A parameter's value: as written, or in RFC 2231's extended form with
    // its charset (and its text as written, for a charset nothing knows).
    struct ParamText
    {
        bool extended = false;
        std::string charset;
        std::string bytes;
        std::string written;
    };

    void HandleHeaderField(std::string_view field);
    void ParseContentType(std::string_view value);
    void HandleFrom(std::string_view value);
    void HandleAddressList(std::string_view value, std::vector<WString>& list);
    WString DecodeWords(std::string_view text) const;
    bool ScanBody();
    bool ScanTextBody(Scan& scan);
    bool ScanMultipartBody(Scan& scan);
    void HandlePartField(Scan& scan, std::string_view field);
    void HandleDisposition(Scan& scan, std::string_view value);
    WString DecodeParamText(const ParamText& param) const;
    // Makes the part the body when its type and disposition say so.
    void TakeBodyCandidate(Scan& scan);
    // Adds the pending record to the list when it is complete, named.
    void CommitPending(Scan& scan);
    // Makes a part that only its type names an attachment, when its header
    // ends and it is not the body.
    void TakeTypeNamedPart(Scan& scan);
    bool HandleUuBegin(Scan& scan, std::string_view line, uint64_t position);
    bool ReadUuBegin(std::string_view line, WString& name) const;
    void SkipUuBlock();
    void DecodeUuBlock(std::string& content);
    // Body bytes in the body's transfer encoding and charset, as text.
    WString DecodeBodyBytes(const std::string& bytes) const;
    void FinishBody(Scan& scan);
    void NameAttachments();

    std::unique_ptr<JBufferedInputStream<JInputStream, 65535>> m_pStream;
    JInputStream* m_pSource = nullptr;

    // The content fields of the part being read.
    std::string m_strBoundary; // "--" + the boundary parameter
    std::string m_strTransferEncoding;
    std::string m_strContentType;
    std::string m_strCharset = "us-ascii";
    PartKind m_nKind = PartKind::Text;
    // The message's own, as its header left them.
    std::string m_strMessageCharset = "us-ascii";

    std::string m_strBodyContentType;
    std::string m_strBodyCharset;
    std::string m_strBodyTransferEncoding;
    WString m_strBodyText;
    WString m_strAlternativeText;
    uint64_t m_nBodyStart = 0;
    bool m_bBodyAtBoundary = false; // the header ended at the first boundary

    std::vector<AttachmentRecord> m_vecAttachments;
    std::vector<WString> m_vecShownNames; // one per record, each different
    // The code-page table, shared: it never changes.
    const CodePages& m_codePages;
};
