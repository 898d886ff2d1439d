// The process's current folder and a stack of saved ones. The first entry is
// the folder the process started in, recorded when the manager is built (the
// settings build it on their first use), so relative paths given at start
// can still be resolved after something changed the current folder.
#pragma once

#include "platform/WinTypes.h"

#include <mutex>
#include <vector>

class DirectoryManager
{
public:
    // Records the current folder as the first entry.
    DirectoryManager();

    // The process's current folder, without a trailing '/' (the root stays
    // "/"); empty when the system cannot say.
    static WString GetCurrentDirectory();
    // Appends the process's current folder to the stack.
    void PushCurrentDirectory();
    // Makes the last saved folder current again and drops it from the stack,
    // unless it is the only one (the start-up folder always stays).
    void PopCurrentDirectory();
    // The folder the process started in.
    WString GetStartupDirectory() const;
    std::vector<WString> GetDirectories() const;

private:
    mutable std::mutex m_lock;
    std::vector<WString> m_vecDirectories;
};

// The one manager, built on first use.
DirectoryManager& GetDirectoryManager();
