// Which files a plug-in may come from. A library or a registry file that
// names libraries is used only when it is owned by the user or root and
// neither it nor its folder is writable by anyone else: otherwise another
// account could make the program run its code.
#pragma once

#include "base/Types.h"

#include <string>
#include <sys/types.h>

// Empty when the open file `fd` (named `path`, absolute) may be trusted by
// the user `user`, else the reason it may not.
std::string UntrustedOpenFile(int fd, const std::string& path, uid_t user);

// Empty when the folder of the absolute path may be trusted, else the
// reason.
std::string UntrustedFolderOf(const std::string& path, uid_t user);

// Empty when the file the path names (after links) may be trusted, and so
// may the folder the path itself lies in; `resolved` receives the path with
// its links resolved, the one to open.
std::string UntrustedPath(const std::string& path, uid_t user, std::string& resolved);

// Empty when the library path may be loaded by the user `user`: an absolute
// path naming a regular file (after links) that passes the rule above.
// Otherwise the reason. On success `resolved` (when given) is the path with
// its links resolved, the one to load.
std::string UntrustedLibrary(const WString& path, uid_t user, std::string* resolved = nullptr);
