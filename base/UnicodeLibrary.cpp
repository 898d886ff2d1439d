/*
 * Fills one table of ICU function pointers on demand. LoadIcuApi passes LoadIcu to the first-use
 * holder, and LoadIcu opens the common library, then the i18n one, and looks up each listed name
 * with dlsym. Any failure is logged and gives null, so callers get a complete table or none.
 */
#include "base/UnicodeLibrary.h"

#include "base/LogManager.h"
#include "platform/FirstUseLibrary.h"
#include "platform/Utf8.h"

#include <unicode/uvernum.h>

#include <dlfcn.h>

// The # operator does not expand its argument, so the outer macros exist to expand it first:
// ucnv_open becomes its versioned name, and the major version macro its number, before either
// turns into text.
#define VARKEL_ICU_TEXT(x) #x
#define VARKEL_ICU_SYMBOL(name) VARKEL_ICU_TEXT(name)
#define VARKEL_ICU_NUMBER(n) VARKEL_ICU_TEXT(n)

namespace
{
FirstUseLibrary g_icuLibrary;

void* Open(const std::string& file)
{
    std::string why;
    void* library = g_icuLibrary.Open(file, why);
    if (!library)
        LogLine(u"Unicode library not loaded: " + Utf8ToWide(why), LOG_ERROR);
    return library;
}

const IcuApi* LoadIcu()
{
    // Converters and collators handed out live until exit.
    void* common = Open(IcuCommonLibraryName());
    if (!common)
        return nullptr;
    void* i18n = Open(IcuI18nLibraryName());
    if (!i18n)
        return nullptr;
    static IcuApi api;
    // One missing name rejects the whole table, so callers need no null test per function.
    bool complete = true;
#define VARKEL_ICU_RESOLVE(library, name)                                                          \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, VARKEL_ICU_SYMBOL(name)));     \
    complete = complete && api.name != nullptr;
#define VARKEL_ICU_RESOLVE_COMMON(name) VARKEL_ICU_RESOLVE(common, name)
#define VARKEL_ICU_RESOLVE_I18N(name) VARKEL_ICU_RESOLVE(i18n, name)
    VARKEL_ICU_COMMON_FUNCTIONS(VARKEL_ICU_RESOLVE_COMMON)
    VARKEL_ICU_I18N_FUNCTIONS(VARKEL_ICU_RESOLVE_I18N)
#undef VARKEL_ICU_RESOLVE_I18N
#undef VARKEL_ICU_RESOLVE_COMMON
#undef VARKEL_ICU_RESOLVE
    if (!complete)
    {
        LogLine(u"Unicode library not used: " + Utf8ToWide(IcuCommonLibraryName()) +
                    u" lacks a function we call",
                LOG_ERROR);
        return nullptr;
    }
    return &api;
}
} // namespace

std::string IcuCommonLibraryName()
{
    return "libicuuc.so." VARKEL_ICU_NUMBER(U_ICU_VERSION_MAJOR_NUM);
}

std::string IcuI18nLibraryName()
{
    return "libicui18n.so." VARKEL_ICU_NUMBER(U_ICU_VERSION_MAJOR_NUM);
}

bool SetIcuLibraryFolder(const std::string& folder)
{
    return g_icuLibrary.SetFolder(folder);
}

const IcuApi* LoadIcuApi()
{
    return g_icuLibrary.Get<IcuApi>(LoadIcu);
}
