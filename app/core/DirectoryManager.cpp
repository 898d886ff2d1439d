/*
 * Keeps a stack of folders whose first entry, recorded by the constructor, is never removed. The
 * stack is thus never empty, and a pop without a matching push returns to the start-up folder.
 */
#include "app/core/DirectoryManager.h"

#include "platform/SystemFolders.h"
#include "platform/Utf8.h"

DirectoryManager::DirectoryManager()
{
    m_vecDirectories.push_back(GetCurrentDirectory());
}

WString DirectoryManager::GetCurrentDirectory()
{
    return Utf8ToWide(GetWorkingFolder());
}

void DirectoryManager::PushCurrentDirectory()
{
    WString folder = GetCurrentDirectory();
    std::lock_guard lock(m_lock);
    m_vecDirectories.push_back(std::move(folder));
}

void DirectoryManager::PopCurrentDirectory()
{
    WString folder;
    {
        std::lock_guard lock(m_lock);
        folder = m_vecDirectories.back();
        if (m_vecDirectories.size() > 1)
            m_vecDirectories.pop_back();
    }
    // Runs outside the lock, on a copy. An empty entry, saved when the system could not name the
    // folder, leaves the current one unchanged.
    if (!folder.empty())
        SetWorkingFolder(WideToUtf8(folder));
}

WString DirectoryManager::GetStartupDirectory() const
{
    std::lock_guard lock(m_lock);
    return m_vecDirectories.front();
}

std::vector<WString> DirectoryManager::GetDirectories() const
{
    std::lock_guard lock(m_lock);
    return m_vecDirectories;
}

DirectoryManager& GetDirectoryManager()
{
    static DirectoryManager manager;
    return manager;
}
