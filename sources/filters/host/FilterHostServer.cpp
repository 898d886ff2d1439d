/*
 * Runs the host's side of a message channel: Serve greets the program, then takes one request
 * after another, and HandleRequest gathers the input, runs a clone of the named filter over it and
 * ends with a kDone message. While the filter works, its processor calls, stop questions and log
 * lines go out through Send, and Ask waits for the program's one-byte answer, so the two sides
 * take turns. A failed send or a malformed answer sets m_bGone, which stays set, makes later sends
 * and questions fail and ends the service.
 */
#include "sources/filters/host/FilterHostServer.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "kestrin/core/QuietProcessor.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/streams/DataStreamMem.h"
#include "platform/Utf8.h"
#include "sources/filters/host/DescriptorStream.h"
#include "sources/filters/host/FilterDjvu.h"
#include "sources/filters/host/FilterPdf.h"

#include <memory>
#include <new>

using namespace filterhost;

namespace
{
constexpr WChar kLogPublisher[] = u"Host";

// The filter's processor: each call that matters to the program's
// processor goes to it (the program makes the resource's other calls
// itself).
class ForwardingProcessor final : public QuietProcessor
{
public:
    explicit ForwardingProcessor(FilterHostServer& server) : m_server(server) {}

    void SetCharset(const WString& charset) override
    {
        // The qualified name runs the base version; an unqualified call would recurse into this
        // override.
        IResourceProcessor::SetCharset(charset);
        m_server.Send(kCharset, EncodeText(charset));
    }
    bool NeedsContent() override { return true; }
    bool ProcessData(BYTE* bytes, uint32_t length) override
    {
        // Blocks until the program has answered; a lost channel gives false too, just like a
        // refusal.
        return m_server.Ask(kData, std::string_view(reinterpret_cast<const char*>(bytes), length));
    }
    bool ProcessName(BYTE*, uint32_t) override { return m_server.Ask(kName, {}); }

private:
    FilterHostServer& m_server;
};

// The filter's stop question, asked of the program.
class ForwardingStop final : public IStopEnum
{
public:
    explicit ForwardingStop(FilterHostServer& server) : m_server(server) {}
    // A yes is kept in m_bStopped, so no further question crosses the channel after it; after a
    // no, the next call asks again.
    bool IsStopRequested() override { return m_bStopped || (m_bStopped = m_server.Ask(kAskStop, {})); }
    void RequestStop() override { m_bStopped = true; }

private:
    FilterHostServer& m_server;
    bool m_bStopped = false;
};

// The host's log lines, to the program's log.
class ForwardingLog final : public ILogPublisher
{
public:
    explicit ForwardingLog(FilterHostServer& server) : m_server(server) {}
    void Publish(const WString& line, int level) override
    {
        // The level takes the first four bytes of the body, and the encoded line follows.
        std::string body(4, '\0');
        StoreLE32(body.data(), uint32_t(level));
        m_server.Send(kLog, body + EncodeText(line));
    }

private:
    FilterHostServer& m_server;
};
} // namespace

FilterHostServer::FilterHostServer(int channel) : m_channel(channel) {}

FilterHostServer::~FilterHostServer()
{
    LogManager::GetInstance().RemovePublisher(kLogPublisher);
}

void FilterHostServer::AddFilter(FilterI* prototype)
{
    WString name;
    prototype->GetName(name);
    // Keeps the bare pointer, so the prototype must outlive its use here; a second one of the same
    // name replaces the first.
    m_filters[name] = prototype;
}

bool FilterHostServer::Send(uint32_t type, std::string_view body)
{
    if (!m_bGone && !m_channel.Send(type, body))
        m_bGone = true;
    return !m_bGone;
}

bool FilterHostServer::ReceiveAnswer(ChannelMessage& answer)
{
    if (m_bGone)
        return false;
    // Anything but a kAnswer with a one-byte body means the two sides are out of step. A later
    // answer could then be matched to the wrong question, so the channel is given up.
    if (m_channel.Receive(answer, -1) != ChannelWait::Message || answer.type != kAnswer ||
        answer.body.size() != 1)
    {
        m_bGone = true;
        return false;
    }
    return true;
}

bool FilterHostServer::Ask(uint32_t type, std::string_view body)
{
    ChannelMessage answer;
    return Send(type, body) && ReceiveAnswer(answer) && answer.body[0] != 0;
}

int FilterHostServer::AskForComponent(const std::string& name)
{
    ChannelMessage answer;
    // A yes must bring exactly one descriptor; a no, or another count, gives -1 but leaves the
    // channel in use. On success the caller owns the descriptor.
    if (!Send(kComponent, name) || !ReceiveAnswer(answer) || answer.body[0] == 0 ||
        answer.descriptors.size() != 1)
        return -1;
    return answer.descriptors[0].Release();
}

int FilterHostServer::Serve(const HelperConfinementReport& confinement)
{
    ForwardingLog log(*this);
    std::string version(4, '\0');
    StoreLE32(version.data(), kProtocolVersion);
    // Sent before the log publisher is added, so that no log line can precede the greeting.
    if (!Send(kHello, version))
        return 1;
    LogManager::GetInstance().AddPublisher(kLogPublisher, &log);
    if (!confinement.filtered)
        LogLine(u"Filter host: the system refused part of its confinement (" +
                    Utf8ToWide(confinement.refused) + u")",
                LOG_ERROR);
    else if (!confinement.viewCut)
        LogLine(u"Filter host: confined by its system-call filter alone; the file system stays in "
                u"view (" +
                    Utf8ToWide(confinement.refused) + u")",
                LOG_INFO);
    for (;;)
    {
        ChannelMessage message;
        const ChannelWait wait = m_channel.Receive(message, -1);
        // A channel closed between requests is the normal end, with status 0; closed in the middle
        // of one, HandleRequest fails and the status is 1.
        if (wait == ChannelWait::Closed)
            break;
        if (wait != ChannelWait::Message || message.type != kRequest || !HandleRequest(message))
        {
            // The publisher points at the local log, so it has to go before this frame does.
            LogManager::GetInstance().RemovePublisher(kLogPublisher);
            return 1;
        }
    }
    LogManager::GetInstance().RemovePublisher(kLogPublisher);
    return 0;
}

bool FilterHostServer::HandleRequest(ChannelMessage& message)
{
    Request request;
    if (!DecodeRequest(message.body, request))
        return false;
    const auto found = m_filters.find(request.filter);
    const bool byDescriptor = request.source == Source::Descriptor;
    // The flag serves as a count: a descriptor request must carry exactly 1 descriptor, one sent
    // as bytes 0.
    if (found == m_filters.end() || message.descriptors.size() != size_t(byDescriptor))
        return false;
    if (!Send(kAccepted, {}))
        return false;

    std::string bytes;
    if (!byDescriptor)
    {
        for (;;)
        {
            ChannelMessage piece;
            if (m_channel.Receive(piece, -1) != ChannelWait::Message)
                return false;
            if (piece.type == kEnd)
                break;
            // Keeps the total within the 32-bit length SetMemory takes: with 4294967290 bytes
            // held, a piece of 5 still fits and one of 6 fails the request.
            if (piece.type != kBytes || bytes.size() + piece.body.size() > UINT32_MAX)
                return false;
            bytes += piece.body;
        }
    }
    // Set once the input has arrived, so receiving it does not use up the allowance; 0 sets no
    // limit here.
    if (request.cpuSeconds > 0)
        LimitCpuTimeFromNow(request.cpuSeconds);

    std::unique_ptr<DataStreamI> stream;
    if (byDescriptor)
        stream = std::make_unique<DescriptorStream>(message.descriptors[0].Get(), request.size);
    else
    {
        auto memory = std::make_unique<DataStreamMem>();
        // The stream is given a pointer into bytes, which is declared before it and so outlives
        // it.
        memory->SetMemory(reinterpret_cast<BYTE*>(bytes.data()), uint32_t(bytes.size()));
        stream = std::move(memory);
    }
    stream->SetFullName(request.fullName);
    stream->SetName(request.name);

    std::unique_ptr<FilterI> filter(found->second->Clone());
    ForwardingStop stop(*this);
    filter->SetStopEnum(&stop);
    filter->SetDefaultCharset(request.defaultCharset);
    filter->SetProcessFileNames(request.processNames);
    if (auto* pdf = dynamic_cast<FilterPdf*>(filter.get()))
        pdf->SetReadsThroughStream(true);
    if (auto* djvu = dynamic_cast<FilterDjvu*>(filter.get()))
    {
        FilterDjvu::ComponentOpener opener;
        if (request.hasFolder)
            opener = [this](const std::string& name) { return AskForComponent(name); };
        // Set even when empty: otherwise the filter would fall back to opening the folder of the
        // stream's local file itself.
        djvu->SetComponentOpener(std::move(opener));
    }

    bool result = false;
    if (request.operation == Operation::Process)
    {
        ForwardingProcessor processor(*this);
        result = filter->Process(&processor, stream.get());
    }
    else
    {
        std::string text(request.room, '\0');
        uint32_t size = request.room;
        result = filter->ReadText(reinterpret_cast<BYTE*>(text.data()), size, stream.get());
        // Sends the text in pieces of half the body limit, the last one shorter: text of three
        // quarters of the limit goes out as a half and a quarter.
        for (size_t at = 0; at < size && !m_bGone; at += MessageChannel::kDefaultBodyLimit / 2)
            Send(kText, std::string_view(text).substr(at, std::min<size_t>(
                                                              size - at,
                                                              MessageChannel::kDefaultBodyLimit / 2)));
    }
    // The filter sees a lost channel only as a false answer, so the flag is checked here before
    // reporting a result.
    if (m_bGone)
        return false;
    std::string done(1, result ? '\1' : '\0');
    return Send(kDone, done + EncodeText(filter->GetCharset()));
}
