/*
 * Loads a shared library from the set folder or through the loader's own search, passing on the
 * loader's message on failure.
 */
#include "platform/FirstUseLibrary.h"

#include <dlfcn.h>

void* FirstUseLibrary::Open(const std::string& file, std::string& why) const
{
    // Get holds m_lock while load runs, so locking it here would deadlock.
    const std::string path = m_folder.empty() ? file : m_folder + "/" + file;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* error = ::dlerror();
        why = error ? error : path + ": cannot be loaded";
    }
    return library;
}
