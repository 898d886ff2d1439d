// Where the console finds its hook library "pd.so", and how it writes one
// out: the library travels appended to the program file, after the end of
// the program's own ELF image.
//
// A library is looked for beside the program, then in the temporary folder
// of the settings. Either is used only when it is a regular file (not a
// link) that nobody but its owner (root or the user) can change, in a
// folder of the same kind: anyone who could change it would otherwise run
// code in the console.
#pragma once

#include "platform/WinTypes.h"

constexpr const WChar* kHookLibraryName = u"pd.so";
constexpr const WChar* kConsoleHostName = u"varkel-conhost";

// The files and folders the console starts from.
struct ConsoleFolders
{
    WString programFile;     // the program, which may carry the library
    WString programFolder;   // without a trailing '/'
    WString temporaryFolder; // the settings' temporary folder
};

// The running program's, with the temporary folder of the settings.
ConsoleFolders GetDefaultConsoleFolders();
// The program's folder without and with the trailing '/'.
WString GetProgramFolder();
WString GetProgramFolderSlash();

// The library's path in `path`, when there is one that may be loaded.
// `passedOver` (when given) says why a library beside the program was not
// taken.
bool FindHookLibrary(const ConsoleFolders& folders, WString& path, WString* passedOver = nullptr);
// Writes the library appended to the program file into the temporary
// folder (made for the owner alone when missing), else beside the program:
// a new file (never over an existing one, whoever made it), 0600, only
// when the appended image starts with the ELF header of a shared library
// for this machine. False when nothing was written; a file made and not
// filled is removed.
bool WriteHookLibrary(const ConsoleFolders& folders);
