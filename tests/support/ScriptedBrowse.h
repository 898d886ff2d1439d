// The browse levels of the network scripted for a test: NetBIOS browsing (the
// network's workgroups, a workgroup's servers) does not exist on loopback, so
// a test says what those listings answer. Installed while the object lives.
//
// Only listings of 127.0.0.1 and ::1 go on to the real SMB layer; every
// other listing gets its scripted answer, or EHOSTUNREACH when it has none,
// so no listing ever asks the network for a name. (Item and file calls are
// not scripted: tests make them on loopback addresses only.)
//
//     ScriptedBrowse browse;
//     browse.Answer("smb://", {ScriptedBrowse::Entry(SmbEntryKind::Workgroup, "WG")});
//     browse.Answer("smb://WG", {ScriptedBrowse::Entry(SmbEntryKind::Server, "127.0.0.1:445")});
#pragma once

#include "platform/SmbClient.h"

#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ScriptedBrowse : public SmbBrowseLayer
{
public:
    // What a listing answers: 0 with entries, or an errno.
    using Responder = std::function<int(std::vector<SmbEntry>& entries)>;

    ScriptedBrowse() { SetSmbBrowseLayer(this); }
    ~ScriptedBrowse() override { SetSmbBrowseLayer(nullptr); }
    ScriptedBrowse(const ScriptedBrowse&) = delete;
    ScriptedBrowse& operator=(const ScriptedBrowse&) = delete;

    static SmbEntry Entry(SmbEntryKind kind, const std::string& name)
    {
        SmbEntry e;
        e.kind = kind;
        e.name = name;
        return e;
    }

    void Answer(const std::string& address, std::vector<SmbEntry> entries)
    {
        Script(address,
               [entries](std::vector<SmbEntry>& out)
               {
                   out = entries;
                   return 0;
               });
    }
    void Fail(const std::string& address, int error)
    {
        Script(address, [error](std::vector<SmbEntry>&) { return error; });
    }
    void Script(const std::string& address, Responder responder)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_scripts[Key(address)] = std::move(responder);
    }

    // How often an address was listed through the script.
    int Count(const std::string& address) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_counts.find(Key(address));
        return it == m_counts.end() ? 0 : it->second;
    }

    bool List(const std::string& address, std::vector<SmbEntry>& entries, int& error) override
    {
        const std::string key = Key(address);
        Responder script;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            const auto it = m_scripts.find(key);
            if (it == m_scripts.end())
            {
                if (IsLoopback(key))
                    return false;
                error = EHOSTUNREACH;
                return true;
            }
            script = it->second;
            ++m_counts[key];
        }
        error = script(entries);
        return true;
    }

private:
    // Trailing separators do not matter, and the scheme is "smb://".
    static std::string Key(std::string address)
    {
        while (address.size() > 6 && address.back() == '/')
            address.pop_back();
        return address;
    }

    static bool IsLoopback(const std::string& key)
    {
        for (const char* host : {"smb://127.0.0.1", "smb://[::1]"})
        {
            const std::string h = host;
            if (key.compare(0, h.size(), h) == 0 &&
                (key.size() == h.size() || key[h.size()] == ':' || key[h.size()] == '/'))
                return true;
        }
        return false;
    }

    mutable std::mutex m_lock;
    std::map<std::string, Responder> m_scripts;
    std::map<std::string, int> m_counts;
};
