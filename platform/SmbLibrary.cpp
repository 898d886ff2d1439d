/*
 * Loads libsmbclient with dlopen and resolves its functions into one static table, on the first
 * LoadSmbApi call.
 */
#include "platform/SmbLibrary.h"

#include <dlfcn.h>

namespace
{
SmbApi* LoadSmb()
{
    // Kept loaded for the rest of the process: sessions may live until exit.
    void* library = dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static SmbApi api;
    bool complete = true;
#define VARKEL_SMB_RESOLVE(name)                                                                   \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                         \
    complete = complete && api.name != nullptr;
    // One missing function makes the whole table unusable, so callers need not test single
    // entries.
    VARKEL_SMB_FUNCTIONS(VARKEL_SMB_RESOLVE)
#undef VARKEL_SMB_RESOLVE
    return complete ? &api : nullptr;
}
} // namespace

const SmbApi* LoadSmbApi()
{
    // Initialised once, even with several threads calling; a failed load is remembered and not
    // retried.
    static const SmbApi* const api = LoadSmb();
    return api;
}
