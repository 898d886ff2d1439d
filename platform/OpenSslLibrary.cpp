/*
 * Binds the libcrypto and libssl entry points at run time and hands them out as one table of
 * function pointers. LoadOpenSslApi passes LoadOpenSsl to the shared library holder, which the
 * folder setting also goes through. A failed load leaves its reason in g_error, guarded by its own
 * mutex.
 */
#include "platform/OpenSslLibrary.h"

#include "platform/FirstUseLibrary.h"

#include <dlfcn.h>

#include <climits>
#include <mutex>

namespace
{
FirstUseLibrary g_library;
std::mutex g_errorLock;
std::string g_error;

void* Open(const char* file)
{
    std::string why;
    void* library = g_library.Open(file, why);
    if (!library)
    {
        std::lock_guard lock(g_errorLock);
        if (g_error.empty())
            g_error = why;
    }
    return library;
}

const OpenSslApi* LoadOpenSsl()
{
    // Kept loaded for the rest of the process: sessions may live until exit.
    // libcrypto first, so that libssl's own need of it is met by that copy.
    void* crypto = Open("libcrypto.so.3");
    if (!crypto)
        return nullptr;
    void* ssl = Open("libssl.so.3");
    if (!ssl)
        return nullptr;
    // Static, because callers keep using the returned pointer after this function ends.
    static OpenSslApi api;
    bool complete = true;
// For SSL_new this sets api.SSL_new from dlsym(ssl, "SSL_new"); a single null result leaves
// complete false for good.
#define VARKEL_OPENSSL_RESOLVE(library, name)                                                      \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                       \
    complete = complete && api.name != nullptr;
#define VARKEL_OPENSSL_RESOLVE_CRYPTO(name) VARKEL_OPENSSL_RESOLVE(crypto, name)
#define VARKEL_OPENSSL_RESOLVE_SSL(name) VARKEL_OPENSSL_RESOLVE(ssl, name)
    VARKEL_CRYPTO_FUNCTIONS(VARKEL_OPENSSL_RESOLVE_CRYPTO)
    VARKEL_SSL_FUNCTIONS(VARKEL_OPENSSL_RESOLVE_SSL)
#undef VARKEL_OPENSSL_RESOLVE_SSL
#undef VARKEL_OPENSSL_RESOLVE_CRYPTO
#undef VARKEL_OPENSSL_RESOLVE
    if (!complete)
    {
        std::lock_guard lock(g_errorLock);
        g_error = "libssl.so.3 lacks a function we call";
        return nullptr;
    }
    return &api;
}
} // namespace

bool SetOpenSslLibraryFolder(const std::string& folder)
{
    return g_library.SetFolder(folder);
}

const OpenSslApi* LoadOpenSslApi()
{
    return g_library.Get<OpenSslApi>(LoadOpenSsl);
}

std::string OpenSslLoadError()
{
    // Asking first makes sure a load was tried. It must come before the lock: a failing load takes
    // g_errorLock itself, and the mutex is not recursive.
    if (LoadOpenSslApi())
        return {};
    std::lock_guard lock(g_errorLock);
    return g_error;
}

bool OpenSslRandomBytes(unsigned char* out, size_t size)
{
    const OpenSslApi* api = LoadOpenSslApi();
    // RAND_bytes takes an int length, so 2147483648 bytes or more are refused rather than
    // narrowed.
    if (!api || size > size_t(INT_MAX))
        return false;
    return api->RAND_bytes(out, int(size)) == 1;
}
