#include "app/core/ConsoleStartFolder.h"

#include <mutex>

namespace
{
std::mutex g_lock;
WString g_folder;
} // namespace

void SetConsoleStartFolder(const WString& folder)
{
    // A list of sources names the first.
    const WString first = folder.substr(0, folder.find(u';'));
    std::lock_guard lock(g_lock);
    g_folder = first;
}

WString GetConsoleStartFolder()
{
    std::lock_guard lock(g_lock);
    return g_folder;
}
