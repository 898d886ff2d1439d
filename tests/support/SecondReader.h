// Shows that more than one thread reads a set of files. On a busy machine
// one thread could take every file before another runs: while armed, the
// first thread to open one waits (a minute at most, a guard against a hang)
// until a second thread has opened one too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

class SecondReader
{
public:
    // Forgets the readers seen so far; with wait, the next first reader
    // waits for a second one.
    void Arm(bool wait = true)
    {
        std::lock_guard lock(m_cs);
        m_readers.clear();
        m_await = wait;
    }

    // Called by the thread that opens one of the files.
    void Opened()
    {
        std::unique_lock lock(m_cs);
        m_readers.insert(std::this_thread::get_id());
        m_second.notify_all();
        if (m_await && m_readers.size() == 1)
        {
            m_await = false;
            m_second.wait_for(lock, std::chrono::seconds(60), [&] { return m_readers.size() > 1; });
        }
    }

    size_t Readers()
    {
        std::lock_guard lock(m_cs);
        return m_readers.size();
    }

private:
    std::mutex m_cs;
    std::condition_variable m_second;
    std::set<std::thread::id> m_readers;
    bool m_await = false;
};
