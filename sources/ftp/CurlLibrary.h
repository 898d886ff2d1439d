// libcurl, loaded when the first FTP connection is made rather than when the
// program starts: the library pulls in some thirty shared objects (TLS,
// Kerberos, LDAP, SSH, IDN) whose loading and relocation would otherwise
// dominate the start of every program, including the many runs that never
// reach an FTP server.
//
// LoadCurlApi answers the library's entry points, or null when the library
// cannot be loaded; the first failure is logged once and FTP paths then fail
// as a connection that cannot be made.
#pragma once

// The type-checking macros would stand in for the calls through the table.
#ifndef CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_TYPECHECK
#endif
#include <curl/curl.h>

#include <string>

#define VARKEL_CURL_FUNCTIONS(X)                                                                   \
    X(curl_global_init)                                                                            \
    X(curl_easy_init)                                                                              \
    X(curl_easy_cleanup)                                                                           \
    X(curl_easy_reset)                                                                             \
    X(curl_easy_setopt)                                                                            \
    X(curl_easy_getinfo)                                                                           \
    X(curl_easy_pause)                                                                             \
    X(curl_multi_init)                                                                             \
    X(curl_multi_cleanup)                                                                          \
    X(curl_multi_add_handle)                                                                       \
    X(curl_multi_remove_handle)                                                                    \
    X(curl_multi_perform)                                                                          \
    X(curl_multi_poll)                                                                             \
    X(curl_multi_info_read)                                                                        \
    X(curl_slist_append)                                                                           \
    X(curl_slist_free_all)

struct CurlApi
{
#define VARKEL_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    VARKEL_CURL_FUNCTIONS(VARKEL_CURL_MEMBER)
#undef VARKEL_CURL_MEMBER
};

// The first call loads the library and runs its global initialisation; the
// answer stays for the life of the process.
const CurlApi* LoadCurlApi();
// The file the loader asks for ("libcurl.so.4", found the usual way). A test
// may name another before the first use; false once the library was asked
// for.
bool SetCurlLibraryName(const std::string& name);
