// A shared library opened the first time one of its functions is needed
// rather than when the program starts, so that a start pays only for what
// it uses. Loading happens once; a test may name another folder to load from
// (an empty one stands for a missing library) before that.
#pragma once

#include <mutex>
#include <string>

class FirstUseLibrary
{
public:
    // False once the library was asked for.
    bool SetFolder(const std::string& folder)
    {
        std::lock_guard lock(m_lock);
        if (m_asked)
            return false;
        m_folder = folder;
        return true;
    }

    // The answer of load (the table of entry points, or null), made by the
    // first call and kept for the life of the process. load may call
    // Open.
    template <typename Api, typename Load> const Api* Get(Load&& load)
    {
        std::call_once(m_once,
                       [&]
                       {
                           std::lock_guard lock(m_lock);
                           m_asked = true;
                           m_api = load();
                       });
        return static_cast<const Api*>(m_api);
    }

    // Opens file (from the folder set, else found the usual way), kept for
    // the rest of the process; null with why set when it cannot be loaded.
    void* Open(const std::string& file, std::string& why) const;

private:
    std::mutex m_lock;
    std::once_flag m_once;
    bool m_asked = false;
    std::string m_folder;
    const void* m_api = nullptr;
};
