// Pure helpers that take the names apart in a path text; nothing touches the
// disk. '/' is the only separator: backslash is an ordinary name character.
#pragma once

#include "platform/WinTypes.h"

// The text after the last '/'; the whole path without one; empty when the
// path ends with a separator.
WString ExtractFileName(const WString& path);
// ExtractFileName cut before its last '.'; unchanged without a dot.
WString ExtractFileTitle(const WString& path);
// The text after the last '.', without the dot; empty when there is no dot or
// the dot is last. The dot need not lie in the last component.
WString GetFileExtension(const WString& path);
// The host of "smb://host/...", "ftp://[user[:pass]@]host[:port]/..." and
// "http://host/..." addresses; empty for local paths.
WString GetHostFromPath(const WString& path);
