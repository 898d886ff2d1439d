// ICU, loaded the first time a collation, a code-page conversion or a
// property beyond the built-in tables is needed rather than when the program
// starts: its three libraries (common, i18n and the 30 MB data) and their
// relocations made up most of the start of every command, the many that only
// fold case, split words or read UTF-8 included. Case mappings and word
// classes of the Basic Multilingual Plane are tables built from the same ICU
// when the program is built (UnicodeTables.h), so they need no library.
//
// LoadIcuApi answers the entry points, or null when the libraries cannot be
// loaded; the first failure is logged once, and callers then fall back
// (collation by code units, code pages other than UTF-8/16 not available).
#pragma once

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

#include <string>

// The names below are the headers' own: with ICU's renaming (the default)
// each stands for the versioned symbol, e.g. ucnv_open_72, and that is the
// name looked up.
#define VARKEL_ICU_COMMON_FUNCTIONS(X)                                                             \
    X(u_getBinaryPropertySet)                                                                      \
    X(u_getCombiningClass)                                                                         \
    X(u_isalpha)                                                                                   \
    X(u_isdigit)                                                                                   \
    X(u_tolower)                                                                                   \
    X(u_toupper)                                                                                   \
    X(ucnv_cbToUWriteUChars)                                                                       \
    X(ucnv_close)                                                                                  \
    X(ucnv_fromUChars)                                                                             \
    X(ucnv_getMaxCharSize)                                                                         \
    X(ucnv_getMinCharSize)                                                                         \
    X(ucnv_getUnicodeSet)                                                                          \
    X(ucnv_open)                                                                                   \
    X(ucnv_reset)                                                                                  \
    X(ucnv_resetFromUnicode)                                                                       \
    X(ucnv_resetToUnicode)                                                                         \
    X(ucnv_setSubstString)                                                                         \
    X(ucnv_setToUCallBack)                                                                         \
    X(ucnv_toUChars)                                                                               \
    X(ucnv_toUCountPending)                                                                        \
    X(ucnv_toUnicode)                                                                              \
    X(uloc_getLocaleForLCID)                                                                       \
    X(unorm2_composePair)                                                                          \
    X(unorm2_getNFCInstance)                                                                       \
    X(uset_clear)                                                                                  \
    X(uset_close)                                                                                  \
    X(uset_contains)                                                                               \
    X(uset_getItem)                                                                                \
    X(uset_getRangeCount)                                                                          \
    X(uset_openEmpty)

#define VARKEL_ICU_I18N_FUNCTIONS(X)                                                               \
    X(ucol_clone)                                                                                  \
    X(ucol_getSortKey)                                                                             \
    X(ucol_open)                                                                                   \
    X(ucol_setStrength)                                                                            \
    X(ucol_strcoll)

struct IcuApi
{
#define VARKEL_ICU_MEMBER(name) decltype(&::name) name = nullptr;
    VARKEL_ICU_COMMON_FUNCTIONS(VARKEL_ICU_MEMBER)
    VARKEL_ICU_I18N_FUNCTIONS(VARKEL_ICU_MEMBER)
#undef VARKEL_ICU_MEMBER
};

// The first call loads the libraries; the answer stays for the life of the
// process.
const IcuApi* LoadIcuApi();
// The folder the loader takes the libraries from (empty: found the usual
// way). A test may name another before the first use; false once the
// libraries were asked for.
bool SetIcuLibraryFolder(const std::string& folder);
// The file names asked for, e.g. "libicuuc.so.72": the version of the
// headers built against.
std::string IcuCommonLibraryName();
std::string IcuI18nLibraryName();
