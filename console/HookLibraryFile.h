// Where the console finds its hook library "pd.so", and how it writes one
// out: the library travels appended to the program file, after the end of
// the program's own ELF image.
//
// A library is looked for beside the program, then in the temporary folder
// of the settings. One in the temporary folder is used only when nobody but
// its owner (root or the user) can change it or its folder: anyone who
// could would otherwise run code in the console.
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
bool FindHookLibrary(const ConsoleFolders& folders, WString& path);
// Writes the library appended to the program file into the temporary
// folder (made for the owner alone when missing), else beside the program:
// a new file (never over an existing one, whoever made it), 0600, only
// when the appended image starts with the ELF header of a shared library
// for this machine. False when nothing was written; a file made and not
// filled is removed.
bool WriteHookLibrary(const ConsoleFolders& folders);
