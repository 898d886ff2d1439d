// libsmbclient, loaded when the first SMB session is made rather than when
// the program starts: the library pulls in about a hundred shared objects
// whose loading and relocation would otherwise dominate the start of every
// program, including the many runs that never touch a share.
//
// LoadSmbApi answers the library's entry points, or null when the library
// cannot be loaded (SMB paths then fail as a session that cannot start).
// Callers that already hold a session's context may use the answer freely.
#pragma once

#include <libsmbclient.h>

#define VARKEL_SMB_FUNCTIONS(X)                                                                    \
    X(smbc_new_context)                                                                            \
    X(smbc_init_context)                                                                           \
    X(smbc_free_context)                                                                           \
    X(smbc_setOptionUseKerberos)                                                                   \
    X(smbc_setOptionFallbackAfterKerberos)                                                         \
    X(smbc_setOptionUseCCache)                                                                     \
    X(smbc_setOptionNoAutoAnonymousLogin)                                                          \
    X(smbc_setOptionDebugToStderr)                                                                 \
    X(smbc_setDebug)                                                                               \
    X(smbc_setOptionUserData)                                                                      \
    X(smbc_getOptionUserData)                                                                      \
    X(smbc_setFunctionAuthDataWithContext)                                                         \
    X(smbc_getFunctionPurgeCachedServers)                                                          \
    X(smbc_getFunctionOpendir)                                                                     \
    X(smbc_getFunctionClosedir)                                                                    \
    X(smbc_getFunctionReaddir)                                                                     \
    X(smbc_getFunctionReaddirPlus2)                                                                \
    X(smbc_getFunctionStat)                                                                        \
    X(smbc_getFunctionFstat)                                                                       \
    X(smbc_getFunctionOpen)                                                                        \
    X(smbc_getFunctionClose)                                                                       \
    X(smbc_getFunctionLseek)                                                                       \
    X(smbc_getFunctionRead)                                                                        \
    X(smbc_getFunctionWrite)                                                                       \
    X(smbc_getFunctionFtruncate)                                                                   \
    X(smbc_getFunctionMkdir)                                                                       \
    X(smbc_getFunctionRmdir)                                                                       \
    X(smbc_getFunctionUnlink)                                                                      \
    X(smbc_getFunctionRename)                                                                      \
    X(smbc_getFunctionUtimes)

struct SmbApi
{
#define VARKEL_SMB_MEMBER(name) decltype(&::name) name = nullptr;
    VARKEL_SMB_FUNCTIONS(VARKEL_SMB_MEMBER)
#undef VARKEL_SMB_MEMBER
};

const SmbApi* LoadSmbApi();
