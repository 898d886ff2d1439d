/*
 * Builds the list of paths the host may still read by name and passes it to ConfineHelper, whose
 * report goes back to the caller unchanged.
 */
#include "sources/filters/host/FilterHostConfinement.h"

#include <unistd.h>

#ifndef VARKEL_POPPLER_DATA_DIR
// Only a default: a build may define its own path first.
#define VARKEL_POPPLER_DATA_DIR "/usr/share/poppler"
#endif
#ifndef VARKEL_DJVU_DATA_DIR
#define VARKEL_DJVU_DATA_DIR "/usr/share/djvu"
#endif

std::vector<std::string> GetFilterHostReadableFolders()
{
    std::vector<std::string> folders = {VARKEL_POPPLER_DATA_DIR, VARKEL_DJVU_DATA_DIR,
                                        // The system's locales and time zone, which
                                        // the libraries set up as a document starts.
                                        "/usr/lib/locale", "/usr/share/locale", "/etc/localtime",
                                        "/usr/share/zoneinfo"};
#ifdef VARKEL_HOST_SANITIZED
    // Holds for this process id alone; a forked child has another.
    folders.push_back("/proc/" + std::to_string(::getpid()));
#endif
    return folders;
}

HelperConfinementReport ConfineFilterHost()
{
    return ConfineHelper(GetFilterHostReadableFolders());
}
