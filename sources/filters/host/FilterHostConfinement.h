// The confinement the filter host puts itself under once its libraries
// have started: the helper confinement (platform/HelperConfinement.h) with
// only these readable: the folders of those libraries' own data (poppler's
// encodings and character maps, read as documents need them; DjVuLibre's
// message texts), the system's locale and time-zone data, and in a
// sanitizer's build the process's own /proc entries, which the sanitizer
// reads for its memory limit and its reports.
#pragma once

#include "platform/HelperConfinement.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARKEL_HOST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VARKEL_HOST_SANITIZED 1
#endif
#endif

// The folders the host may read by name.
std::vector<std::string> GetFilterHostReadableFolders();
// ConfineHelper over those folders.
HelperConfinementReport ConfineFilterHost();
