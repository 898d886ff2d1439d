/*
 * Loads the FTP library on first demand and hands out a table of its functions. LoadCurlApi runs
 * Load once and keeps the answer, null included, so a failed load is not tried again. g_loadLock
 * guards the library's name and the flag that freezes it.
 */
#include "sources/ftp/CurlLibrary.h"

#include "base/LogManager.h"
#include "platform/Utf8.h"

#include <dlfcn.h>

#include <mutex>

namespace
{
std::mutex g_loadLock;
bool g_asked = false;
std::string g_name = "libcurl.so.4";

const CurlApi* Load()
{
    // Kept loaded for the rest of the process: connections may live until
    // exit.
    void* library = ::dlopen(g_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* why = ::dlerror();
        LogLine(u"FTP library not loaded: " + Utf8ToWide(why ? why : g_name), LOG_ERROR);
        return nullptr;
    }
    static CurlApi api;
    bool complete = true;
// One missing function makes complete false for good, since a call through its null entry would
// crash.
#define VARKEL_CURL_RESOLVE(name)                                                                  \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                       \
    complete = complete && api.name != nullptr;
    VARKEL_CURL_FUNCTIONS(VARKEL_CURL_RESOLVE)
#undef VARKEL_CURL_RESOLVE
    if (!complete)
    {
        LogLine(u"FTP library not used: " + Utf8ToWide(g_name) + u" lacks a function we call",
                LOG_ERROR);
        return nullptr;
    }
    // Called through the table, so it has to follow the completeness check.
    if (api.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    {
        LogLine(u"FTP library not used: its initialisation failed", LOG_ERROR);
        return nullptr;
    }
    return &api;
}
} // namespace

bool SetCurlLibraryName(const std::string& name)
{
    std::lock_guard lock(g_loadLock);
    if (g_asked)
        return false;
    g_name = name;
    return true;
}

const CurlApi* LoadCurlApi()
{
    static const CurlApi* const api = [] {
        std::lock_guard lock(g_loadLock);
        // Set before loading, so the name stays fixed even if the load fails.
        g_asked = true;
        return Load();
    }();
    return api;
}
