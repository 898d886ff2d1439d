// Shared libraries loaded while the program runs (the plug-ins), and the
// rule that decides whose files may be loaded at all.
//
//   std::string error;
//   if (void* lib = LoadSharedLibrary(path, error))
//       if (auto* entry = GetSharedLibrarySymbol(lib, "Entry")) ...
#pragma once

#include "platform/FileStatus.h"

#include <string>

// Loads the library with every symbol bound at once and kept to itself (a
// second library may export the same names). Null on failure, with the
// loader's message in `error`.
void* LoadSharedLibrary(const std::string& path, std::string& error);
// The address of an exported symbol, or null.
void* GetSharedLibrarySymbol(void* library, const char* name);
// Drops one load of the library; the code goes when the last load does.
bool UnloadSharedLibrary(void* library);
// Whether the file is loaded into the process now (nothing is loaded by
// asking).
bool IsSharedLibraryLoaded(const std::string& path);

// Whether an item may hold code the program runs: owned by root or by the
// user the program runs as, and writable by nobody else (neither the group
// nor others have the write bit). Anyone else who can write it could make
// the program run their code.
bool IsTrustedForCode(uint32_t uid, uint32_t mode);
inline bool IsTrustedForCode(const FileStatus& status)
{
    return IsTrustedForCode(status.uid, status.mode);
}
