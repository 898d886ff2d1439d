// The filter host: the helper process ("varkel-filter-host", beside the
// program) in which the filters of outside formats whose libraries cannot
// be made safe from outside (PDF, DjVu) do their work, so that a document
// that crashes, hangs or floods such a library costs that document only.
//
// The host starts on first use and serves every later document, one at a
// time; a host that died is started again for the next document (at most
// once per document). Each document gets limits: CPU time and address space
// in the host (the kernel ends a host past them), and wall-clock time here
// (the host is killed when it keeps the program waiting longer). A document
// whose host did not finish counts as read with no text beyond what it had
// delivered, and the log gets one line naming the document and the reason.
// When the host program cannot be started at all, IsAvailable says so (with
// one log line) and the filters read their documents as plain bytes.
//
// A local file goes to the host as an open descriptor; anything else (an
// archive item, a file of an FTP server or an SMB share) as its bytes
// through the channel, never through a temporary file.
#pragma once

#include "base/Types.h"
#include "platform/HelperProcess.h"
#include "platform/MessageChannel.h"
#include "sources/filters/FilterHostProtocol.h"

#include <atomic>
#include <mutex>
#include <string>

class DataStreamI;

struct FilterHostLimits
{
    uint32_t cpuSeconds = 30;
    uint64_t addressSpaceBytes = uint64_t(1) << 30;
    uint32_t wallSeconds = 60;
};

// What the host's filter does to the program's side while it runs: the
// calls of its processor (or the text of ReadText) and its stop question.
class FilterHostCalls
{
public:
    virtual void SetCharset(const WString& charset) = 0;
    virtual bool ProcessData(BYTE* bytes, uint32_t length) = 0;
    virtual bool ProcessName() = 0;
    virtual bool IsStopRequested() = 0;
    virtual void AppendText(const char* bytes, size_t length) = 0;

protected:
    ~FilterHostCalls() = default;
};

struct FilterHostResult
{
    // False: the host did not finish the document (logged); nothing more
    // comes of it.
    bool finished = false;
    // What the filter returned, and its charset afterwards.
    bool result = false;
    WString charset;
};

class FilterHost
{
public:
    static FilterHost& GetInstance();

    // New limits (and a new program path) take effect with the next host
    // started: the running one is stopped.
    void SetLimits(const FilterHostLimits& limits);
    FilterHostLimits GetLimits();
    void SetProgramPath(const std::string& path);
    std::string GetProgramPath();

    // Whether documents can go to the host: its program starts (tried once,
    // on the first call, which starts the host).
    bool IsAvailable();
    // Runs the request's filter on the open stream's document and passes
    // the filter's calls on to calls. With readsBeside, and a local file,
    // the files of the document's folder the filter asks for by name are
    // opened here and handed to the host.
    FilterHostResult Run(filterhost::Request request, DataStreamI* stream, bool readsBeside,
                         FilterHostCalls& calls);

    // Ends the host; the next document starts another.
    void Stop();
    // The running host's process id, -1 when none. Never waits: a
    // processor may ask while the host runs its document.
    int GetHelperPid() const { return m_nPid.load(); }

private:
    FilterHost();

    // Starts a host and waits for its greeting; the reason when it failed.
    bool StartHelper(WString& reason, int& error);
    // Ends the host and says how it ended, for the log line.
    WString EndHelper();
    // The document's way to the host, its request sent and taken; false
    // with the reason.
    bool SendRequest(const filterhost::Request& request, DataStreamI* stream, int64_t& budgetMs,
                     WString& reason);
    bool SendBytes(DataStreamI* stream);
    // The next message within the budget, which shrinks by the wait.
    ChannelWait Receive(ChannelMessage& message, int64_t& budgetMs);
    void LogNoText(const filterhost::Request& request, const WString& reason);
    // Puts a line the host logged into the program's log.
    static void RelayLog(const ChannelMessage& message);

    std::mutex m_lock; // one document at a time: the host is one process
    FilterHostLimits m_limits;
    std::string m_strProgram;
    // Why no helper may be run (no program), and why one was passed over.
    std::string m_strRefusal;
    std::string m_strNote;
    bool m_bTried = false;
    bool m_bAvailable = false;
    HelperProcess m_helper;
    MessageChannel m_channel;
    std::atomic<int> m_nPid{-1};
};
