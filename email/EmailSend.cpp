// The composer's Send: the messages of the fields (or of a loaded file),
// one for all recipients or one per recipient, each to the configured
// server or to the mail exchanger of its recipient's domain.
#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "email/EmailComposer.h"
#include "platform/DialUp.h"
#include "platform/Utf8.h"

#include <map>

namespace
{
// Numbers of texts fetched with GetAppString. Where a text takes values, the code below fills its
// %s or %d marks from left to right, so a reworded text has to keep the marks in the same order.
constexpr uint32_t IDS_NEED_CONFIG_SETTINGS_FIRST = 654;
constexpr uint32_t IDS_AT_LEAST_ONE_RECEIPIENT = 655;
constexpr uint32_t IDS_UNABLE_DETERMINE_DOMAIN = 656;
constexpr uint32_t IDS_UNABLE_PERFORM_DNS_MX_LOOKUP = 657;
constexpr uint32_t IDS_EMAIL_NOT_DELIVERED = 651;
constexpr uint32_t IDS_EMAIL_CANNOT_ATTACH = 652;
constexpr uint32_t IDS_EMAIL_SENT = 40100;
constexpr uint32_t IDS_EMAIL_NOT_SENT = 40101;
constexpr uint32_t IDS_EMAIL_NOT_SENT_TO = 40102;
// Recipients named in the box of a failed Send; the rest are counted.
constexpr size_t kNamedRecipients = 10;

// Replaces one occurrence per call, so two calls with "%s" fill the first mark and then the
// second. A text without the mark stays as it is.
void ReplaceFirst(WString& text, const WString& what, const WString& with)
{
    const size_t at = text.find(what);
    if (at != WString::npos)
        text.replace(at, what.size(), with);
}

// Gathers To, then CC, then BCC, keeping duplicates, so the result lists the addresses in the
// order the message holds them.
std::vector<WString> RecipientsOf(const CXvrSMTPMessage& message)
{
    std::vector<WString> out;
    for (const auto* list : {&message.m_To, &message.m_CC, &message.m_BCC})
        for (const CXvrSMTPAddress& a : *list)
            out.push_back(a.m_sEmailAddress);
    return out;
}

// "a@x, b@y, ... (+N)": a box stays readable with thousands of recipients.
WString JoinRecipients(const std::vector<WString>& recipients)
{
    // With 12 recipients this gives ten addresses and ", ... (+2)"; with exactly 10 there is no
    // suffix, and an empty list gives an empty text.
    WString out;
    for (size_t i = 0; i < recipients.size() && i < kNamedRecipients; ++i)
        out += (i ? u", " : u"") + recipients[i];
    if (recipients.size() > kNamedRecipients)
        out += u", ... (+" + UIntToStr(uint32_t(recipients.size() - kNamedRecipients)) + u")";
    return out;
}

// The wait cursor for as long as the Send runs.
class WaitCursor
{
public:
    // Holds only a reference, so the prompts must outlive this object. Ending the cursor in the
    // destructor covers the break out of the send loop as well as its normal end.
    explicit WaitCursor(IEmailSendPrompts& prompts) : m_prompts(prompts)
    {
        m_prompts.BeginWaitCursor();
    }
    ~WaitCursor() { m_prompts.EndWaitCursor(); }

private:
    IEmailSendPrompts& m_prompts;
};
} // namespace

// Splits the attachments into pieces already in memory, whose bytes are added up here, and names
// of files, which go as one list to CheckAttachmentList together with that sum. The first problem
// found is shown in a box and gives false.
bool CEmailComposer::CheckAttachments(IEmailSendPrompts& prompts) const
{
    AttachmentError error;
    uint64_t loaded = 0;
    WString files;
    for (const AttachmentPiece& piece : SplitAttachments())
    {
        if (!piece.loaded)
        {
            // The semicolon goes between names only, so two files become "a;b" with none at the
            // start or end.
            files += (files.empty() ? u"" : u";") + piece.text;
            continue;
        }
        loaded += piece.loaded->GetBytes().size();
        // Testing for an empty path keeps the piece that first crossed the limit as the one
        // reported, though later pieces still add to the sum.
        if (loaded > CXvrSMTPMessage::kMaxAttachmentBytes && error.path.empty())
            error = {piece.text, CXvrSMTPMessage::DescribeTooLarge()};
    }
    // An error from the loaded pieces skips the file check, so it is not overwritten.
    if (error.path.empty() && CXvrSMTPMessage::CheckAttachmentList(files, error, loaded))
        return true;
    WString text = GetAppString(IDS_EMAIL_CANNOT_ATTACH, u"IDS_EMAIL_CANNOT_ATTACH");
    ReplaceFirst(text, u"%s", error.path);
    ReplaceFirst(text, u"%s", Utf8ToWide(error.reason));
    prompts.ShowMessageBox(text);
    return false;
}

// Checks the settings and attachments first, lets SendMessages do the deliveries, then sums up
// their outcomes in one status line and at most one box. An empty result means that no message was
// built or that a check stopped the Send.
std::vector<EmailSendOutcome> CEmailComposer::Send(IEmailSendPrompts& prompts)
{
    const CProgramOptions& o = m_options;
    // An empty host is acceptable only with DNS lookup on, because the server then comes from the
    // recipient's domain.
    if (o.m_strEmailsConfigAddress.empty() ||
        (o.m_strEmailsConfigHost.empty() && !o.m_bEmailsConfigDnsLookup))
    {
        prompts.ShowMessageBox(
            GetAppString(IDS_NEED_CONFIG_SETTINGS_FIRST, u"IDS_NEED_CONFIG_SETTINGS_FIRST"));
        // Changed settings do not resume this Send; the user has to start it again.
        if (prompts.ShowConfiguration())
            SetModified();
        return {};
    }
    // The loaded message carries its own attachments; the fields name files.
    if (!m_pTmpMessage && !CheckAttachments(prompts))
        return {};
    const std::vector<EmailSendOutcome> outcomes = SendMessages(prompts);
    // A delivery that failed is said once, after the wait cursor is gone;
    // the fields stay as they are for another try.
    std::vector<WString> failed, sent;
    // Points into outcomes, which is const and lives until the return, so the pointer stays valid.
    // After several failures it holds the last one's text, shown with the recipients of all of
    // them.
    const std::string* lastAnswer = nullptr;
    for (const EmailSendOutcome& outcome : outcomes)
        if (outcome.m_bSent)
            sent.insert(sent.end(), outcome.m_recipients.begin(), outcome.m_recipients.end());
        else if (outcome.m_bTried)
        {
            failed.insert(failed.end(), outcome.m_recipients.begin(), outcome.m_recipients.end());
            lastAnswer = &outcome.m_strError;
        }
    // Also reached when there are no outcomes at all. An outcome that was never tried is in
    // neither list, as SendMessages has already shown a box for it.
    if (sent.empty())
        prompts.ShowStatus(GetAppString(IDS_EMAIL_NOT_SENT, u"IDS_EMAIL_NOT_SENT"));
    else
    {
        WString text = GetAppString(IDS_EMAIL_SENT, u"IDS_EMAIL_SENT");
        ReplaceFirst(text, u"%s", JoinRecipients(sent));
        if (!failed.empty())
        {
            WString notTo = GetAppString(IDS_EMAIL_NOT_SENT_TO, u"IDS_EMAIL_NOT_SENT_TO");
            ReplaceFirst(notTo, u"%s", JoinRecipients(failed));
            text += u" " + notTo;
        }
        prompts.ShowStatus(text);
    }
    // Stays null when nothing that was tried failed, so a missing server does not bring up a
    // second box.
    if (lastAnswer)
    {
        WString text = GetAppString(IDS_EMAIL_NOT_DELIVERED, u"IDS_EMAIL_NOT_DELIVERED");
        ReplaceFirst(text, u"%s", JoinRecipients(failed));
        ReplaceFirst(text, u"%s", Utf8ToWide(*lastAnswer));
        prompts.ShowMessageBox(text);
    }
    return outcomes;
}

// Builds, routes and delivers one message per pass. Without separate sending there is a single
// pass; with it, passes go on until no message is built or no server is found. A failed delivery
// does not stop the rest.
std::vector<EmailSendOutcome> CEmailComposer::SendMessages(IEmailSendPrompts& prompts)
{
    std::vector<EmailSendOutcome> outcomes;
    const CProgramOptions& o = m_options;
    const bool lookup = o.m_bEmailsConfigDnsLookup != 0;
    const bool separate = m_fields.m_bSendSeparate;
    // Index of the recipient for separate messages, counted from 0; -1 goes with the single
    // message for everyone.
    int n = separate ? 0 : -1;
    WaitCursor wait(prompts);
    // Each domain is looked up once per Send, and every message goes to the
    // exchanger of its own recipient's domain: one exchanger for all would
    // refuse or misroute the other domains' mail.
    std::map<WString, WString> exchangers;
    bool ok = true;
    int counter = 0;
    bool first = true;
    do
    {
        // The loaded message as it was read, whatever became of its file
        // since.
        std::unique_ptr<CXvrSMTPMessage> message;
        if (first && m_pTmpMessage)
        {
            message = std::make_unique<CXvrSMTPMessage>(*m_pTmpMessage);
            if (separate)
                NarrowRecipients(*message, n);
        }
        else
            message = BuildMessage(separate, n);
        first = false;
        if (separate)
            ++n;
        // In separate mode this is the regular way out of the loop, which keeps no recipient count
        // of its own.
        if (!message)
            break;
        EmailSendOutcome outcome;
        // Every message built adds exactly one outcome, so this number equals its place in the
        // result.
        outcome.m_nMessage = int(outcomes.size());
        outcome.m_recipients = RecipientsOf(*message);
        WString server = lookup ? WString() : o.m_strEmailsConfigHost;
        if (lookup)
        {
            // The first address of the first non-empty list decides the server: with To empty and
            // CC holding "b@y", the domain is "y".
            const std::vector<CXvrSMTPAddress>* list = &message->m_To;
            if (list->empty())
                list = &message->m_CC;
            if (list->empty())
                list = &message->m_BCC;
            if (list->empty())
            {
                prompts.ShowMessageBox(
                    GetAppString(IDS_AT_LEAST_ONE_RECEIPIENT, u"IDS_AT_LEAST_ONE_RECEIPIENT"));
                ok = false;
            }
            else
            {
                const WString& address = list->front().m_sEmailAddress;
                const size_t at = address.find(u'@');
                if (at == WString::npos)
                {
                    WString text =
                        GetAppString(IDS_UNABLE_DETERMINE_DOMAIN, u"IDS_UNABLE_DETERMINE_DOMAIN");
                    ReplaceFirst(text, u"%s", address);
                    prompts.ShowMessageBox(text);
                    ok = false;
                }
                else
                {
                    // For "a@x" the sign is at 1, so the domain is the text from 2 on, "x".
                    const WString domain = address.substr(at + 1);
                    const auto known = exchangers.find(domain);
                    std::vector<WString> hosts;
                    std::vector<uint16_t> preferences;
                    int error = 0;
                    // Only successful lookups are stored; a failed one clears ok, which ends the
                    // loop.
                    if (known != exchangers.end())
                        server = known->second;
                    else if (CXvrSMTPConnection::MXLookup(domain, hosts, preferences, error))
                        server = exchangers[domain] = hosts.front();
                    else
                    {
                        WString text = GetAppString(IDS_UNABLE_PERFORM_DNS_MX_LOOKUP,
                                                    u"IDS_UNABLE_PERFORM_DNS_MX_LOOKUP");
                        ReplaceFirst(text, u"%s", domain);
                        ReplaceFirst(text, u"%d", IntToStr(error));
                        prompts.ShowMessageBox(text);
                        ok = false;
                    }
                }
            }
        }
        if (ok)
        {
            // The connection is a member that outlives a single Send, so each message starts by
            // closing whatever it may still hold.
            m_connection.Disconnect(true);
            if (o.m_bEmailsConfigAutoDial)
                m_connection.ConnectToInternet();
            m_connection.SetBoundAddress(o.m_strEmailsConfigBoundIp);
            m_connection.SetPlainTextLogon(o.m_bEmailsConfigAllowUnencryptedLogon != 0);
            outcome.m_strServer = server;
            // Set before Connect, so a server that cannot be reached counts as a failed delivery
            // and its error reaches the user.
            outcome.m_bTried = true;
            if (m_connection.Connect(server, int(o.m_nEmailsConfigAuthenticationMethod),
                                     o.m_strEmailsConfigUserName, o.m_strEmailsConfigPassword,
                                     int(o.m_nEmailsConfigPort),
                                     int(o.m_nEmailsConfigConnectionType)))
            {
                outcome.m_bSent = m_connection.SendMessage(*message);
                LogLine(u"Email num " + IntToStr(counter) + u" send -> " +
                        (outcome.m_bSent ? u"success" : u"fail") + u".");
                // Counts from 0 and only messages whose connection succeeded, so the logged number
                // can lag behind m_nMessage.
                ++counter;
            }
            // Read before the Disconnect below, while the connection's last error still belongs to
            // this attempt.
            if (!outcome.m_bSent)
                outcome.m_strError = m_connection.GetLastError();
            // The server hears the end of the session rather than a dropped
            // line, and nothing stays open after the Send.
            m_connection.Disconnect(true);
            // Pairs with the dialling above, under the same option, so separate messages dial and
            // hang up once each.
            if (o.m_bEmailsConfigAutoDial)
            {
                int error = 0;
                HangUpAutoDial(error);
            }
        }
        else
            outcome.m_strError = "not sent: no server for its recipient";
        // Untried messages are recorded too, with m_bTried left unset, which is how Send tells
        // them from failed deliveries.
        outcomes.push_back(std::move(outcome));
    } while (separate && ok);
    return outcomes;
}
