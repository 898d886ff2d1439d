// A user-defined external program: its title in menus and on the quick-launch
// bar, the program, its arguments and start folder (macros allowed in the
// last three), and how it runs. The settings keep the list in order; the id
// stays with a list position, so assignment copies everything but the id.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

class ExternalCommand
{
public:
    ExternalCommand() = default;
    ExternalCommand(const ExternalCommand&) = default;
    ExternalCommand& operator=(const ExternalCommand& other)
    {
        m_strTitle = other.m_strTitle;
        m_strCommand = other.m_strCommand;
        m_strArguments = other.m_strArguments;
        m_strStartFolder = other.m_strStartFolder;
        m_bRunInConsole = other.m_bRunInConsole;
        m_bRunThroughShell = other.m_bRunThroughShell;
        m_bKeepShellWindow = other.m_bKeepShellWindow;
        m_bCloseShellWindow = other.m_bCloseShellWindow;
        return *this;
    }

    WString GetTitle() const { return m_strTitle; }
    WString GetCommand() const { return m_strCommand; }
    WString GetArguments() const { return m_strArguments; }
    WString GetStartFolder() const { return m_strStartFolder; }

    WString m_strTitle;
    WString m_strCommand;
    WString m_strArguments;
    WString m_strStartFolder;
    uint8_t m_bRunInConsole = 0;
    uint8_t m_bRunThroughShell = 0;
    uint8_t m_bKeepShellWindow = 0;
    uint8_t m_bCloseShellWindow = 0;
    int32_t m_nId = -1;
};
