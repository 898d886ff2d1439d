/*
 * Runs a document's filter in a helper process and replays the filter's calls in the program. Run
 * sends the request, then turns each message from the host into a call on the caller's object,
 * with an answer where the host waits for one, until kDone or a failure. SendRequest starts or
 * restarts the host through StartHelper when needed, and EndHelper closes it and words the reason
 * for the log. The private steps take no lock: they rely on the caller holding m_lock.
 */
#include "sources/filters/FilterHost.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/streams/DataStreamI.h"
#include "platform/FileAccess.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

using namespace filterhost;

namespace
{
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pieces a document sent whole travels in.
constexpr size_t kBytesPiece = 1u << 20;

WString Ascii(const char* text)
{
    return Utf8ToWide(text);
}

// The folder of a local file, for filters that read files beside it.
FileHandle OpenFolderOf(const WString& fullName)
{
    // "/docs/a.djvu" gives "/docs" and "/a.djvu" gives "/"; a name without a slash gives an
    // invalid handle, and Run then tells the host there is no folder.
    const size_t slash = fullName.rfind(u'/');
    if (slash == WString::npos)
        return FileHandle();
    const std::string folder = WideToUtf8(slash == 0 ? WString(u"/") : fullName.substr(0, slash));
    return FileHandle(OpenFolder(folder));
}
} // namespace

FilterHost& FilterHost::GetInstance()
{
    // Never destroyed: a walk may still use it while the process ends; the
    // host ends by itself when its channel closes with the process.
    static FilterHost* const host = new FilterHost;
    return *host;
}

FilterHost::FilterHost()
{
    // The installed helper when nobody else may change it or its folders,
    // else the one beside the program when that is trusted, else none.
    HelperFile helper = FindHelperFile(kProgramName);
    m_strProgram = std::move(helper.path);
    m_strRefusal = std::move(helper.refusal);
    m_strNote = std::move(helper.note);
}

void FilterHost::SetLimits(const FilterHostLimits& limits)
{
    std::lock_guard lock(m_lock);
    // The address-space limit is a start option of the host, so a running one would keep the old
    // value. The next SendRequest finds the channel closed and starts a new host.
    EndHelper();
    m_limits = limits;
}

FilterHostLimits FilterHost::GetLimits()
{
    std::lock_guard lock(m_lock);
    return m_limits;
}

void FilterHost::SetProgramPath(const std::string& path)
{
    std::lock_guard lock(m_lock);
    EndHelper();
    m_strProgram = path;
    // What was found out about the old program no longer holds; clearing m_bTried makes the next
    // IsAvailable try the new path.
    m_strRefusal.clear();
    m_strNote.clear();
    m_bTried = false;
    m_bAvailable = false;
}

std::string FilterHost::GetProgramPath()
{
    std::lock_guard lock(m_lock);
    return m_strProgram;
}

void FilterHost::Stop()
{
    std::lock_guard lock(m_lock);
    EndHelper();
}

bool FilterHost::IsAvailable()
{
    std::lock_guard lock(m_lock);
    if (m_bTried)
        return m_bAvailable;
    m_bTried = true;
    if (!m_strNote.empty())
        LogLine(u"Filter host: " + Utf8ToWide(m_strNote), LOG_ERROR);
    WString reason;
    int error = 0;
    m_bAvailable = StartHelper(reason, error);
    if (!m_bAvailable)
        LogLine(u"Filter host not started (" + reason + u"): " + Utf8ToWide(m_strProgram) +
                    u"; its documents are read as plain bytes",
                LOG_ERROR);
    return m_bAvailable;
}

bool FilterHost::StartHelper(WString& reason, int& error)
{
    EndHelper();
    // Looked at again right before it runs: a program anybody else could
    // change or plant would run their code as the user.
    const size_t slash = m_strProgram.rfind('/');
    const std::string refusal =
        m_strProgram.empty()
            ? m_strRefusal
            : GetCodeFileRefusal(m_strProgram, slash == std::string::npos
                                                   ? std::string()
                                                   : m_strProgram.substr(0, slash));
    if (!refusal.empty())
    {
        reason = Utf8ToWide(refusal);
        error = EACCES;
        return false;
    }
    FileHandle ours;
    const std::vector<std::string> args = {kServeOption, kAddressSpaceOption,
                                           std::to_string(m_limits.addressSpaceBytes)};
    if (!m_helper.Start(m_strProgram, args, ours, error))
    {
        reason = Ascii(std::strerror(error));
        return false;
    }
    // The channel takes over the descriptor. The process id is published before the greeting, and
    // the failure branches below reset it through EndHelper.
    m_channel = MessageChannel(ours.Release());
    m_nPid = m_helper.GetPid();
    ChannelMessage hello;
    // The greeting has an allowance of its own, so a restart in SendRequest does not use up the
    // document's budget.
    int64_t budget = int64_t(m_limits.wallSeconds) * 1000;
    const ChannelWait wait = Receive(hello, budget);
    if (wait == ChannelWait::Message && hello.type == kHello && hello.body.size() == 4 &&
        LoadLE32(hello.body.data()) == kProtocolVersion)
        return true;
    if (wait == ChannelWait::Message)
    {
        EndHelper();
        reason = u"not a host of this program";
    }
    else if (wait == ChannelWait::TimedOut)
    {
        EndHelper();
        reason = u"no greeting within " + UIntToStr(m_limits.wallSeconds) + u" s";
    }
    else
        reason = EndHelper();
    return false;
}

WString FilterHost::EndHelper()
{
    m_channel.Close();
    m_nPid = -1;
    if (!m_helper.IsStarted())
        return u"no host";
    const HelperEnding how = m_helper.Stop();
    // The host's own code for exhausted address space must be tested before the general exit code,
    // or the log would show only a number. With the default limit, 1 << 30 shifted right by 20
    // reads as 1024 MiB.
    if (how.exited && how.code == kExitOutOfMemory)
        return u"address-space limit of " + UInt64ToStr(m_limits.addressSpaceBytes >> 20) +
               u" MiB";
    if (how.exited)
        return u"the host ended with exit code " + IntToStr(how.code);
    if (how.signal == SIGXCPU)
        return u"CPU time limit of " + UIntToStr(m_limits.cpuSeconds) + u" s";
    if (how.signal == SIGKILL)
        return u"the host was killed";
    if (how.signal != 0)
        return u"the host crashed (signal " + IntToStr(how.signal) + u", " +
               Ascii(strsignal(how.signal)) + u")";
    return u"the host ended";
}

ChannelWait FilterHost::Receive(ChannelMessage& message, int64_t& budgetMs)
{
    const int64_t start = NowMs();
    // The budget may already be below zero, so it is clamped to what an int timeout can hold. With
    // 60000 ms left and a wait of 1500 ms, 58500 remain for the next call. Time spent between
    // calls, as in the processor, is not charged.
    const ChannelWait wait =
        m_channel.Receive(message, int(std::max<int64_t>(0, std::min<int64_t>(budgetMs, INT32_MAX))));
    budgetMs -= NowMs() - start;
    return wait;
}

bool FilterHost::SendBytes(DataStreamI* stream)
{
    stream->Seek(0, 0);
    std::vector<char> piece(kBytesPiece);
    // A read of 0 ends the loop, so an empty document sends kEnd alone. If each read fills the
    // buffer, 2.5 MiB travels as pieces of 1, 1 and 0.5 MiB.
    while (const size_t n = stream->Read(piece.data(), 1, piece.size()))
        if (!m_channel.Send(kBytes, std::string_view(piece.data(), n)))
            return false;
    return m_channel.Send(kEnd, {});
}

bool FilterHost::SendRequest(const Request& request, DataStreamI* stream, int64_t& budgetMs,
                             WString& reason)
{
    const int local = stream->GetLocalFile();
    const std::string body = EncodeRequest(request);

    // A host found ended (or ending before it took the document) is
    // started again, once for this document.
    bool restarted = false;
    // Runs at most twice: a second turn comes only when the channel closed before kAccepted and no
    // restart was made yet. The document's bytes go out after the loop, so a second turn has only
    // the request to repeat.
    for (;;)
    {
        HelperEnding how;
        if (!m_channel.IsOpen() || m_helper.HasEnded(how))
        {
            if (restarted)
            {
                reason = u"the host could not be started again";
                return false;
            }
            restarted = true;
            int error = 0;
            if (!StartHelper(reason, error))
                return false;
        }
        const bool sent =
            local < 0 ? m_channel.Send(kRequest, body) : m_channel.Send(kRequest, body, {local});
        ChannelMessage reply;
        // A failed send counts as a closed channel and so gets the same single restart.
        ChannelWait wait = sent ? Receive(reply, budgetMs) : ChannelWait::Closed;
        // Lines the host logged since its last document come first.
        while (wait == ChannelWait::Message && reply.type == kLog)
        {
            RelayLog(reply);
            wait = Receive(reply, budgetMs);
        }
        if (wait == ChannelWait::Message && reply.type == kAccepted)
            break;
        if (wait == ChannelWait::Closed && !restarted)
        {
            EndHelper();
            continue;
        }
        if (wait == ChannelWait::TimedOut)
        {
            EndHelper();
            reason = u"time limit of " + UIntToStr(m_limits.wallSeconds) + u" s";
        }
        else if (wait == ChannelWait::Closed)
            reason = EndHelper();
        else
        {
            EndHelper();
            reason = u"the host answered out of turn";
        }
        return false;
    }
    // The bytes wait for kAccepted. A host that dies from here on is not replaced: the document is
    // given up, with the host's ending as the reason.
    if (request.source == Source::Bytes && !SendBytes(stream))
    {
        reason = EndHelper();
        return false;
    }
    return true;
}

void FilterHost::RelayLog(const ChannelMessage& message)
{
    WString text;
    // The level takes the first 4 bytes and the text the rest, so 14 bytes carry 5 characters. A
    // body that does not fit this is dropped.
    if (message.body.size() >= 4 && DecodeText(std::string_view(message.body).substr(4), text))
        LogLine(text, int(LoadLE32(message.body.data())));
}

void FilterHost::LogNoText(const Request& request, const WString& reason)
{
    LogLine(request.filter + u": no text (" + reason + u"): " + request.fullName, LOG_ERROR);
}

FilterHostResult FilterHost::Run(Request request, DataStreamI* stream, bool readsBeside,
                                 FilterHostCalls& calls)
{
    // Held until the document is done, also while calls runs. The mutex is not recursive, so the
    // caller's object must not call a method here that locks it, such as Stop or GetLimits;
    // GetHelperPid takes no lock.
    std::lock_guard lock(m_lock);
    FilterHostResult result;
    int64_t budget = int64_t(m_limits.wallSeconds) * 1000;
    // The CPU limit travels with each request, while the address space was fixed when the host
    // started.
    request.cpuSeconds = m_limits.cpuSeconds;
    request.source = stream->GetLocalFile() >= 0 ? Source::Descriptor : Source::Bytes;
    // The folder stays here: the host asks for the files it needs by name.
    FileHandle folder;
    if (request.source == Source::Descriptor && readsBeside)
        folder = OpenFolderOf(stream->GetFullName());
    request.hasFolder = folder.IsValid();
    WString reason;
    if (!SendRequest(request, stream, budget, reason))
    {
        LogNoText(request, reason);
        return result;
    }
    std::vector<BYTE> data;
    for (;;)
    {
        ChannelMessage m;
        const ChannelWait wait = Receive(m, budget);
        if (wait == ChannelWait::TimedOut)
        {
            EndHelper();
            LogNoText(request, u"time limit of " + UIntToStr(m_limits.wallSeconds) + u" s");
            return result;
        }
        if (wait != ChannelWait::Message)
        {
            // Damage is a reason in itself; a closed channel is explained by how the host ended.
            // EndHelper runs in both cases, so the next document starts with a new host.
            reason = wait == ChannelWait::Damaged ? u"the host sent a damaged message" : u"";
            const WString ending = EndHelper();
            LogNoText(request, reason.empty() ? ending : reason);
            return result;
        }
        // Set by the cases whose sender waits, so that the send below the switch gives one answer.
        // Calls without a result, such as SetCharset, leave it false and send nothing.
        bool answered = false;
        bool answer = false;
        WString text;
        switch (m.type)
        {
        case kLog:
            RelayLog(m);
            break;
        case kCharset:
            if (DecodeText(m.body, text))
                calls.SetCharset(text);
            break;
        case kData:
            // The processor may change the block in place: it gets its own.
            data.assign(m.body.begin(), m.body.end());
            answer = calls.ProcessData(data.data(), uint32_t(data.size()));
            answered = true;
            break;
        case kName:
            answer = calls.ProcessName();
            answered = true;
            break;
        case kAskStop:
            answer = calls.IsStopRequested();
            answered = true;
            break;
        case kText:
            calls.AppendText(m.body.data(), m.body.size());
            break;
        case kComponent:
        {
            FileHandle file;
            // No folder, a refused name and a failed open all lead to answer 0, so the host is not
            // left waiting. This answer may carry the open file, so it is sent here and the shared
            // one is skipped.
            if (folder.IsValid() && IsDocumentFileName(m.body))
                file.Reset(OpenFileForRead(PathRef(folder.Get(), m.body), false));
            const bool given = file.IsValid()
                                   ? m_channel.Send(kAnswer, std::string(1, '\1'), {file.Get()})
                                   : m_channel.Send(kAnswer, std::string(1, '\0'));
            if (!given)
            {
                LogNoText(request, EndHelper());
                return result;
            }
            continue;
        }
        case kDone:
            // One result byte, then 2 bytes for each charset character: "utf-8" makes 11 bytes in
            // all. A body that does not fit falls through and is treated like an unknown message,
            // with finished still false.
            if (m.body.size() >= 1 && DecodeText(std::string_view(m.body).substr(1), text))
            {
                result.finished = true;
                result.result = m.body[0] != 0;
                result.charset = std::move(text);
                return result;
            }
            [[fallthrough]];
        default:
            EndHelper();
            LogNoText(request, u"the host answered out of turn");
            return result;
        }
        if (answered && !m_channel.Send(kAnswer, std::string(1, answer ? '\1' : '\0')))
        {
            LogNoText(request, EndHelper());
            return result;
        }
    }
}
