// The shell's special folders, as start-up asks for them to choose where the
// settings file lives, behind the process-wide holder of the shell services.
//
// Folders are named by the shell's folder numbers; the Linux forms: 26 (the
// user's application data) is the XDG configuration folder, 16 (the desktop
// folder) the XDG desktop folder; 42 (32-bit program files) and 25 (the
// common desktop) have no Linux form and answer empty, as does any other
// number.
#pragma once

#include "platform/WinTypes.h"

constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_PROGRAM_FILESX86 = 42;

class CShell32
{
public:
    // Built on first use; start-up asks for it on the main thread first.
    static CShell32& GetInstance();
    virtual ~CShell32() = default;

    // Start-up primes the shell's file-icon cache once; Linux has no such
    // cache, so this does nothing.
    void InitializeIconCache(int) {}
    // The folder, or empty when the system does not know it.
    WString SpecialFolderPath(int csidl) const;

private:
    CShell32() = default;
};

WString GetSpecialFolderPath(int csidl);
