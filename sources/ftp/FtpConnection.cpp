/*
 * Runs FTP requests one at a time on a single libcurl easy handle attached to a private multi
 * handle, whose connection cache keeps the login between them. Prepare sets a request up, Start
 * puts it on the multi handle, Pump drives it and Finish takes it off; RunToEnd does the last
 * three in one call. File reads and writes stay open between calls: libcurl's callbacks and the
 * caller meet in the buffers pending and outgoing, and the transfer is paused when the first is
 * full or the second empty. Bytes move only while a method of the connection runs.
 */
#include "sources/ftp/FtpConnection.h"

#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "platform/SecretText.h"
#include "platform/Utf8.h"
#include "sources/ftp/CurlLibrary.h"


#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
// Guards g_limits, which is copied in and out whole. A connection takes its copy when constructed,
// so a later SetFtpLimits affects only new connections.
std::mutex g_limitsLock;
FtpLimits g_limits;

// How much of a file waits in memory before the transfer is held back.
constexpr size_t kHoldBack = 256 * 1024;
// How long one wait for the network lasts before the stop is polled again.
constexpr int kPollMs = 100;

// Only called once a connection holds handles, so the library is loaded.
const CurlApi& Curl()
{
    return *LoadCurlApi();
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Every byte of the path but '/' and the unreserved ones percent-encoded:
// names go to the server byte for byte.
std::string EscapePath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // The unsigned type matters for the shift below: byte 0xE9 gives hex digits 14 and 9, so
    // "%E9". The name "a b#1" becomes "a%20b%231", and a '%' in a name becomes "%25".
    for (unsigned char c : path)
    {
        if (c == '/' || IsUnreserved(c))
            out += char(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A host that can stand in a URL as it is: a name, an address or a
// bracketed IPv6 address.
bool IsPlainHost(const std::string& host)
{
    if (host.empty())
        return false;
    for (unsigned char c : host)
        if (!(IsUnreserved(c) || c == '[' || c == ']' || c == ':' || c >= 0x80))
            return false;
    return true;
}
} // namespace

bool FtpServerKey::SameLogin(const FtpServerKey& other) const
{
    return port == other.port && active == other.active && user == other.user &&
           password == other.password && CompareNoCase(host, other.host) == 0;
}

FtpLimits GetFtpLimits()
{
    std::lock_guard<std::mutex> lock(g_limitsLock);
    return g_limits;
}

void SetFtpLimits(const FtpLimits& limits)
{
    std::lock_guard<std::mutex> lock(g_limitsLock);
    g_limits = limits;
}

bool IsSendableFtpPath(const std::string& path)
{
    // The explicit length 3 keeps the NUL in the set; built from the literal alone, the string
    // would stop before it. A CR or LF in a path would end the command line early and begin
    // another.
    return path.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

struct FtpConnection::Impl
{
    // Tells Take what to do with the incoming bytes of the current request.
    enum class Sink
    {
        Discard,
        Listing,
        Reading
    };

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string base; // "ftp://host:port/"
    std::string user;
    std::string password;
    FtpLimits limits;
    bool valid = false;

    // The request in progress.
    bool running = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    Sink sink = Sink::Discard;
    IStopEnum* stop = nullptr;
    std::string* listing = nullptr;
    bool overflow = false;
    std::string pending;
    // Bytes of pending before this index have been read; those from it on still wait for Read.
    size_t pendingPos = 0;
    bool paused = false;
    uint32_t logins = 0;

    // The handle leaves the multi handle before either is cleaned up, the order libcurl asks for.
    // Without the library both pointers are null, so Curl() is not called here.
    ~Impl()
    {
        if (easy)
        {
            if (running)
                Curl().curl_multi_remove_handle(multi, easy);
            Curl().curl_easy_cleanup(easy);
        }
        // Closes the cached control connection (QUIT).
        if (multi)
            Curl().curl_multi_cleanup(multi);
        WipeSecret(password);
    }

    static size_t Write(char* data, size_t, size_t size, void* self)
    {
        return static_cast<Impl*>(self)->Take(data, size);
    }

    size_t Take(const char* data, size_t size)
    {
        switch (sink)
        {
        case Sink::Listing:
            // Keeps the listing at or below the cap, so the subtraction below cannot wrap. With a
            // cap of 100, 90 bytes held and 20 arriving, 10 are kept and the overflow is noted.
            if (listing->size() + size > limits.maxListingBytes)
            {
                listing->append(data, limits.maxListingBytes - listing->size());
                overflow = true;
                return 0; // ends the transfer
            }
            listing->append(data, size);
            return size;
        case Sink::Reading:
            // Nothing is taken when pausing: libcurl keeps this block and delivers it again once
            // resumed. The check comes before the append, so pending can pass kHoldBack by up to
            // one block.
            if (pending.size() - pendingPos >= kHoldBack)
            {
                paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            if (pendingPos > 0 && pendingPos == pending.size())
            {
                pending.clear();
                pendingPos = 0;
            }
            pending.append(data, size);
            return size;
        case Sink::Discard:
            break;
        }
        return size;
    }

    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // A non-zero result makes libcurl abort the transfer, so a stop works inside
        // curl_multi_perform too.
        return IsStopRequested(static_cast<Impl*>(self)->stop) ? 1 : 0;
    }

    static size_t ReadNothing(char*, size_t, size_t, void*) { return 0; }

    // The bytes of an upload, handed to libcurl as it asks for them; it is
    // paused while the writer has not given more.
    std::string outgoing;
    size_t outgoingPos = 0;
    bool outgoingEnd = false;
    bool feedPaused = false;

    static size_t Feed(char* buffer, size_t, size_t size, void* self)
    {
        Impl& d = *static_cast<Impl*>(self);
        // An empty buffer has two meanings: with outgoingEnd set, 0 tells libcurl the file is
        // complete; otherwise the upload pauses until ResumeFeed.
        if (d.outgoingPos == d.outgoing.size())
        {
            if (d.outgoingEnd)
                return 0;
            d.feedPaused = true;
            return CURL_READFUNC_PAUSE;
        }
        const size_t take = std::min(size, d.outgoing.size() - d.outgoingPos);
        std::memcpy(buffer, d.outgoing.data() + d.outgoingPos, take);
        d.outgoingPos += take;
        return take;
    }

    void ResumeFeed()
    {
        if (feedPaused)
        {
            // Cleared before the call, because libcurl may run Feed again during it and set the
            // flag anew.
            feedPaused = false;
            Curl().curl_easy_pause(easy, CURLPAUSE_CONT);
        }
    }

    // The options every request starts from.
    void Prepare(const std::string& path, Sink to, IStopEnum* stopper)
    {
        // Drops what the previous request set, such as NOBODY, UPLOAD or a resume offset, but
        // keeps the live connections. The handle must be off the multi handle by now, so callers
        // end an open read first.
        Curl().curl_easy_reset(easy);
        const std::string url = base + EscapePath(path);
        Curl().curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        Curl().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        Curl().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // With no user name libcurl logs in as anonymous.
        if (!user.empty())
        {
            Curl().curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
            Curl().curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
        }
        // Whole paths on every command: the working folder never changes,
        // so a path means the same on a reused connection.
        Curl().curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        // The "-" makes libcurl use the machine's default address for active transfers.
        if (activeMode)
            Curl().curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        Curl().curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
        Curl().curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.stallTimeoutSeconds);
        // Together with the next option, this aborts a transfer that stays below 1 byte per second
        // for the stall time.
        Curl().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.stallTimeoutSeconds);
        Curl().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::Write);
        Curl().curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // Progress is called only while this is off.
        Curl().curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        Curl().curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::Progress);
        Curl().curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        sink = to;
        stop = stopper;
        done = false;
        result = CURLE_OK;
        overflow = false;
        paused = false;
        pending.clear();
        pendingPos = 0;
    }

    bool Start()
    {
        if (Curl().curl_multi_add_handle(multi, easy) != CURLM_OK)
            return false;
        running = true;
        return true;
    }

    // One round of work; waits for the network when nothing happened.
    void Pump(bool wait)
    {
        int active = 0;
        Curl().curl_multi_perform(multi, &active);
        int left = 0;
        // The result is copied out at once, since the message does not outlive the handle's
        // removal from the multi handle.
        while (CURLMsg* message = Curl().curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            {
                done = true;
                result = message->data.result;
            }
        // Does not wait when bytes are ready for Read. The wait ends after kPollMs at the latest,
        // so the calling loops get to check for a stop.
        if (!done && wait && pendingPos == pending.size())
            Curl().curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }

    // Takes the request off the multi handle; one cut short loses its
    // control connection (libcurl cannot tell where the server stands).
    void Finish()
    {
        if (!running)
            return;
        // Counts only connections newly made for this request; a reused control connection adds 0.
        // It is read before the next Prepare resets the handle.
        long connects = 0;
        if (Curl().curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0)
            logins += uint32_t(connects);
        Curl().curl_multi_remove_handle(multi, easy);
        running = false;
    }

    // Runs the request to its end; false on a failure or a stop.
    bool RunToEnd()
    {
        if (!Start())
            return false;
        // A stop leaves done false, so the function returns false whatever the transfer had
        // reached; Finish runs in either case.
        while (!done)
        {
            if (IsStopRequested(stop))
            {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            Pump(true);
        }
        Finish();
        return done && result == CURLE_OK;
    }

    long ResponseCode()
    {
        long code = 0;
        Curl().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    bool activeMode = false;
};

FtpConnection::FtpConnection(const FtpServerKey& key) : m_impl(std::make_unique<Impl>()), m_key(key)
{
    Impl& d = *m_impl;
    d.limits = GetFtpLimits();
    d.activeMode = key.active;
    d.user = WideToUtf8(key.user);
    d.password = WideToUtf8(key.password);
    const std::string host = WideToUtf8(key.host);
    // An early return leaves valid false, which the request methods test before they touch the
    // handles. User and password are checked like paths because they too are sent on command
    // lines.
    if (!IsPlainHost(host) || !IsSendableFtpPath(d.user) || !IsSendableFtpPath(d.password))
        return;
    d.base = "ftp://" + host + ":" + std::to_string(key.port) + "/";
    // Without the library the connection stays invalid: it fails as one
    // that cannot be made.
    if (!LoadCurlApi())
        return;
    d.multi = Curl().curl_multi_init();
    d.easy = Curl().curl_easy_init();
    d.valid = d.multi && d.easy;
}

FtpConnection::~FtpConnection()
{
    // The password is held twice: this is the copy in the key, and the one in Impl is handled by
    // its own destructor.
    WipeSecret(m_key.password);
}

uint32_t FtpConnection::GetLoginCount() const
{
    return m_impl->logins;
}

bool FtpConnection::Connect(IStopEnum* stop)
{
    Impl& d = *m_impl;
    if (!d.valid)
        return false;
    CloseRead();
    d.Prepare(std::string(), Impl::Sink::Discard, stop);
    // The login folder, with no listing: a login and nothing else.
    Curl().curl_easy_setopt(d.easy, CURLOPT_NOBODY, 1L);
    return d.RunToEnd();
}

bool FtpConnection::List(const std::string& path, std::string& text, bool& truncated,
                         IStopEnum* stop)
{
    Impl& d = *m_impl;
    text.clear();
    truncated = false;
    if (!d.valid || !IsSendableFtpPath(path))
        return false;
    CloseRead();
    // A URL that ends in '/' lists; for one item the item's path is listed.
    std::string target = path;
    if (!target.empty() && target.back() != '/')
        target += '/';
    d.Prepare(target, Impl::Sink::Listing, stop);
    d.listing = &text;
    const bool ok = d.RunToEnd();
    // The text belongs to the caller, so the pointer must not outlive this call.
    d.listing = nullptr;
    truncated = d.overflow;
    // Reaching the cap makes libcurl report a write error, yet the part that was read counts as an
    // answer unless a stop was asked for.
    return ok || (d.overflow && !IsStopRequested(stop));
}

bool FtpConnection::QuerySize(const std::string& path, uint64_t& size, IStopEnum* stop)
{
    Impl& d = *m_impl;
    if (!d.valid || !IsSendableFtpPath(path) || path.empty() || path.back() == '/')
        return false;
    CloseRead();
    d.Prepare(path, Impl::Sink::Discard, stop);
    Curl().curl_easy_setopt(d.easy, CURLOPT_NOBODY, 1L);
    if (!d.RunToEnd())
        return false;
    // libcurl gives -1 when the server named no size; the caller's size is then left as it was.
    curl_off_t length = -1;
    if (Curl().curl_easy_getinfo(d.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0)
        return false;
    size = uint64_t(length);
    return true;
}

bool FtpConnection::OpenRead(const std::string& path, uint64_t offset, IStopEnum* stop)
{
    Impl& d = *m_impl;
    CloseRead();
    // Comes after CloseRead, which may set the flag for the previous file.
    m_readFailed = false;
    if (!d.valid || !IsSendableFtpPath(path) || path.empty() || path.back() == '/')
        return false;
    d.Prepare(path, Impl::Sink::Reading, stop);
    // No SIZE before a retrieve from the start: the caller knows the size
    // from the listing and tells a short file by it. From an offset libcurl
    // needs it to send the REST.
    if (offset > 0)
        Curl().curl_easy_setopt(d.easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
    else
        Curl().curl_easy_setopt(d.easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    if (!d.Start())
        return false;
    // Set before waiting, because CloseRead does nothing without it and the failure paths below
    // rely on it.
    m_reading = true;
    // The server's answer to the retrieve: the first bytes, or the end.
    while (!d.done && d.pendingPos == d.pending.size())
    {
        if (IsStopRequested(stop))
        {
            CloseRead();
            return false;
        }
        d.Pump(true);
    }
    // An empty file ends with CURLE_OK and no bytes, and counts as opened. If bytes came before a
    // failure, the open also succeeds; Read hands them out and then reports the failure.
    if (d.done && d.result != CURLE_OK && d.pending.empty())
    {
        CloseRead();
        return false;
    }
    return true;
}

size_t FtpConnection::Read(BYTE* out, size_t size, IStopEnum* stop)
{
    Impl& d = *m_impl;
    size_t got = 0;
    while (m_reading && got < size)
    {
        // Waiting bytes go out before the end or a stop is looked at, so whatever arrived ahead of
        // a failure still reaches the caller.
        if (d.pendingPos < d.pending.size())
        {
            const size_t take = std::min(size - got, d.pending.size() - d.pendingPos);
            std::memcpy(out + got, d.pending.data() + d.pendingPos, take);
            d.pendingPos += take;
            got += take;
            continue;
        }
        d.pending.clear();
        d.pendingPos = 0;
        if (d.done)
        {
            if (d.result != CURLE_OK)
                m_readFailed = true;
            break;
        }
        if (IsStopRequested(stop))
        {
            m_readFailed = true;
            break;
        }
        // Progress polls this pointer, so it has to follow the stop given to the current call.
        d.stop = stop;
        if (d.paused)
        {
            // Cleared first, since resuming may call Take at once, which can add bytes or pause
            // again; the loop then looks at pending before it pumps.
            d.paused = false;
            Curl().curl_easy_pause(d.easy, CURLPAUSE_CONT);
            continue;
        }
        d.Pump(true);
    }
    return got;
}

void FtpConnection::CloseRead()
{
    Impl& d = *m_impl;
    if (!m_reading)
        return;
    // Only a transfer that ended by itself with an error counts as failed; one cut short by the
    // caller does not.
    if (d.done && d.result != CURLE_OK)
        m_readFailed = true;
    d.Finish();
    d.pending.clear();
    d.pending.shrink_to_fit();
    d.pendingPos = 0;
    d.sink = Impl::Sink::Discard;
    m_reading = false;
}

int FtpConnection::Command(const char* verb, const std::string& path, IStopEnum* stop)
{
    Impl& d = *m_impl;
    if (!d.valid || !IsSendableFtpPath(path) || path.empty())
        return 0;
    CloseRead();
    d.Prepare(std::string(), Impl::Sink::Discard, stop);
    Curl().curl_easy_setopt(d.easy, CURLOPT_NOBODY, 1L);
    // '*': a refusal is the answer, not a broken connection.
    const std::string command = std::string("*") + verb + " " + path;
    curl_slist* commands = Curl().curl_slist_append(nullptr, command.c_str());
    Curl().curl_easy_setopt(d.easy, CURLOPT_QUOTE, commands);
    const bool ok = d.RunToEnd();
    const long code = ok ? d.ResponseCode() : 0;
    // libcurl keeps only a pointer to the list, so the list must last through RunToEnd, and the
    // option is cleared before the list is freed.
    Curl().curl_easy_setopt(d.easy, CURLOPT_QUOTE, nullptr);
    Curl().curl_slist_free_all(commands);
    return int(code);
}

bool FtpConnection::StoreEmpty(const std::string& path, IStopEnum* stop)
{
    Impl& d = *m_impl;
    if (!d.valid || !IsSendableFtpPath(path) || path.empty() || path.back() == '/')
        return false;
    CloseRead();
    d.Prepare(path, Impl::Sink::Discard, stop);
    Curl().curl_easy_setopt(d.easy, CURLOPT_UPLOAD, 1L);
    Curl().curl_easy_setopt(d.easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(0));
    Curl().curl_easy_setopt(d.easy, CURLOPT_READFUNCTION, &Impl::ReadNothing);
    return d.RunToEnd();
}

bool FtpConnection::OpenWrite(const std::string& path, bool append, IStopEnum* stop)
{
    Impl& d = *m_impl;
    CloseRead();
    // Reads and writes share the one easy handle, so an unfinished upload is cut off before the
    // handle is set up again.
    CloseWrite(false, stop);
    if (!d.valid || !IsSendableFtpPath(path) || path.empty() || path.back() == '/')
        return false;
    d.Prepare(path, Impl::Sink::Discard, stop);
    Curl().curl_easy_setopt(d.easy, CURLOPT_UPLOAD, 1L);
    if (append)
        Curl().curl_easy_setopt(d.easy, CURLOPT_APPEND, 1L);
    Curl().curl_easy_setopt(d.easy, CURLOPT_READFUNCTION, &Impl::Feed);
    Curl().curl_easy_setopt(d.easy, CURLOPT_READDATA, m_impl.get());
    d.outgoing.clear();
    d.outgoingPos = 0;
    d.outgoingEnd = false;
    d.feedPaused = false;
    // This only queues the request. A refusal by the server shows later, as false from Write or
    // CloseWrite.
    if (!d.Start())
        return false;
    m_writing = true;
    return true;
}

bool FtpConnection::Write(const BYTE* bytes, size_t size, IStopEnum* stop)
{
    Impl& d = *m_impl;
    if (!m_writing || d.done)
        return false;
    if (d.outgoingPos == d.outgoing.size())
    {
        d.outgoing.clear();
        d.outgoingPos = 0;
    }
    d.outgoing.append(reinterpret_cast<const char*>(bytes), size);
    d.stop = stop;
    // Holds at most kHoldBack bytes the server has not taken yet.
    while (!d.done && d.outgoing.size() - d.outgoingPos >= kHoldBack)
    {
        if (IsStopRequested(stop))
            return false;
        d.ResumeFeed();
        d.Pump(true);
    }
    // A transfer that is done before CloseWrite has announced the end has failed.
    return !d.done;
}

bool FtpConnection::CloseWrite(bool complete, IStopEnum* stop)
{
    Impl& d = *m_impl;
    if (!m_writing)
        return false;
    m_writing = false;
    d.stop = stop;
    // Lets Feed answer 0 once outgoing is used up, which ends the file; without it the loop below
    // would pause for more bytes.
    d.outgoingEnd = true;
    while (complete && !d.done)
    {
        if (IsStopRequested(stop))
            break;
        d.ResumeFeed();
        d.Pump(true);
    }
    // Evaluated before Finish and the clearing of outgoing. A stop or a cut-off leaves done false,
    // so the file is not reported as stored.
    const bool stored = complete && d.done && d.result == CURLE_OK &&
                        d.outgoingPos == d.outgoing.size();
    d.Finish();
    d.outgoing.clear();
    d.outgoing.shrink_to_fit();
    d.outgoingPos = 0;
    return stored;
}
