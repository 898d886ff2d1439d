// The request thread of the usage report: one libcurl transfer per report,
// run on a thread of its own so that a slow or stalled server never holds
// the window, and aborted at exit.
#include "app/core/UsageReport.h"

#include "platform/Utf8.h"
#include "sources/ftp/CurlLibrary.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace
{

constexpr long kTimeoutMs = 10000;
constexpr long kMaxRedirects = 5;
constexpr size_t kMaxBody = 64 * 1024;

class UsageRequests
{
public:
    static UsageRequests& GetInstance()
    {
        static UsageRequests requests;
        return requests;
    }

    ~UsageRequests() { Stop(); }

    bool Start(std::string address)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_abort = false;
        ++m_running;
        // The library is loaded on the request's thread too: the first
        // load takes tens of milliseconds the window's thread would wait.
        m_threads.emplace_back([this, address = std::move(address)] {
            if (const CurlApi* api = LoadCurlApi())
                Run(*api, address);
            std::lock_guard<std::mutex> done(m_lock);
            --m_running;
            m_done.notify_all();
        });
        return true;
    }

    bool Wait(int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_done.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                               [this] { return m_running == 0; });
    }

    void Stop()
    {
        std::list<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_abort = true;
            threads.swap(m_threads);
        }
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }

private:
    static size_t Discard(char*, size_t size, size_t count, void* data)
    {
        size_t& received = *static_cast<size_t*>(data);
        received += size * count;
        // A body without end is cut off: the answer is never read anyway.
        return received > kMaxBody ? 0 : size * count;
    }

    void Run(const CurlApi& api, const std::string& address)
    {
        if (CURL* easy = api.curl_easy_init())
        {
            size_t received = 0;
            api.curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
            api.curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            api.curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            api.curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            api.curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            api.curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            api.curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
            api.curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kTimeoutMs);
            api.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &UsageRequests::Discard);
            api.curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
            if (CURLM* multi = api.curl_multi_init())
            {
                api.curl_multi_add_handle(multi, easy);
                // Short polls, so that an exit never waits for the server.
                for (int running = 1; running && !m_abort;)
                {
                    if (api.curl_multi_perform(multi, &running) != CURLM_OK)
                        break;
                    if (running)
                        api.curl_multi_poll(multi, nullptr, 0, 50, nullptr);
                }
                api.curl_multi_remove_handle(multi, easy);
                api.curl_multi_cleanup(multi);
            }
            api.curl_easy_cleanup(easy);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_done;
    std::list<std::thread> m_threads;
    std::atomic<bool> m_abort{false};
    int m_running = 0;
};

} // namespace

bool HttpGetRequest::Get(const WString& address)
{
    return UsageRequests::GetInstance().Start(WideToUtf8(address));
}

bool WaitForUsageReports(int timeoutMs)
{
    return UsageRequests::GetInstance().Wait(timeoutMs);
}

void StopUsageReports()
{
    UsageRequests::GetInstance().Stop();
}
