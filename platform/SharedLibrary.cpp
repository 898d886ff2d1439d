/*
 * Wraps the dynamic loader behind opaque handles and judges files by owner and mode bits. The
 * loader counts loads per library, so each successful load needs its own unload. Null handles are
 * turned away before they reach the loader.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

void* LoadSharedLibrary(const std::string& path, std::string& error)
{
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        // dlerror clears its message when read, so one call's result is kept.
        const char* message = ::dlerror();
        error = message ? message : "unknown error";
    }
    return library;
}

void* GetSharedLibrarySymbol(void* library, const char* name)
{
    return library ? ::dlsym(library, name) : nullptr;
}

bool UnloadSharedLibrary(void* library)
{
    return library && ::dlclose(library) == 0;
}

bool IsSharedLibraryLoaded(const std::string& path)
{
    void* library = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return false;
    // Asking counted as one more load of it.
    ::dlclose(library);
    return true;
}

bool IsTrustedForCode(uint32_t uid, uint32_t mode)
{
    const bool owner = uid == 0 || uid == ::geteuid();
    // Mode 0755 passes; 0775 fails on the group write bit.
    return owner && (mode & (S_IWGRP | S_IWOTH)) == 0;
}
